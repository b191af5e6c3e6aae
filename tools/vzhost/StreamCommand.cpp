// vzhost fetch: one URL stream through SI_OpenURLStream, as an engine would
// load it, with the response headers, the final URL and a progress line.
#include <curl/curl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "harness/StreamFixtures.h"
#include "vzhost/Command.h"
#include "vzhost/Console.h"
#include "vzhost/Invocation.h"

namespace {

using Clock = std::chrono::steady_clock;
const unsigned short kStreamId = 1;

enum FetchStatus {
  kNotOpened = 4,
  kConnectFailed = 5,
  kTlsFailed = 6,
  kHttpError = 7,
  kTimedOut = 8,
  kProtocolFailed = 9,
  kWriteFailed = 10,
};

// The status the stream closed with is an HTTP status, or below 100 a
// libcurl error code; the exit status names its kind.
int KindOfFailure(int status) {
  if (status >= 400 && status <= 599) return kHttpError;
  switch (status) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
      return kConnectFailed;
    case CURLE_OPERATION_TIMEDOUT:
      return kTimedOut;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
      return kTlsFailed;
    default:
      return kProtocolFailed;
  }
}

// Why the stream failed: libcurl's own text as the library logged it for
// this stream, else libcurl's text for the code.
std::string FailureReason(int status, uint64_t mark) {
  if (status >= 100) return "HTTP status " + std::to_string(status);
  const std::string prefix = "stream " + std::to_string(kStreamId) + ": ";
  vzh::LogLine line;
  auto ofThisStream = [&](const vzh::LogLine& l) {
    return l.priority == 'E' && l.text.compare(0, prefix.size(), prefix) == 0;
  };
  if (vzh::Console::Get().NewestLog(mark, ofThisStream, &line))
    return line.text.substr(prefix.size());
  return std::string(curl_easy_strerror(static_cast<CURLcode>(status))) + " (libcurl error " +
         std::to_string(status) + ")";
}

struct UrlHandle {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

std::string UrlPart(CURLU* url, CURLUPart part, unsigned flags = 0) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, flags) != CURLUE_OK) return "";
  std::string copy = text;
  curl_free(text);
  return copy;
}

// Splits `text` with libcurl's URL parser, which knows IPv6 literals
// ("http://[::1]:8080/x") and default ports.
bool ParseUrl(const std::string& text, vzh::UrlInfo* info, std::string* fileName) {
  std::unique_ptr<CURLU, UrlHandle> url(curl_url());
  if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return false;
  std::string scheme = UrlPart(url.get(), CURLUPART_SCHEME);
  std::string path = UrlPart(url.get(), CURLUPART_PATH), query = UrlPart(url.get(), CURLUPART_QUERY);
  std::string port = UrlPart(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  *info = vzh::UrlInfo();
  info->scheme = scheme + "://";
  info->host = UrlPart(url.get(), CURLUPART_HOST);
  info->port = port.empty() ? 0 : static_cast<unsigned>(std::stoul(port));
  *fileName = path.substr(path.rfind('/') + 1);
  // A file request puts the "/" back in front of its path.
  if (scheme == "file" && !path.empty() && path[0] == '/') path.erase(0, 1);
  info->path = path + (query.empty() ? "" : "?" + query);
  return true;
}

std::string Amount(double bytes) {
  const char* units[] = {"B", "KiB", "MiB", "GiB"};
  int unit = 0;
  while (bytes >= 1024 && unit < 3) bytes /= 1024, ++unit;
  char text[32];
  std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, units[unit]);
  return text;
}

// curl's style: percentage, bytes of the total, rate, time left (when the
// length is known).
std::string ProgressLine(size_t bytes, long long total, double seconds) {
  double rate = seconds > 0 ? bytes / seconds : 0.0;
  std::string line = Amount(static_cast<double>(bytes));
  if (total > 0) {
    char head[16];
    std::snprintf(head, sizeof head, "%3.0f%% ", 100.0 * static_cast<double>(bytes) / total);
    line = head + line + " of " + Amount(static_cast<double>(total));
  }
  line += "  " + Amount(rate) + "/s";
  if (total > 0 && rate > 0 && static_cast<long long>(bytes) < total) {
    long long left = std::llround((total - static_cast<double>(bytes)) / rate);
    char eta[32];
    std::snprintf(eta, sizeof eta, "  %lld:%02lld left", left / 60, left % 60);
    line += eta;
  }
  return line;
}

struct FetchPlan {
  vzh::UrlInfo info;
  uint32_t capacity = 65536;
  double maxTime = 0;           // 0: no limit
  std::string outPath;          // "" no body kept, "-" standard output
  bool keepPartial = false;
};

// Where reports go: standard output, unless the body does.
void Report(const FetchPlan& plan, const std::string& text) {
  if (plan.outPath == "-") {
    vzh::Console::Get().Message(text.substr(0, text.size() - 1));
  } else {
    vzh::Print("%s", text.c_str());
  }
}

// Ticks the library until the stream reports its close or the time is up;
// false when the time ran out.
bool RunStream(vzh::Harness& h, vzh::StreamEngine& streams, const FetchPlan& plan,
               const bool& writeFailed) {
  vzh::StreamSink& sink = streams.Sink(kStreamId);
  vzh::Console& console = vzh::Console::Get();
  bool headersShown = false, urlShown = false;
  Clock::time_point start = Clock::now(), lastShown = start;
  long long total = -1;
  auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
  while (!sink.closed && !writeFailed) {
    if (plan.maxTime > 0 && elapsed() > plan.maxTime) return false;
    long before = streams.Events();
    h.Tick(2);
    if (sink.opened && !headersShown) {
      std::string headers;
      for (const char* name : vzh::kHeaderNames) {
        std::optional<std::string> value = sink.Header(name);
        headers += std::string(name) + ": " + (value ? *value : "(absent)") + "\n";
      }
      Report(plan, headers);
      if (std::optional<std::string> length = sink.Header("Content-Length")) total = std::atoll(length->c_str());
      headersShown = true;
    }
    if (!sink.finalURL.empty() && !urlShown) {
      Report(plan, "final URL: " + sink.finalURL + "\n");
      urlShown = true;
    }
    if (Clock::now() - lastShown > std::chrono::milliseconds(200)) {
      console.Progress(ProgressLine(sink.received, total, elapsed()));
      lastShown = Clock::now();
    }
    if (streams.Events() == before) usleep(500);
  }
  if (sink.closed) console.Progress(ProgressLine(sink.received, total, elapsed()));
  console.EndProgress();
  return true;
}

// Reads the options into `plan`; returns a usage error, empty when fine.
std::string ReadPlan(const vzh::Invocation& call, FetchPlan* plan) {
  long long capacity = plan->capacity;
  if (call.Has("buffer") && !vzh::ParseNumber(call.Value("buffer"), 1, 64LL << 20, &capacity))
    return "--buffer needs a byte count from 1 to 64 MiB, not '" + call.Value("buffer") + "'";
  plan->capacity = static_cast<uint32_t>(capacity);
  if (call.Has("max-time") && !vzh::ParseSeconds(call.Value("max-time"), 1e6, &plan->maxTime))
    return "--max-time needs seconds above 0";
  double connect = 0;
  if (call.Has("connect-timeout")) {
    if (!vzh::ParseSeconds(call.Value("connect-timeout"), 1e6, &connect))
      return "--connect-timeout needs seconds above 0";
    // The library's setting counts whole seconds.
    setenv("VZ_CONNECT_TIMEOUT", std::to_string(static_cast<long>(std::ceil(connect))).c_str(), 1);
  }
  if (call.Operands().size() != 1)
    return call.Operands().empty() ? "no URL given" : "unexpected argument '" + call.Operands()[1] + "'";
  std::string fileName;
  if (!ParseUrl(call.Operands()[0], &plan->info, &fileName))
    return "'" + call.Operands()[0] + "' is not a URL (scheme://host/path)";
  plan->info.isMedia = call.Has("media") ? 1 : 0;
  if (call.Has("output") && call.Has("remote-name")) return "-o and -O exclude each other";
  plan->outPath = call.Value("output");
  if (call.Has("remote-name")) {
    if (fileName.empty()) return "the URL names no file for -O; use -o FILE";
    plan->outPath = fileName;
  }
  plan->keepPartial = call.Has("keep-partial");
  return "";
}

// The output: standard output for "-", else a file created now.
class Output {
 public:
  explicit Output(const std::string& path) : m_path(path) {}
  ~Output() { Close(); }
  bool Open() {
    if (m_path.empty()) return true;
    m_file = m_path == "-" ? vzh::Console::Get().Results() : std::fopen(m_path.c_str(), "wb");
    return m_file != nullptr;
  }
  bool Write(const unsigned char* bytes, size_t count) {
    if (m_file == nullptr || m_failed) return !m_failed;
    m_failed = std::fwrite(bytes, 1, count, m_file) != count;
    if (m_failed) m_errno = errno;
    return !m_failed;
  }
  // A failed write leaves the stream's error flag set; closing reports a
  // failed final flush. False with Why() set when any byte was lost.
  bool Close() {
    if (m_file == nullptr) return !m_failed;
    bool flushed = std::fflush(m_file) == 0 && !std::ferror(m_file);
    if (!flushed && !m_failed) m_errno = errno;
    if (m_path != "-") flushed = std::fclose(m_file) == 0 && flushed;
    m_file = nullptr;
    m_failed = m_failed || !flushed;
    return !m_failed;
  }
  void Remove() {
    Close();
    if (!m_path.empty() && m_path != "-") std::remove(m_path.c_str());
  }
  const bool& Failed() const { return m_failed; }
  std::string Why() const { return std::strerror(m_errno != 0 ? m_errno : EIO); }

 private:
  std::string m_path;
  FILE* m_file = nullptr;
  bool m_failed = false;
  int m_errno = 0;
};

int RunFetch(const vzh::Invocation& call) {
  FetchPlan plan;
  std::string error = ReadPlan(call, &plan);
  if (!error.empty()) return call.UsageError(error);
  vzh::Console::Get().SetQuiet(call.Has("quiet"));
  const std::string url = call.Operands()[0];
  Output out(plan.outPath);
  if (!out.Open()) return vzh::Fail("fetch", kWriteFailed, "cannot write " + plan.outPath, std::strerror(errno));
  auto failed = [&](int status, const std::string& why) {
    if (!plan.keepPartial) out.Remove();
    return vzh::Fail("fetch", status, "cannot fetch " + url, why);
  };

  vzh::Harness h;
  if (!vzh::StartForCommand(h, "fetch")) {
    out.Remove();
    return vzh::kNoLibrary;
  }
  vzh::StreamEngine streams(h.engine);
  vzh::StreamSink& sink = streams.Sink(kStreamId);
  sink.capacity = plan.capacity;
  sink.onData = [&out](const unsigned char* bytes, size_t count) { out.Write(bytes, count); };
  uint64_t mark = vzh::Console::Get().Mark();
  if (vzh::OpenStream(h, kStreamId, plan.info) != 1)
    return failed(kNotOpened, "the library did not open the stream (unknown scheme, refused path, "
                              "missing file or taken by the host)");
  bool inTime = RunStream(h, streams, plan, out.Failed());
  if (!inTime || out.Failed()) vzh::CancelStream(h, kStreamId);
  h.library.Stop();
  if (!out.Close()) return failed(kWriteFailed, "writing " + plan.outPath + " failed: " + out.Why());
  if (!inTime) {
    char limit[32];
    std::snprintf(limit, sizeof limit, "%g s", plan.maxTime);
    return failed(kTimedOut, std::string("not done within --max-time ") + limit + " (" +
                                 std::to_string(sink.received) + " bytes arrived)");
  }
  if (sink.success != 1) return failed(KindOfFailure(sink.status), FailureReason(sink.status, mark));
  Report(plan, "done: " + std::to_string(sink.received) + " bytes, status " + std::to_string(sink.status) + "\n");
  return vzh::kSuccess;
}

}  // namespace

VZHOST_COMMAND("fetch", "URL", "load one URL stream as an engine does, printing its headers and final URL",
               {{"output", 'o', "FILE", "write the body to FILE ('-': standard output, the reports "
                                        "then go to standard error)"},
                {"remote-name", 'O', nullptr, "write the body to the file the URL names"},
                {"keep-partial", 0, nullptr, "keep the output of a failed transfer"},
                {"max-time", 'm', "S", "give up after S seconds in all"},
                {"connect-timeout", 0, "S", "seconds one connection attempt may take (sets "
                                            "VZ_CONNECT_TIMEOUT, whole seconds)"},
                {"buffer", 0, "BYTES", "the engine's buffer size, 1 to 64 MiB (default 65536)"},
                {"media", 0, nullptr, "open it as a media stream"},
                {"quiet", 'q', nullptr, "no progress line"}},
               {{kNotOpened, "the library refused the URL (unknown scheme, missing local file)"},
                {kConnectFailed, "could not connect (refused, unreachable, name not resolved)"},
                {kTlsFailed, "TLS failed (certificate not trusted, handshake)"},
                {kHttpError, "the server answered with an HTTP error status (400 to 599)"},
                {kTimedOut, "timed out (--max-time, --connect-timeout, a stalled transfer)"},
                {kProtocolFailed, "protocol or redirect failure (bad reply, too many redirects)"},
                {kWriteFailed, "the output could not be written"}},
               RunFetch);
