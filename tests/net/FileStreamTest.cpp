// file:// streams through the real library.
#include "StreamSupport.h"

namespace vz {

namespace {

using nettest::StreamTest;
using FileStreams = StreamTest;

TEST_F(FileStreams, DeliversEveryByteAndClosesWithStatus200) {
  struct Case {
    size_t size;
    uint32_t capacity;
    // One call per filled or final partial buffer, so size divided by capacity, rounded up: 196731
    // / 65536 gives 4 and 1048576 / 1000 gives 1049. An empty file closes without a data call.
    int dataCalls;
  } cases[] = {{0, 4096, 0}, {4096, 4096, 1}, {3 * 65536 + 123, 65536, 4}, {1 << 20, 1000, 1049}};
  unsigned short id = 1;
  for (const Case& c : cases) {
    std::string path = WriteFile("f" + std::to_string(id), c.size);
    Sink(id).capacity = c.capacity;
    ASSERT_EQ(Open(id, "file://" + path), 1);
    ASSERT_TRUE(TickUntilClosed(id)) << c.size;
    vzh::StreamSink& s = Sink(id);
    EXPECT_EQ(s.success, 1);
    EXPECT_EQ(s.status, 200);
    EXPECT_EQ(s.dataCalls, c.dataCalls) << c.size;
    EXPECT_EQ(s.data.size(), c.size);
    EXPECT_EQ(vzh::FirstPatternMismatch(s.data), -1);
    EXPECT_EQ(s.Header("Content-Length"), std::to_string(c.size));
    EXPECT_EQ(s.Header("Content-Type"), std::nullopt);
    // The final URL of a file stream is the bare path, without the scheme.
    EXPECT_EQ(s.finalURL, path);
    ++id;
  }
}

TEST_F(FileStreams, PercentEscapesAreOpenedAsWritten) {
  WriteFile("a%20b", 10);
  WriteFile("c d", 10);
  EXPECT_EQ(Open(1, "file://" + dir + "/a%20b"), 1);
  // The file "c d" exists, yet this fails because %20 is not decoded into a space.
  EXPECT_EQ(Open(2, "file://" + dir + "/c%20d"), 0);
  ASSERT_TRUE(TickUntilClosed(1));
  EXPECT_EQ(Sink(1).data.size(), 10u);
}

TEST_F(FileStreams, MissingFileOpensNothingAndCallsNothing) {
  EXPECT_EQ(Open(1, "file://" + dir + "/missing"), 0);
  h.Tick(5);
  EXPECT_EQ(h.engine.Calls().size(), 0u);
  EXPECT_EQ(vzh::CancelStream(h, 1), 0);  // already removed
}

TEST_F(FileStreams, CancelClosesOnceWithoutTellingTheEngine) {
  WriteFile("f", 100000);
  Sink(1).capacity = 1000;
  ASSERT_EQ(Open(1, "file://" + dir + "/f"), 1);
  h.Tick(6);
  // The 1 shows the stream was still running after six ticks: 100000 bytes need 100 buffers of
  // 1000. The second cancel finds nothing left.
  EXPECT_EQ(vzh::CancelStream(h, 1), 1);
  EXPECT_EQ(vzh::CancelStream(h, 1), 0);
  int calls = static_cast<int>(h.engine.Calls().size());
  h.Tick(5);
  EXPECT_EQ(static_cast<int>(h.engine.Calls().size()), calls);
  EXPECT_FALSE(Sink(1).closed);
}

TEST_F(FileStreams, AcceptedWithoutBufferReadsOnceABufferIsLoaded) {
  WriteFile("f", 5000);
  Sink(1).reply = vzh::OpenReply::AcceptLater;
  ASSERT_EQ(Open(1, "file://" + dir + "/f"), 1);
  h.Tick(5);
  EXPECT_EQ(Sink(1).dataCalls, 0);
  vzh::LoadStreamBuffer(h, 1, Sink(1).FreshBuffer());
  ASSERT_TRUE(TickUntilClosed(1));
  EXPECT_EQ(Sink(1).status, 200);
  EXPECT_EQ(Sink(1).data.size(), 5000u);
  EXPECT_EQ(vzh::FirstPatternMismatch(Sink(1).data), -1);
}

TEST_F(FileStreams, ReadFailureEndsTheStreamAsFailed) {
  // A folder opens read-only but cannot be read.
  ASSERT_EQ(Open(1, "file://" + dir), 1);
  // Open has already returned 1, so the failure can only reach the engine through the close.
  ASSERT_TRUE(TickUntilClosed(1));
  EXPECT_EQ(Sink(1).success, 0);
  EXPECT_EQ(Sink(1).status, 500);
  EXPECT_EQ(Sink(1).dataCalls, 0);
}

TEST_F(FileStreams, DeclinedStreamIsClosedQuietly) {
  WriteFile("f", 100);
  Sink(1).reply = vzh::OpenReply::Decline;
  ASSERT_EQ(Open(1, "file://" + dir + "/f"), 1);
  h.Tick(5);
  EXPECT_EQ(Count("urlStreamOpened(1)"), 1);
  EXPECT_FALSE(Sink(1).closed);
  // Declining already removed the stream, so there is nothing left to cancel.
  EXPECT_EQ(vzh::CancelStream(h, 1), 0);
}

}  // namespace

}  // namespace vz
