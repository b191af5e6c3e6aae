// What one hostile or unlucky server can make a stream cost: a body under a
// transfer coding nobody asked for, a body larger than the stream ceiling, a
// listener that never completes the handshake. Each ends the stream with its
// own status and one error line naming the stream.
#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "StreamSupport.h"
#include "harness/SocketFixtures.h"

namespace vz {

namespace {

// A setting for one test, restored afterwards, so the other tests of the
// suite see their defaults even when the whole suite runs in one process.
class ScopedSetting {
 public:
  ScopedSetting(const char* name, const std::string& value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedSetting() {
    if (m_old) {
      setenv(m_name, m_old->c_str(), 1);
    } else {
      unsetenv(m_name);
    }
  }
  ScopedSetting(const ScopedSetting&) = delete;
  ScopedSetting& operator=(const ScopedSetting&) = delete;

 private:
  const char* m_name;
  std::optional<std::string> m_old;
};

// The process's peak resident size in KiB.
long PeakRssKiB() {
  std::ifstream status("/proc/self/status");
  std::string name;
  long kB = -1;
  while (status >> name) {
    if (name == "VmHWM:") {
      status >> kB;
      break;
    }
    status.ignore(1 << 10, '\n');
  }
  return kB;
}

class StreamBounds : public nettest::StreamTest {
 protected:
  void SetUp() override {
    StreamTest::SetUp();
    StartServer();
  }
  // The text of the error line the library logged for stream `id`, or
  // nullopt when there is none.
  std::optional<std::string> ErrorLine(unsigned short id) {
    std::string log = Log();
    std::string mark = "E/morvastream: stream " + std::to_string(id) + ": ";
    size_t at = log.find(mark);
    if (at == std::string::npos) return std::nullopt;
    at += mark.size();
    return log.substr(at, log.find('\n', at) - at);
  }
  // Counts delivered bytes without keeping them, so that the peak memory
  // is the library's own; the first bytes are kept to look at.
  void CountOnly(unsigned short id) {
    vzh::StreamSink& sink = Sink(id);
    sink.onData = [&sink](const unsigned char* bytes, size_t count) {
      size_t keep = sink.data.size() < 64 ? std::min<size_t>(count, 64 - sink.data.size()) : 0;
      sink.data.insert(sink.data.end(), bytes, bytes + keep);
    };
  }
};

// 64 MiB of zeros travel as about 64 KiB of gzip. Only dechunking may be
// undone; a compressed transfer coding fails the stream before its body is
// read, and its bytes never reach the engine.
TEST_F(StreamBounds, UnaskedTransferCodingsAreNeverInflated) {
  const long long kInflated = 64 << 20;
  struct Case {
    const char* coding;
    int status;
  } cases[] = {
      {"gzip, chunked", CURLE_BAD_CONTENT_ENCODING},
      {"gzip", CURLE_BAD_CONTENT_ENCODING},
      {"deflate,chunked", CURLE_BAD_CONTENT_ENCODING},
      {"x-unknown, chunked", CURLE_BAD_CONTENT_ENCODING},
      {"chunked", 200},
  };
  unsigned short id = 1;
  for (const Case& c : cases) {
    CountOnly(id);
    std::string query = "/coded?size=" + std::to_string(kInflated) + "&coding=";
    for (const char* p = c.coding; *p != '\0'; ++p) query += *p == ' ' ? std::string("%20") : std::string(1, *p);
    ASSERT_EQ(Open(id, server.URL(query)), 1) << c.coding;
    ASSERT_TRUE(TickUntilClosed(id, 20)) << c.coding;
    EXPECT_EQ(Sink(id).status, c.status) << c.coding;
    if (c.status == 200) {
      // The gzip stream itself arrives, dechunked and still compressed.
      EXPECT_LT(Sink(id).received, 1u << 20) << c.coding;
      ASSERT_GE(Sink(id).data.size(), 2u);
      EXPECT_EQ(Sink(id).data[0], 0x1f);
      EXPECT_EQ(Sink(id).data[1], 0x8b);
      EXPECT_FALSE(ErrorLine(id));
    } else {
      EXPECT_EQ(Sink(id).received, 0u) << c.coding;
      EXPECT_EQ(ErrorLine(id).value_or("none"), std::string("unsupported transfer coding: ") + c.coding);
    }
    ++id;
  }
  std::printf("peak RSS after %d streams of %lld inflatable bytes: %ld KiB\n", id - 1, kInflated,
              PeakRssKiB());
}

// A ceiling of 1 MiB: an announced length above it fails before the body,
// an unannounced body fails when it passes the ceiling (after a correct
// prefix), a body of exactly the ceiling is whole, and a stream beside the
// failing ones is not touched.
TEST_F(StreamBounds, BodiesPastTheCeilingFailWithTheirOwnStatus) {
  const int kCeiling = 1 << 20;
  ScopedSetting ceiling("VZ_STREAM_MAX_BYTES", std::to_string(kCeiling));
  struct Case {
    std::string query;
    int status;
    size_t maxBytes;      // delivered at most
    const char* logged;   // the error line, or null for none
  } cases[] = {
      {"/data?size=3000000", CURLE_FILESIZE_EXCEEDED, 0, "Maximum file size exceeded"},
      {"/data?size=3000000&nolen=1", CURLE_FILESIZE_EXCEEDED, kCeiling,
       "body larger than VZ_STREAM_MAX_BYTES (1048576 bytes)"},
      {"/data?size=1048576&nolen=1", 200, kCeiling, nullptr},
      {"/data?size=500000", 200, 500000, nullptr},
  };
  unsigned short id = 1;
  for (const Case& c : cases) {
    Sink(id).capacity = 16384;
    ASSERT_EQ(Open(id++, server.URL(c.query)), 1) << c.query;
  }
  id = 1;
  for (const Case& c : cases) {
    ASSERT_TRUE(TickUntilClosed(id, 20)) << c.query;
    EXPECT_EQ(Sink(id).status, c.status) << c.query;
    EXPECT_LE(Sink(id).data.size(), c.maxBytes) << c.query;
    if (c.status == 200) {
      EXPECT_EQ(Sink(id).data.size(), c.maxBytes) << c.query;
    }
    EXPECT_EQ(vzh::FirstPatternMismatch(Sink(id).data), -1) << c.query;
    EXPECT_EQ(ErrorLine(id), c.logged ? std::optional<std::string>(c.logged) : std::nullopt) << c.query;
    ++id;
  }
}

// The listener's accept queue is full, so the handshake never completes.
// The stream fails after the connect limit, without restarts, although the
// engine has not taken it yet (when slow transfers would be restarted).
TEST_F(StreamBounds, ConnectionThatNeverCompletesFailsAfterTheConnectLimit) {
  vzh::StalledListener listener;
  ASSERT_TRUE(listener.Start());
  ScopedSetting connectLimit("VZ_CONNECT_TIMEOUT", "1");
  auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(Open(1, "http://127.0.0.1:" + std::to_string(listener.Port()) + "/never"), 1);
  ASSERT_TRUE(TickUntilClosed(1, 10));
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("stalled connection failed after %.2f s\n", seconds);
  EXPECT_EQ(Sink(1).success, 0);
  EXPECT_EQ(Sink(1).status, CURLE_OPERATION_TIMEDOUT);
  EXPECT_FALSE(Sink(1).opened);
  EXPECT_EQ(Log().find("Timeout - Restart"), std::string::npos);
  EXPECT_TRUE(ErrorLine(1));
}

}  // namespace

}  // namespace vz
