// vzhost fetch: one URL stream through SI_OpenURLStream, as an engine would
// load it, with the response headers, the final URL and a progress line.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "harness/StreamFixtures.h"
#include "vzhost/Command.h"

namespace {

using Clock = std::chrono::steady_clock;
const unsigned short kStreamId = 1;

bool ParseBufferSize(const std::string& text, uint32_t* size) {
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || value <= 0 || value > (64L << 20)) return false;
  *size = static_cast<uint32_t>(value);
  return true;
}

void PrintHeaders(const vzh::StreamSink& sink) {
  for (const char* name : vzh::kHeaderNames) {
    std::optional<std::string> value = sink.Header(name);
    std::printf("%s: %s\n", name, value ? value->c_str() : "(absent)");
  }
  std::fflush(stdout);
}

void ShowProgress(size_t bytes, Clock::time_point start) {
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  double rate = seconds > 0 ? bytes / seconds / 1024.0 : 0.0;
  std::fprintf(stderr, "\r%zu bytes, %.1f KiB/s   ", bytes, rate);
}

// Ticks the library until the stream reports its close.
void RunStream(vzh::Harness& h, vzh::StreamEngine& streams) {
  vzh::StreamSink& sink = streams.Sink(kStreamId);
  bool headersShown = false, urlShown = false;
  Clock::time_point start = Clock::now(), lastShown = start;
  while (!sink.closed) {
    long before = streams.Events();
    h.Tick(2);
    if (sink.opened && !headersShown) PrintHeaders(sink), headersShown = true;
    if (!sink.finalURL.empty() && !urlShown) {
      std::printf("final URL: %s\n", sink.finalURL.c_str());
      std::fflush(stdout);
      urlShown = true;
    }
    if (Clock::now() - lastShown > std::chrono::milliseconds(200)) {
      ShowProgress(sink.received, start);
      lastShown = Clock::now();
    }
    if (streams.Events() == before) usleep(500);
  }
  ShowProgress(sink.received, start);
  std::fprintf(stderr, "\n");
}

int RunFetch(const vzhost::Args& args) {
  vzhost::Args rest = args;
  std::string outPath, bufferText;
  uint32_t capacity = 65536;
  bool hasOut = vzhost::TakeOption(rest, "-o", &outPath);
  if (vzhost::TakeOption(rest, "--buffer", &bufferText) && !ParseBufferSize(bufferText, &capacity))
    return vzhost::UsageError("fetch", "--buffer needs a byte count from 1 to 64 MiB, not '" + bufferText + "'");
  bool media = vzhost::TakeFlag(rest, "--media");
  if (rest.size() != 1) return vzhost::UsageError("fetch", rest.empty() ? "no URL given" : "unexpected argument '" + rest[1] + "'");
  vzh::UrlInfo info;
  if (!vzh::UrlInfo::Parse(rest[0], &info)) return vzhost::UsageError("fetch", "'" + rest[0] + "' is not a URL (scheme://host/path)");
  info.isMedia = media ? 1 : 0;

  FILE* out = nullptr;
  if (hasOut && (out = std::fopen(outPath.c_str(), "wb")) == nullptr) {
    std::perror(("vzhost fetch: cannot write " + outPath).c_str());
    return 1;
  }
  vzh::Harness h;
  if (!vzhost::StartForCommand(h, "fetch")) {
    if (out) std::fclose(out);
    return 1;
  }
  vzh::StreamEngine streams(h.engine);
  vzh::StreamSink& sink = streams.Sink(kStreamId);
  sink.capacity = capacity;
  sink.onData = [out](const unsigned char* bytes, size_t count) {
    if (out != nullptr) std::fwrite(bytes, 1, count, out);
  };
  if (vzh::OpenStream(h, kStreamId, info) != 1) {
    std::fprintf(stderr, "vzhost fetch: the library did not open the stream "
                         "(unknown scheme, refused path, missing file or taken by the host)\n");
    if (out) std::fclose(out);
    return 1;
  }
  RunStream(h, streams);
  // A failed write leaves the stream's error flag set; closing reports a
  // failed final flush.
  bool written = true;
  if (out != nullptr) {
    written = !std::ferror(out);
    written = std::fclose(out) == 0 && written;
  }
  h.library.Stop();
  if (sink.success != 1) {
    std::fprintf(stderr, "vzhost fetch: the stream failed with status %d\n", sink.status);
    return 1;
  }
  if (!written) {
    std::fprintf(stderr, "vzhost fetch: writing %s failed\n", outPath.c_str());
    return 1;
  }
  std::printf("done: %zu bytes, status %d\n", sink.received, sink.status);
  return 0;
}

}  // namespace

VZHOST_COMMAND("fetch", "URL [-o FILE] [--buffer BYTES] [--media]  load one URL stream, print its headers",
               RunFetch);
