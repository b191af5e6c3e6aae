// The download buffer and delivery rules of a network request, driven
// directly on the engine thread without a transfer.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

#include "net/StreamNetRequest.h"
#include "net/StreamObject.h"
#include "net/StreamText.h"

namespace vz {

namespace {

class Delivery : public ::testing::Test {
 protected:
  void SetUp() override {
    info.scheme = "http://";
    info.host = "127.0.0.1";
    info.port = 80;
    info.path = "/x";
  }
  std::unique_ptr<StreamNetRequest> Make(bool media) {
    info.isMedia = media ? 1 : 0;
    auto r = std::make_unique<StreamNetRequest>(nullptr, &info, 1, &registry);
    r->m_prebufferThreshold = 400000;  // as Start leaves it
    r->m_prebufferActive = 1;
    r->m_windowStart = getMSec();
    r->m_state = kStreamTransferring;
    r->m_headerStatus = 200;
    return r;
  }
  void Feed(StreamNetRequest& r, int bytes) {
    std::vector<unsigned char> data(bytes);
    for (int i = 0; i < bytes; ++i) data[i] = static_cast<unsigned char>(fed++ * 7);
    ASSERT_TRUE(r.CopyData(data.data(), bytes));
  }
  // One fill of an engine buffer of `capacity`; the bytes it received.
  int Fill(StreamNetRequest& r, unsigned capacity) {
    memory.assign(capacity, 0);
    buffer = EI_NetworkBufferInfo{memory.data(), capacity, 0, 0};
    r.LoadBuffer(&buffer);
    r.ReadNext();
    return r.m_bufferState == kBufferFilled ? static_cast<int>(buffer.length) : 0;
  }

  StreamObject registry{nullptr};
  EI_URLStreamInfo info{};
  std::vector<unsigned char> memory;
  EI_NetworkBufferInfo buffer{};
  int fed = 0;
};

TEST_F(Delivery, NonMediaDeliversAsSoonAsABufferIsHeld) {
  auto r = Make(false);
  Feed(*r, 1000);
  EXPECT_EQ(Fill(*r, 600), 600);
  EXPECT_EQ(Fill(*r, 600), 400);
  EXPECT_EQ(Fill(*r, 600), 0);  // nothing waiting, transfer not over
  EXPECT_EQ(r->m_state, kStreamTransferring);
  r->m_complete = 1;
  Fill(*r, 600);
  EXPECT_EQ(r->m_state, kStreamComplete);
}

TEST_F(Delivery, MediaPrebuffersUntilThresholdOrCompletion) {
  auto r = Make(true);
  Feed(*r, 400000);
  EXPECT_EQ(Fill(*r, 65536), 0);  // exactly the threshold: still waiting
  Feed(*r, 1);
  EXPECT_EQ(Fill(*r, 65536), 65536);
  EXPECT_EQ(r->m_prebufferActive, 0);  // bytes still waiting

  auto done = Make(true);
  Feed(*done, 1000);
  done->m_complete = 1;
  EXPECT_EQ(Fill(*done, 65536), 1000);  // a completed download is not held back
}

TEST_F(Delivery, UnderrunThresholdFollowsTheMeasuredRate) {
  struct Case {
    int factor;
    int threshold;
  } cases[] = {{10, 400000}, {5, 200000}, {0, 0}};
  for (const Case& c : cases) {
    auto r = Make(true);
    r->m_prebufferActive = 0;
    r->m_prebufferFactor = c.factor;
    Feed(*r, 100);
    EXPECT_EQ(Fill(*r, 65536), 100);  // drained: prebuffering on again
    EXPECT_EQ(r->m_prebufferActive, 1);
    EXPECT_EQ(r->m_prebufferThreshold, c.threshold);
  }
}

TEST_F(Delivery, RateWindowSetsThePrebufferFactor) {
  struct Case {
    unsigned bytes;
    int factor;
  } cases[] = {{6 * 39999, 10}, {6 * 40000, 5}, {6 * 400000, 5}};
  for (const Case& c : cases) {
    auto r = Make(false);
    r->m_windowStart -= 6000;  // a window of six seconds has passed
    r->m_windowBytes = c.bytes - 1;
    Feed(*r, 1);
    EXPECT_EQ(r->m_bytesPerSecond, static_cast<int>(c.bytes / 6));
    EXPECT_EQ(r->m_prebufferFactor, c.factor) << c.bytes;
    EXPECT_EQ(r->m_windowBytes, 0u);
  }
}

TEST_F(Delivery, SeekWithinDownloadedBytes) {
  auto r = Make(false);
  Feed(*r, 5000);
  EXPECT_EQ(r->SeekBuffer(5001, nullptr), 0);
  std::vector<unsigned char> seekMemory(100);
  EI_NetworkBufferInfo seekBuffer{seekMemory.data(), 100, 0, 0};
  ASSERT_EQ(r->SeekBuffer(4950, &seekBuffer), 1);
  r->ReadNext();
  EXPECT_EQ(seekBuffer.length, 50u);
  EXPECT_EQ(seekMemory[0], static_cast<unsigned char>(4950 * 7));
  ASSERT_EQ(r->SeekBuffer(5000, &seekBuffer), 1);  // exactly the end: accepted, nothing yet
  EXPECT_EQ(Fill(*r, 100), 0);
  EXPECT_EQ(r->GetBytesLoaded(), 5000u);
}

TEST_F(Delivery, SeekRevivesAStreamHeldForSeeking) {
  auto r = Make(false);
  Feed(*r, 300);
  r->m_state = kStreamClosed;
  r->m_closeDeferred = 1;
  std::vector<unsigned char> seekMemory(1000);
  EI_NetworkBufferInfo seekBuffer{seekMemory.data(), 1000, 0, 0};
  ASSERT_EQ(r->SeekBuffer(100, &seekBuffer), 1);
  EXPECT_EQ(r->m_closeDeferred, 0);
  EXPECT_EQ(r->m_state, kStreamTransferring);
  r->ReadNext();
  EXPECT_EQ(seekBuffer.length, 200u);
}

TEST_F(Delivery, CompletionByAnnouncedLength) {
  auto r = Make(false);
  r->m_contentLength = 1000;
  Feed(*r, 1500);  // more than announced
  EXPECT_EQ(Fill(*r, 999), 999);
  EXPECT_EQ(r->CheckComplete(), 0);
  EXPECT_EQ(Fill(*r, 999), 501);
  EXPECT_EQ(r->CheckComplete(), 1);
  EXPECT_EQ(r->m_result_code, 200);
  EXPECT_EQ(r->m_state, kStreamComplete);

  auto error = Make(false);  // an error body is delivered but completes nothing
  error->m_headerStatus = 404;
  error->m_contentLength = 10;
  Feed(*error, 10);
  EXPECT_EQ(Fill(*error, 100), 10);
  EXPECT_EQ(error->CheckComplete(), 0);
}

TEST_F(Delivery, BytesAfterCloseAreDroppedAndGrowthIsStepwise) {
  auto r = Make(false);
  Feed(*r, 16384);
  EXPECT_EQ(r->m_bufCapacity, 26664);
  Feed(*r, 10280);  // fits exactly
  EXPECT_EQ(r->m_bufCapacity, 26664);
  r->m_state = kStreamClosed;
  Feed(*r, 100);
  EXPECT_EQ(r->m_bufLen, 26664);
}

TEST_F(Delivery, BufferNeverGrowsPastInt32AndTheTransferStops) {
  auto r = Make(false);
  r->m_bufLen = r->m_bufCapacity = INT_MAX - 10;  // as if nearly 2 GiB were stored
  unsigned char bytes[20] = {};
  EXPECT_FALSE(r->CopyData(bytes, 20));
  EXPECT_EQ(r->m_bufLen, INT_MAX - 10);
  // The write callback then takes nothing, which makes libcurl fail the transfer.
  EXPECT_EQ(StreamNetRequest::StreamCallback(bytes, 1, 20, r.get()), 0u);
  EXPECT_EQ(StreamNetRequest::StreamCallback(bytes, 1, 20, nullptr), 20u);
  r->m_bufLen = r->m_bufCapacity = 0;
}

TEST_F(Delivery, LargeBufferKeepsEveryByteAsItGrows) {
  // Far past the size where the buffer moves to memory of its own.
  auto r = Make(false);
  for (int i = 0; i < 48; ++i) {
    Feed(*r, (1 << 20) + 7);
    ASSERT_LE(r->m_bufLen, r->m_bufCapacity);
  }
  for (int i = 0; i < r->m_bufLen; ++i)
    ASSERT_EQ(r->m_buffer[i], static_cast<unsigned char>(i * 7)) << i;
  r->m_bufSent = r->m_bufLen - 5;
  EXPECT_EQ(Fill(*r, 100), 5);
  EXPECT_EQ(memory[4], static_cast<unsigned char>((r->m_bufLen - 1) * 7));
  r->ClearStreamBuffer();
  Feed(*r, 100);  // a fresh small buffer after a large one
  EXPECT_EQ(r->m_bufCapacity, 100 + 10280);
}

TEST_F(Delivery, BuffersWithoutMemoryAreIgnored) {
  auto r = Make(false);
  Feed(*r, 10);
  EI_NetworkBufferInfo empty{nullptr, 100, 0, 0};
  r->m_bufferState = kBufferNone;
  r->LoadBuffer(&empty);
  r->LoadBuffer(nullptr);
  EXPECT_EQ(r->m_bufferState, kBufferNone);
  EXPECT_EQ(r->SeekBuffer(0, nullptr), 1);
}

}  // namespace

}  // namespace vz
