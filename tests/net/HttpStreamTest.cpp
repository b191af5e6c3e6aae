// HTTP streams against the loopback server: bytes, headers, requests.
#include <algorithm>

#include "StreamSupport.h"

namespace vz {

namespace {

// Checks successful HTTP streams from both ends: the bytes, headers and final URL that reach the
// engine, and the request lines that reach the server. A test sets up a Sink, opens the stream,
// ticks until it closes or reaches a state, then compares. Where a request needs more than a URL,
// the test fills info[id] itself and calls OpenStream, since Open takes only an id and a URL. The
// /echo path returns the request as the body, which EchoLines splits into lines for Has and
// CountPrefix.
class HttpStreams : public nettest::StreamTest {
 protected:
  void SetUp() override {
    StreamTest::SetUp();
    StartServer();
  }
  // The lines of an echo response: request line, then the headers received.
  std::vector<std::string> EchoLines(unsigned short id) {
    std::string text(Sink(id).data.begin(), Sink(id).data.end());
    std::vector<std::string> lines;
    size_t start = 0, end;
    // Stops at the empty line that ends the headers, where the next line break is found right at
    // start. For "A\r\nB\r\n\r\n" the starts are 0, 3 and 6; at 6 end equals start, so the result
    // is A and B.
    while ((end = text.find("\r\n", start)) != std::string::npos && end != start) {
      lines.push_back(text.substr(start, end - start));
      start = end + 2;
    }
    return lines;
  }
  // Compares whole lines, including letter case.
  static bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  static int CountPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
    int n = 0;
    // compare looks at no more than prefix.size() characters, so a line shorter than the prefix
    // simply does not match.
    for (const std::string& l : lines) n += l.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
    return n;
  }
};

TEST_F(HttpStreams, EveryByteArrivesForSizesBuffersAndMedia) {
  struct Case {
    size_t size;
    uint32_t capacity;
    unsigned media;
    bool withLength;
  } cases[] = {
      {5 << 20, 65536, 0, true}, {3 << 20, 4096, 1, true}, {2 << 20, 1 << 20, 0, false},
      {700000, 1000, 1, false},  {0, 4096, 0, true},
      {24 << 20, 256 << 10, 0, true},  // past the size where the download buffer moves
  };
  unsigned short id = 1;
  int media = 0;
  for (const Case& c : cases) {
    // Counts the media cases, two in this table, for the check on the host's calls after the loop.
    media += c.media != 0 ? 1 : 0;
    Sink(id).capacity = c.capacity;
    std::string path = "/data?size=" + std::to_string(c.size) + (c.withLength ? "" : "&nolen=1");
    info[id] = vzh::UrlInfo::FromURL(server.URL(path));
    // Must be set before OpenStream, which is handed this info.
    info[id].isMedia = c.media;
    ASSERT_EQ(vzh::OpenStream(h, id, info[id]), 1);
    ASSERT_TRUE(TickUntilClosed(id)) << c.size;
    vzh::StreamSink& s = Sink(id);
    EXPECT_EQ(s.success, 1) << c.size;
    EXPECT_EQ(s.status, 200);
    EXPECT_EQ(s.data.size(), c.size);
    EXPECT_EQ(vzh::FirstPatternMismatch(s.data), -1) << c.size;
    EXPECT_EQ(s.Header("Content-Type"), "application/octet-stream");
    // Without a length from the server the header is absent, and the stream must still find its
    // end and close with 200.
    EXPECT_EQ(s.Header("Content-Length"),
              c.withLength ? std::optional<std::string>(std::to_string(c.size)) : std::nullopt);
    EXPECT_EQ(s.finalURL, server.URL(path));
    EXPECT_EQ(Count("urlStreamOpened(" + std::to_string(id) + ")"), 1);
    EXPECT_EQ(Count("urlStreamClosed(" + std::to_string(id) + ",1,200)"), 1);
    ++id;
  }
  EXPECT_EQ(h.host.CountCalls("notifyVIDEO"), media);  // media streams were opened as media
}

TEST_F(HttpStreams, MediaStreamsArePrebufferedAndStillComplete) {
  // The body is well above the 400000 bytes waited for, so the first delivery can come before the
  // download is complete.
  info[1] = vzh::UrlInfo::FromURL(server.URL("/data?size=1500000"));
  info[1].isMedia = 1;
  Sink(1).capacity = 4096;
  ASSERT_EQ(vzh::OpenStream(h, 1, info[1]), 1);
  // The first delivery waits for more than 400000 bytes in the download buffer.
  ASSERT_TRUE(TickUntil([&] { return Sink(1).dataCalls > 0; }));
  // This counts bytes downloaded, not bytes handed to the engine in its 4096-byte buffers.
  EXPECT_GT(vzh::StreamBytesLoaded(h, 1), 400000u);
  ASSERT_TRUE(TickUntilClosed(1));
  EXPECT_EQ(Sink(1).data.size(), 1500000u);
  EXPECT_EQ(vzh::FirstPatternMismatch(Sink(1).data), -1);
}

TEST_F(HttpStreams, RedirectChainReportsTheFinalResponseOnly) {
  ASSERT_EQ(Open(1, server.URL("/redirect?size=3000")), 1);
  ASSERT_TRUE(TickUntilClosed(1));
  EXPECT_EQ(Sink(1).status, 200);
  EXPECT_EQ(Sink(1).finalURL, server.URL("/data?size=3000"));
  // The length belongs to the /data response, not to a redirect on the way.
  EXPECT_EQ(Sink(1).Header("Content-Length"), "3000");
  EXPECT_EQ(Sink(1).data.size(), 3000u);
  // The whole chain is classified once, not once per hop.
  EXPECT_EQ(h.host.CountCalls("classifyURL"), 1);
}

TEST_F(HttpStreams, RequestHeadersAreSentExactly) {
  const std::string agent =
      "User-Agent: Mozilla/5.0 (Macintosh; U; Intel Mac OS X 10_5_7; en-us) AppleWebKit/530.17 "
      "(KHTML, like Gecko) Version/4.0 Safari/530.17";
  struct Case {
    // The two fields vary separately. A type without a body still sends a length of 0 with a GET,
    // and a given type wins over both the form default and the AMF one, as the last row shows.
    std::optional<std::string> body, contentType;
    unsigned amf;
    // Letter case counts: the AMF row expects "Content-Length" where the others expect
    // "Content-length".
    std::vector<std::string> contentLines;  // every Content-* line the server saw
  } cases[] = {
      {std::nullopt, std::nullopt, 0, {}},
      {std::nullopt, "text/x-a", 0, {"Content-type: text/x-a", "Content-length: 0"}},
      {"a=1&b=2", std::nullopt, 0,
       {"Content-type: application/x-www-form-urlencoded", "Content-length: 7"}},
      {std::string("\x0A\x00\x03", 3), std::nullopt, 1,
       {"Content-type: application/x-amf", "Content-Length: 3"}},
      {"x", "text/plain\r\nX-Injected: 1", 1, {"Content-type: text/plain", "Content-length: 1"}},
  };
  unsigned short id = 1;
  for (const Case& c : cases) {
    info[id] = vzh::UrlInfo::FromURL(server.URL("/echo"));
    info[id].postData = c.body;
    info[id].contentType = c.contentType;
    info[id].isAMF = c.amf;
    // The value is cut at the line break, so the server sees "10,1,0" and no extra header. The
    // content type in the last row is cut in the same way.
    info[id].playerVersion = "10,1,0\nX-Injected: 2";
    ASSERT_EQ(vzh::OpenStream(h, id, info[id]), 1);
    ASSERT_TRUE(TickUntilClosed(id));
    std::vector<std::string> lines = EchoLines(id);
    ASSERT_FALSE(lines.empty());
    // The method follows from the body alone: POST when there is one, GET otherwise.
    EXPECT_EQ(lines[0], std::string(c.body ? "POST" : "GET") + " /echo HTTP/1.1");
    EXPECT_TRUE(Has(lines, agent));
    EXPECT_TRUE(Has(lines, "Referer: " + server.URL("/echo")));
    EXPECT_EQ(CountPrefix(lines, "X-Injected"), 0);
    // The stream's own lines, in the order the server received them.
    std::vector<std::string> ours, expected = {"x-morva-version: 10,1,0", "Accept-Encoding: identity; q=1"};
    // The first two lines are the same for every case; the case's own content lines must come
    // after them.
    expected.insert(expected.end(), c.contentLines.begin(), c.contentLines.end());
    for (const std::string& l : lines)
      for (const char* prefix : {"x-morva-version", "Accept-Encoding", "Content-"})
        if (l.rfind(prefix, 0) == 0) ours.push_back(l);
    // Comparing the full lists catches a missing, repeated or reordered line, which separate
    // lookups would let through.
    EXPECT_EQ(ours, expected) << id;
    ++id;
  }
}

TEST_F(HttpStreams, PathSpacesAreSentEscaped) {
  ASSERT_EQ(Open(1, server.URL("/echo?q=a b\nc  ")), 1);
  ASSERT_TRUE(TickUntilClosed(1));
  // The inner space becomes %20, while the newline and the two trailing spaces are dropped.
  EXPECT_EQ(EchoLines(1).at(0), "GET /echo?q=a%20bc HTTP/1.1");
}

TEST_F(HttpStreams, ResponseHeaderLinesFollowTheParsingRules) {
  struct Case {
    // The rows show that names match in any letter case, that a value counts only when a space
    // follows the colon, that the first of two equal headers wins, and that a malformed line does
    // not disturb the next one.
    std::vector<std::string> lines;
    std::string header;
    std::optional<std::string> value;
  } cases[] = {
      {{"content-length: 8"}, "Content-Length", "8"},
      {{"Content-Length:8"}, "Content-Length", std::nullopt},
      {{"Set-Cookie: a=1", "Set-Cookie: b=2"}, "Set-Cookie", "a=1"},
      {{"X-Other:nospace", "Content-Type: text/x-b"}, "Content-Type", "text/x-b"},
      {{"X-Permitted-Cross-Domain-Policies: all"}, "x-permitted-cross-domain-policies", "all"},
  };
  unsigned short id = 1;
  for (const Case& c : cases) {
    std::string path = "/raw?body=rawbytes";
    for (const std::string& l : c.lines) {
      std::string escaped;
      // Escapes the space and the colon and leaves other characters alone: "content-length: 8"
      // becomes "content-length%3A%208".
      for (char ch : l) escaped += ch == ' ' ? std::string("%20") : ch == ':' ? "%3A" : std::string(1, ch);
      path += "&h=" + escaped;
    }
    ASSERT_EQ(Open(id, server.URL(path)), 1);
    ASSERT_TRUE(TickUntilClosed(id)) << id;
    EXPECT_EQ(Sink(id).Header(c.header), c.value) << id;
    EXPECT_EQ(Sink(id).status, 200);
    EXPECT_EQ(std::string(Sink(id).data.begin(), Sink(id).data.end()), "rawbytes") << id;
    ++id;
  }
}

TEST_F(HttpStreams, MoreBytesThanAnnouncedEndAtTheAnnouncedLength) {
  // 1000 announced bytes fill three buffers of 300 and leave 100, so the last delivery is a
  // partial one.
  Sink(1).capacity = 300;
  ASSERT_EQ(Open(1, server.URL("/more?announce=1000&send=1500")), 1);
  // One tick between two looks at the calls: the close comes in the tick
  // that delivered byte 1000.
  std::vector<std::string> lastTick;
  size_t seen = 0;
  ASSERT_TRUE(h.TickUntil(
      [&] {
        std::vector<std::string> calls = h.engine.Calls();
        // Keeps just the calls made since the previous look. With 4 seen and 6 recorded, lastTick
        // holds the last two.
        if (calls.size() > seen) lastTick.assign(calls.begin() + static_cast<long>(seen), calls.end());
        seen = calls.size();
        return Sink(1).closed;
      },
      4000, 1));
  // The last data call and the close fall in one tick, without waiting for the 500 surplus bytes.
  EXPECT_EQ(lastTick, (std::vector<std::string>{"urlStreamDataLoaded(1)", "urlStreamClosed(1,1,200)"}));
  EXPECT_EQ(Sink(1).data.size(), 1000u);
}

TEST_F(HttpStreams, SeekableStreamIsHeldOpenAndCanBeSought) {
  // With this type the stream stays open after its last byte, which the checks below confirm, so a
  // seek is still possible.
  Sink(1).type = 4;
  Sink(1).capacity = 65536;
  ASSERT_EQ(Open(1, server.URL("/data?size=3000000")), 1);
  ASSERT_TRUE(TickUntil([&] { return Sink(1).data.size() == 3000000; }));
  EXPECT_EQ(vzh::FirstPatternMismatch(Sink(1).data), -1);
  h.Tick(10);
  EXPECT_FALSE(Sink(1).closed);
  EXPECT_EQ(vzh::StreamBytesLoaded(h, 1), 3000000u);
  // One byte past the end is refused, and the stream stays usable for the seek that follows.
  EXPECT_EQ(vzh::SeekStream(h, 1, 3000001, nullptr), 0);
  // Emptied so that the sink holds only what comes after the seek: 3000000 - 1234567 = 1765433
  // bytes.
  Sink(1).data.clear();
  ASSERT_EQ(vzh::SeekStream(h, 1, 1234567, Sink(1).FreshBuffer()), 1);
  ASSERT_TRUE(TickUntil([&] { return Sink(1).data.size() == 3000000 - 1234567; }));
  // The pattern is compared from the seek position on, so delivery from a wrong offset would fail
  // here.
  EXPECT_EQ(vzh::FirstPatternMismatch(Sink(1).data, 1234567), -1);
  h.Tick(10);
  EXPECT_FALSE(Sink(1).closed);
  // Cancelling lets the held stream go.
  EXPECT_EQ(vzh::CancelStream(h, 1), 1);
  h.Tick(3);
  EXPECT_EQ(vzh::StreamBytesLoaded(h, 1), 0u);
  EXPECT_FALSE(Sink(1).closed);
}

TEST_F(HttpStreams, WithheldBuffersResumeWithLoadBuffer) {
  Sink(1).capacity = 1000;
  // Five buffers of 1000 reach this mark exactly, which is why the size below must be 5000 and no
  // more.
  Sink(1).holdAfter = 5000;
  ASSERT_EQ(Open(1, server.URL("/data?size=20000")), 1);
  ASSERT_TRUE(TickUntil([&] { return Sink(1).data.size() >= 5000; }));
  // Gives the library time to deliver without a buffer, which it must not do.
  h.Tick(20);
  EXPECT_EQ(Sink(1).data.size(), 5000u);
  Sink(1).holdAfter = SIZE_MAX;
  vzh::LoadStreamBuffer(h, 1, Sink(1).FreshBuffer());
  ASSERT_TRUE(TickUntilClosed(1));
  EXPECT_EQ(Sink(1).data.size(), 20000u);
  EXPECT_EQ(vzh::FirstPatternMismatch(Sink(1).data), -1);
}

}  // namespace

}  // namespace vz
