// The URL access entry points and the registry's rules, through the real
// library: scheme choice, refusals, host offers, traces, ids and shut-down.
#include <algorithm>

#include "StreamSupport.h"

namespace vz {

namespace {

using Registry = nettest::StreamTest;

// Compares whole messages, so the text passed in must carry its line ending too: "\r\n" for the
// entry traces, "\n" for the failure traces.
bool Logged(vzh::RecordingHost& host, const std::string& text) {
  std::vector<std::string> log = host.LogMessages();
  return std::find(log.begin(), log.end(), text) != log.end();
}

// The id moves on for refused URLs too, so the two accepted spellings are streams 1 and 2, and
// only those two are waited for. "file:/" with a single slash counts as no known scheme.
TEST_F(Registry, SchemeChoosesTheRequestKindIgnoringCase) {
  std::string path = WriteFile("f", 10);
  struct Case {
    std::string url;
    short opened;
  } cases[] = {
      {"FILE://" + path, 1}, {"File://" + path, 1}, {"gopher://" + path, 0}, {"file:/" + path, 0},
  };
  unsigned short id = 1;
  for (const Case& c : cases) EXPECT_EQ(Open(id++, c.url), c.opened) << c.url;
  // The URL is a good file URL apart from the scheme taken out of it, so the 0 can only come from
  // the missing scheme.
  info[9] = vzh::UrlInfo::FromURL("file://" + path);
  info[9].scheme.reset();
  EXPECT_EQ(vzh::OpenStream(h, 9, info[9]), 0);
  ASSERT_TRUE(TickUntil([&] { return Sink(1).closed && Sink(2).closed; }));
  EXPECT_EQ(Sink(1).data.size(), 10u);
  EXPECT_EQ(h.host.CountCalls("notifyError"), 0);
}

// Both kinds of refusal return 0. They differ in what the host hears: one notifyError for an http
// or file path ending in "swz", none for a scheme that is not known in the first place.
TEST_F(Registry, SwzPathsAreRefusedForTheKnownSchemesOnly) {
  WriteFile("swz", 10);
  struct Case {
    std::string url;
    int notified;
  } cases[] = {
      {"http://127.0.0.1:1/movie.swz", 1},
      {"gopher://127.0.0.1/movie.swz", 0},
      {"file:///swz", 1},  // the path "swz" itself
  };
  for (const Case& c : cases) {
    // Records are cleared for each case so that the count is that of one open. Every case is
    // refused, which is why id 1 can be used again and again.
    h.host.ClearRecords();
    EXPECT_EQ(Open(1, c.url), 0) << c.url;
    EXPECT_EQ(h.host.CountCalls("notifyError"), c.notified) << c.url;
  }
  // Only the exact lower-case ending is refused.
  WriteFile("x.SWZ", 10);
  EXPECT_EQ(Open(2, "file://" + dir + "/x.SWZ"), 1);
}

// An answer of 1 means the host takes the URL itself, and the stream is then not opened. The
// isMedia flag decides who is asked: the third case has audioAnswer 1 but media 1, so only
// notifyVIDEO is called, its 0 counts, and the stream opens. The bare name "mp3" has no dot before
// it and is offered to nobody.
TEST_F(Registry, MediaAndAudioPathsAreOfferedToTheHostFirst) {
  WriteFile("a.MP3", 10);
  WriteFile("mp3", 10);
  struct Case {
    std::string name;
    unsigned media;
    int videoAnswer, audioAnswer;
    const char* offer;  // the host call expected, or null
    short opened;
  } cases[] = {
      {"a.MP3", 0, 0, 1, "notifyAUDIO", 0}, {"a.MP3", 0, 0, 0, "notifyAUDIO", 1},
      {"a.MP3", 1, 0, 1, "notifyVIDEO", 1}, {"a.MP3", 1, 1, 0, "notifyVIDEO", 0},
      {"mp3", 0, 0, 1, nullptr, 1},
  };
  unsigned short id = 1;
  for (const Case& c : cases) {
    h.host.ClearRecords();
    h.host.notifyVideoAnswer = c.videoAnswer;
    h.host.notifyAudioAnswer = c.audioAnswer;
    info[id] = vzh::UrlInfo::FromURL("file://" + dir + "/" + c.name);
    info[id].isMedia = c.media;
    EXPECT_EQ(vzh::OpenStream(h, id, info[id]), c.opened) << id;
    // Adding both counts shows that the host is asked once at most. The check of c.offer below
    // then tells which of the two calls it was.
    EXPECT_EQ(h.host.CountCalls("notifyAUDIO") + h.host.CountCalls("notifyVIDEO"), c.offer ? 1 : 0);
    if (c.offer != nullptr) {
      EXPECT_EQ(h.host.CountCalls(c.offer), 1) << id;
    }
    ++id;
  }
  // The first two cases leave these lines, one for each answer of notifyAUDIO.
  std::string log = Log();
  EXPECT_NE(log.find("D/: pwmci->notifyAUDIO return true"), std::string::npos);
  EXPECT_NE(log.find("D/: pwmci->notifyAUDIO return false"), std::string::npos);
}

TEST_F(Registry, EntryPointsTraceAndFailWithoutInterface) {
  WriteFile("f", 10);
  // Taken straight from the function table so that a null handle and a null URL record can be
  // passed, which Open gives no way to do.
  auto open = h.library.T().initURLAccessFncsTable.SI_OpenURLStream;
  info[3] = vzh::UrlInfo::FromURL("file://" + dir + "/f");
  EXPECT_EQ(open(nullptr, info[3].Get(), 3), 0);
  EXPECT_EQ(open(h.Handle(), nullptr, 3), 0);
  // Has to stand before the accepted open below, which logs this very line.
  EXPECT_FALSE(Logged(h.host, "SI_OpenURLStream\r\n"));  // refused before the trace
  EXPECT_EQ(Open(1, "file://" + dir + "/f"), 1);
  vzh::LoadStreamBuffer(h, 1, Sink(1).FreshBuffer());
  EXPECT_EQ(vzh::SeekStream(h, 1, 0, nullptr), 0);  // file streams cannot seek
  // No tick runs between the open and this check, and the count is still 0.
  EXPECT_EQ(vzh::StreamBytesLoaded(h, 1), 0u);
  EXPECT_EQ(vzh::CancelStream(h, 1), 1);
  for (const char* line : {"SI_OpenURLStream\r\n", "SI_LoadURLStreamBuffer\r\n", "SI_SeekURLStream\r\n",
                           "SI_FLVGetBytesLoaded\r\n", "SI_CancelURLStream\r\n"})
    EXPECT_TRUE(Logged(h.host, line)) << line;

  // Without an interface: the entry traces that come first, then the
  // failure traces; cancelling traces only its failure.
  SIInterface* si = h.host.getSIInterface();
  // The pointer is kept in si and put back at the end, so that TearDown stops the library with its
  // interface in place.
  h.host.setSIInterface(nullptr);
  h.host.ClearRecords();
  EXPECT_EQ(Open(2, "file://" + dir + "/f"), 0);
  vzh::LoadStreamBuffer(h, 2, Sink(2).FreshBuffer());
  EXPECT_EQ(vzh::CancelStream(h, 2), 0);
  EXPECT_EQ(vzh::SeekStream(h, 2, 0, nullptr), 0);
  EXPECT_EQ(vzh::StreamBytesLoaded(h, 2), 0u);
  // The whole list is compared, so an extra, missing or reordered message fails as well. Seeking
  // and asking for the loaded bytes return 0 here without a failure trace of their own.
  EXPECT_EQ(h.host.LogMessages(),
            (std::vector<std::string>{"SI_OpenURLStream\r\n", "SI_OpenURLStream Failed\n",
                                      "SI_LoadURLStreamBuffer\r\n", "SI_LoadURLStreamBuffer Failed\n",
                                      "SI_cancelURLStream Failed\n", "SI_SeekURLStream\r\n",
                                      "SI_FLVGetBytesLoaded\r\n"}));
  h.host.setSIInterface(si);
}

// Both opens succeed although the id is the same. The two files differ in size, so the byte count
// shows which stream a buffer went to.
TEST_F(Registry, RepeatedIdsReachTheStreamOpenedFirst) {
  WriteFile("a", 1000);
  WriteFile("b", 2000);
  // With this reply the test hands over the buffer itself, through LoadStreamBuffer, and so
  // decides when the id is looked up.
  Sink(7).reply = vzh::OpenReply::AcceptLater;
  ASSERT_EQ(Open(7, "file://" + dir + "/a"), 1);
  ASSERT_EQ(Open(7, "file://" + dir + "/b"), 1);
  h.Tick(3);
  vzh::LoadStreamBuffer(h, 7, Sink(7).FreshBuffer());
  ASSERT_TRUE(TickUntil([&] { return Sink(7).closed; }));
  // A buffer that had reached the second stream would have given 2000 bytes.
  EXPECT_EQ(Sink(7).data.size(), 1000u);
  h.Tick(2);  // the first is removed; the id now reaches the second
  vzh::LoadStreamBuffer(h, 7, Sink(7).FreshBuffer());
  // Both streams deliver into the same sink, so the second is complete at 1000 + 2000 bytes.
  // Waiting for closed would not do, as it was already seen true for the first stream.
  ASSERT_TRUE(TickUntil([&] { return Sink(7).data.size() == 3000; }));
}

// Shutting down while transfers run. The tests count the engine's calls before and after, so a
// callback that arrives late shows up as a larger number.
class RegistryShutdown : public nettest::StreamTest {
 protected:
  void SetUp() override {
    StreamTest::SetUp();
    StartServer();
  }
  // Opens `count` slow streams and ticks until each has delivered data.
  void OpenLiveTransfers(int count) {
    // 8000000 bytes in chunks of 8192 make about 977 chunks, each delayed by the server, so the
    // transfers are still under way when a test resets or stops the library.
    for (unsigned short id = 1; id <= count; ++id) {
      Sink(id).capacity = 4096;
      ASSERT_EQ(Open(id, server.URL("/data?size=8000000&chunk=8192&delay=10")), 1);
    }
    // Waiting for a first delivery from every stream makes sure that each transfer is really
    // running and not merely queued.
    ASSERT_TRUE(TickUntil([&] {
      for (unsigned short id = 1; id <= count; ++id)
        if (Sink(id).dataCalls == 0) return false;
      return true;
    }));
  }
};

TEST_F(RegistryShutdown, ResetDiscardsLiveTransfersAndTheRegistryStaysUsable) {
  OpenLiveTransfers(6);
  h.library.Reset();
  // Counted after Reset, so the test asks only that the 20 ticks that follow bring the engine
  // nothing more from the discarded streams.
  size_t calls = h.engine.Calls().size();
  h.Tick(20);
  EXPECT_EQ(h.engine.Calls().size(), calls);
  // The discarded stream 1 left its partial data in this sink. Kept, it would spoil both the size
  // and the pattern check of the new stream with the same id.
  Sink(1).data.clear();
  ASSERT_EQ(Open(1, server.URL("/data?size=100000")), 1);
  ASSERT_TRUE(TickUntil([&] { return Sink(1).closed; }));
  EXPECT_EQ(Sink(1).status, 200);
  EXPECT_EQ(Sink(1).data.size(), 100000u);
  EXPECT_EQ(vzh::FirstPatternMismatch(Sink(1).data), -1);
}

// Streams 2 and 4 are cancelled just before Stop, without a tick between, so shutting down meets
// cancelled streams beside live ones. TearDown calls Stop once more, so a second call has to be
// harmless.
TEST_F(RegistryShutdown, ReleaseWithLiveTransfersAndCancelledStreams) {
  OpenLiveTransfers(6);
  EXPECT_EQ(vzh::CancelStream(h, 2), 1);
  EXPECT_EQ(vzh::CancelStream(h, 4), 1);
  // Counted after the cancels, so that whatever they tell the engine is not blamed on Stop.
  size_t calls = h.engine.Calls().size();
  h.library.Stop();  // returns once every worker has finished
  EXPECT_EQ(h.engine.Calls().size(), calls);  // shutting down tells the engine nothing
}

TEST_F(RegistryShutdown, StreamsClosedByLengthWhileTheirTransferRuns) {
  // The server keeps sending past the announced length; the stream is closed
  // and removed while its worker still runs.
  ASSERT_EQ(Open(1, server.URL("/more?announce=5000&send=3000000")), 1);
  ASSERT_TRUE(TickUntilClosed(1));
  // Delivery ends at the announced length; none of the other 2995000 bytes may reach the sink.
  EXPECT_EQ(Sink(1).data.size(), 5000u);
  // These ticks let the registry drop the closed stream, so that Reset comes after its removal.
  h.Tick(5);
  h.library.Reset();
}

}  // namespace

}  // namespace vz
