// Failing, restarted and cancelled HTTP streams against the loopback server.
#include <curl/curl.h>

#include <algorithm>

#include "StreamSupport.h"

namespace vz {

namespace {

// Drives HTTP streams into refusals, broken transfers, timeouts, cancels and declines, and checks
// how each one ends. The loopback server misbehaves as the request's path and query ask, the test
// ticks the library, and the outcome is read from the stream's Sink, the engine's recorded calls,
// the host's recorded calls and the log. Sink settings and environment variables are put in place
// before Open. A restart must stay invisible to the engine, which is why several tests count a
// single urlStreamOpened.
class HttpFaults : public nettest::StreamTest {
 protected:
  void SetUp() override {
    StreamTest::SetUp();
    StartServer();
  }
};

// A transfer that fails in libcurl leaves one error line naming the stream
// with libcurl's own words; an HTTP error status leaves none (the status
// says it all).
TEST_F(HttpFaults, FailuresAreReportedWithTheirStatus) {
  std::string longLabel(70, 'n');
  std::string unresolvable = "http://" + longLabel + ".invalid/x";
  struct Case {
    std::string url;
    int status;            // HTTP status or libcurl code
    const char* mentions;  // part of libcurl's text; null: no error line
  } cases[] = {
      {server.URL("/status?code=404"), 404, nullptr},
      {server.URL("/status?code=500"), 500, nullptr},
      {server.URL("/forbidden?n=20&key=a"), 403, nullptr},  // the 20th refusal ends it
      {server.URL("/loop"), CURLE_TOO_MANY_REDIRECTS, "redirects"},
      {server.URL("/moved"), 302, nullptr},  // a redirect with nowhere to go
      {server.URL("/to?url=file%3A%2F%2F%2Fnothing"), CURLE_UNSUPPORTED_PROTOCOL, "file"},
      {server.URL("/drop?size=300000&at=100000"), CURLE_PARTIAL_FILE, "bytes remaining"},
      {server.URL("/raw?h=Bogus"), CURLE_WEIRD_SERVER_REPLY, ""},
      {server.URL("/raw?h=Content-Length%3A%20abc"), CURLE_WEIRD_SERVER_REPLY, ""},
      {unresolvable, CURLE_COULDNT_RESOLVE_HOST, longLabel.c_str()},
      {"http://127.0.0.1:1/refused", CURLE_COULDNT_CONNECT, "127.0.0.1 port 1"},
  };
  // Ids follow the order of the cases, starting at 1. The second loop counts the same way to find
  // each case's log line, and the checks on Sink(7) below mean the /drop case, so a new row above
  // it would shift them.
  unsigned short id = 1;
  for (const Case& c : cases) {
    ASSERT_EQ(Open(id, c.url), 1) << c.url;
    ASSERT_TRUE(TickUntilClosed(id)) << c.url;
    EXPECT_EQ(Sink(id).success, 0) << c.url;
    EXPECT_EQ(Sink(id).status, c.status) << c.url;
    ++id;
  }
  std::string log = Log();
  id = 1;
  for (const Case& c : cases) {
    // The colon after the id keeps stream 1 from matching the lines of streams 10 and 11.
    std::string mark = "E/morvastream: stream " + std::to_string(id++) + ": ";
    size_t at = log.find(mark);
    if (c.mentions == nullptr) {
      EXPECT_EQ(at, std::string::npos) << c.url;
      continue;
    }
    ASSERT_NE(at, std::string::npos) << c.url;
    // Takes the rest of the line: from the end of the mark up to the next newline, which is
    // searched for from the start of the mark.
    std::string text = log.substr(at + mark.size(), log.find('\n', at) - at - mark.size());
    EXPECT_FALSE(text.empty()) << c.url;
    EXPECT_NE(text.find(c.mentions), std::string::npos) << c.url << ": " << text;
  }
  // Whatever was delivered before the break is the resource's own bytes.
  EXPECT_LE(Sink(7).data.size(), 100000u);
  EXPECT_EQ(vzh::FirstPatternMismatch(Sink(7).data), -1);
  h.Tick(3);
  EXPECT_EQ(vzh::StreamBytesLoaded(h, 7), 0u);  // reported requests are gone
}

TEST_F(HttpFaults, ForbiddenResponsesAreRetriedAndTheirBodiesDiscarded) {
  // 19 refusals are retried; the 20th request is answered.
  ASSERT_EQ(Open(1, server.URL("/forbidden?n=19&key=b&size=50000")), 1);
  ASSERT_TRUE(TickUntilClosed(1));
  EXPECT_EQ(Sink(1).status, 200);
  EXPECT_EQ(Sink(1).data.size(), 50000u);
  EXPECT_EQ(vzh::FirstPatternMismatch(Sink(1).data), -1);
  // The 19 refused responses were never offered to the engine; only the answered request was.
  EXPECT_EQ(Count("urlStreamOpened(1)"), 1);
}

TEST_F(HttpFaults, UnknownSchemesAndOverlongURLsOpenSafely) {
  EXPECT_EQ(Open(1, "gopher://127.0.0.1/x"), 0);
  EXPECT_EQ(Open(2, "127.0.0.1/no-scheme"), 0);
  // The long path still goes out as a request, and the server answers it with 404 like any unknown
  // path.
  ASSERT_EQ(Open(3, server.URL("/nothere" + std::string(5000, 'a'))), 1);
  ASSERT_TRUE(TickUntilClosed(3));
  EXPECT_EQ(Sink(3).status, 404);
  EXPECT_EQ(h.host.CountCalls("notifyError"), 0);
}

TEST_F(HttpFaults, SlowTransferTimesOutAfterTwoRestarts) {
  // Set before the stream opens so that a stalled transfer is given up early enough for the tick
  // limit below.
  setenv("VZ_LOW_SPEED_TIME", "1", 1);
  Sink(1).reply = vzh::OpenReply::AcceptLater;  // not accepted: restarts are allowed
  ASSERT_EQ(Open(1, server.URL("/trickle")), 1);
  // The limit is twice that of the accepted case below, because three attempts have to time out
  // here before the stream closes.
  ASSERT_TRUE(TickUntilClosed(1, 20));
  EXPECT_EQ(Sink(1).success, 0);
  EXPECT_EQ(Sink(1).status, CURLE_OPERATION_TIMEDOUT);
  std::string log = Log();
  EXPECT_NE(log.find("I/morvastream: Timeout - Restart streaming. Error #1"), std::string::npos);
  EXPECT_NE(log.find("I/morvastream: Timeout - Restart streaming. Error #2"), std::string::npos);
  EXPECT_EQ(log.find("Error #3"), std::string::npos);
  // Two restarts mean three requests, but the engine hears of one opening.
  EXPECT_EQ(Count("urlStreamOpened(1)"), 1);
}

TEST_F(HttpFaults, AcceptedSlowTransferTimesOutWithoutRestart) {
  setenv("VZ_LOW_SPEED_TIME", "1", 1);
  // The sink keeps its default reply, which accepts the stream and so rules out the restarts seen
  // in the test above.
  ASSERT_EQ(Open(1, server.URL("/trickle")), 1);
  ASSERT_TRUE(TickUntilClosed(1, 10));
  EXPECT_EQ(Sink(1).status, CURLE_OPERATION_TIMEDOUT);
  EXPECT_EQ(Log().find("Timeout - Restart"), std::string::npos);
}

TEST_F(HttpFaults, BrokenVideoTransferRestartsAndContinuesWhereItWas) {
  // The engine holds back after 100000 bytes, so bytes are waiting when the
  // transfer breaks; it takes the rest once the restart has brought them.
  Sink(1).capacity = 2048;
  Sink(1).holdAfter = 100000;
  ASSERT_EQ(Open(1, server.URL("/videoplayback?size=2000000&fail_at=700000&key=v")), 1);
  // The loaded count reaches the full size while the engine is still holding back, so the restart
  // has finished the download before delivery resumes.
  ASSERT_TRUE(TickUntil([&] { return vzh::StreamBytesLoaded(h, 1) == 2000000; }));
  // The hold must be lifted before a buffer is handed over, or the sink would go on withholding
  // buffers.
  Sink(1).holdAfter = SIZE_MAX;
  vzh::LoadStreamBuffer(h, 1, Sink(1).FreshBuffer());
  ASSERT_TRUE(TickUntilClosed(1, 20));
  EXPECT_EQ(Sink(1).status, 200);
  EXPECT_EQ(Sink(1).data.size(), 2000000u);
  // A restart that repeated or skipped bytes around the break at 700000 would show up as a pattern
  // mismatch.
  EXPECT_EQ(vzh::FirstPatternMismatch(Sink(1).data), -1);
  EXPECT_EQ(Count("urlStreamOpened(1)"), 1);  // headers refreshed, not offered again
  EXPECT_NE(Log().find("Fatal - Restart streaming"), std::string::npos);
  EXPECT_EQ(h.host.CountCalls("notifyErrorMessage"), 0);
}

TEST_F(HttpFaults, VideoRestartsAreBounded) {
  Sink(1).capacity = 2048;
  Sink(1).holdAfter = 10000;  // the engine stops taking data: bytes stay undelivered
  // The server is asked for 50 failures, far more than the restarts allowed, so it is the
  // library's own limit that ends the stream.
  ASSERT_EQ(Open(1, server.URL("/videoplayback?size=2000000&fail_at=500000&fails=50&key=w")), 1);
  ASSERT_TRUE(TickUntilClosed(1, 20));
  EXPECT_EQ(Sink(1).success, 0);
  EXPECT_EQ(Sink(1).status, CURLE_PARTIAL_FILE);
  std::string log = Log();
  size_t restarts = 0;
  for (size_t at = log.find("Fatal - Restart"); at != std::string::npos; at = log.find("Fatal - Restart", at + 1))
    ++restarts;
  // After five restarts the next break is final and closes the stream with libcurl's code for a
  // partial transfer.
  EXPECT_EQ(restarts, 5u);
  EXPECT_EQ(vzh::FirstPatternMismatch(Sink(1).data), -1);
}

TEST_F(HttpFaults, VideoServiceFailuresAreToldToTheHost) {
  struct Case {
    std::string url;
    const char* message;
  } cases[] = {
      {"http://127.0.0.1:1/videoplayback?id=1",
       "notifyErrorMessage(CURLE_COULDNT_CONNECT|CURLE_OPERATION_TIMEDOUT)"},
      {server.URL("/status?code=404&from=videoplayback"), "notifyErrorMessage(m_result_code=400||500)"},
      {"http://127.0.0.1:1/plain", nullptr},
  };
  unsigned short id = 1;
  for (const Case& c : cases) {
    // The host's records add up across streams, so they are cleared to count this case's messages
    // alone.
    h.host.ClearRecords();
    ASSERT_EQ(Open(id, c.url), 1);
    ASSERT_TRUE(TickUntilClosed(id));
    std::vector<std::string> calls = h.host.Calls();
    // Counting by prefix catches an extra message whatever its text; the search further down then
    // checks the exact wording.
    int messages = static_cast<int>(std::count_if(calls.begin(), calls.end(), [](const std::string& call) {
      return call.rfind("notifyErrorMessage(", 0) == 0;
    }));
    EXPECT_EQ(messages, c.message ? 1 : 0) << c.url;
    if (c.message) {
      EXPECT_NE(std::find(calls.begin(), calls.end(), c.message), calls.end()) << c.url;
    }
    ++id;
  }
  EXPECT_NE(Log().find("Fatal errors occurred: id:"), std::string::npos) << "only for other URLs";
}

TEST_F(HttpFaults, CancelDuringTransferStopsCallbacksAndFreesTheId) {
  Sink(1).capacity = 4096;
  ASSERT_EQ(Open(1, server.URL("/data?size=5000000&chunk=16384&delay=20")), 1);
  // Three deliveries prove the transfer is under way. At 16384 bytes a chunk, the 5000000 bytes
  // take about 306 delayed chunks, so plenty is left when the cancel comes.
  ASSERT_TRUE(TickUntil([&] { return Sink(1).dataCalls >= 3; }));
  EXPECT_EQ(vzh::CancelStream(h, 1), 1);
  EXPECT_EQ(vzh::CancelStream(h, 1), 0);
  // Both streams use id 1 and share one call record, so the count is taken here to be subtracted
  // later.
  int calls = Count("urlStreamDataLoaded(1)");
  // The same id now reaches a new stream; the cancelled one stays silent.
  Sink(1).data.clear();
  ASSERT_EQ(Open(1, server.URL("/data?size=30000")), 1);
  ASSERT_TRUE(TickUntilClosed(1));
  EXPECT_EQ(Sink(1).data.size(), 30000u);
  EXPECT_EQ(vzh::FirstPatternMismatch(Sink(1).data), -1);
  EXPECT_EQ(Count("urlStreamOpened(1)"), 2);
  // The capacity is still 4096, so 30000 bytes need at most 30000 / 4096 + 1 = 7 + 1 = 8
  // deliveries. More would mean that the cancelled stream was still calling.
  EXPECT_LE(Count("urlStreamDataLoaded(1)") - calls, 30000 / 4096 + 1);
  // Two openings but one close: the cancelled stream never reports its end.
  EXPECT_EQ(Count("urlStreamClosed(1,1,200)"), 1);
}

TEST_F(HttpFaults, DeclinedStreamGetsNoFurtherCallbacks) {
  Sink(1).reply = vzh::OpenReply::Decline;
  ASSERT_EQ(Open(1, server.URL("/data?size=4000000&chunk=16384&delay=10")), 1);
  ASSERT_TRUE(TickUntil([&] { return Sink(1).opened; }));
  // The slow body of 4000000 bytes gives a declined stream many chances to call the engine during
  // these ticks.
  h.Tick(50);
  // Comparing the whole record rules out data and close calls alike.
  EXPECT_EQ(h.engine.Calls(), std::vector<std::string>{"urlStreamOpened(1)"});
  EXPECT_EQ(vzh::CancelStream(h, 1), 0);
}

}  // namespace

}  // namespace vz
