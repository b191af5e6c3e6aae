#include "android/log.h"

#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "android/StandInSettings.h"

namespace {

// The file is opened for each line, so a log moved away or removed is made
// anew. A path that cannot be opened is reported once, and its lines go to
// standard error.
class FileSink {
 public:
  // The file for `path` opened for appending, or null.
  FILE* Open(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "a");
    if (file == nullptr && path != m_reported) {
      std::fprintf(stderr, "android log: cannot open VZ_LOG file %s: %s; logging to standard error\n",
                   path.c_str(), std::strerror(errno));
      m_reported = path;
    }
    return file;
  }

 private:
  std::string m_reported;  // the last path reported as unopenable
};

std::mutex g_logLock;  // guards g_capture and g_fileSink, and serialises whole lines
std::function<void(int, const std::string&, const std::string&)> g_capture;
FileSink g_fileSink;

char PriorityLetter(int prio) {
  static const char kLetters[] = "??VDIWEFS";
  return (prio >= 0 && prio <= ANDROID_LOG_SILENT) ? kLetters[prio] : '?';
}

// VZ_LOG_LEVEL's letter as the lowest priority written; verbose when the
// setting is not one of the letters.
int LowestPriority() {
  std::string level = vz::standin::Setting("VZ_LOG_LEVEL");
  static const char kOrder[] = "VDIWEF";
  const char* at = level.size() == 1 ? std::strchr(kOrder, level[0] & ~0x20) : nullptr;
  return at != nullptr && *at != '\0' ? ANDROID_LOG_VERBOSE + static_cast<int>(at - kOrder)
                                      : ANDROID_LOG_VERBOSE;
}

// Milliseconds of the monotonic clock, so lines of several processes sort.
int64_t MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// One line: "MS TID P/TAG: TEXT", as logcat shows the time, the thread and
// the priority in front of the tag.
void WriteLine(int prio, const char* tag, const std::string& text) {
  std::string sink = vz::standin::Setting("VZ_LOG");
  if (sink == "off" || prio < LowestPriority()) return;
  std::string body = text;
  while (!body.empty() && (body.back() == '\n' || body.back() == '\r')) body.pop_back();
  FILE* file = sink != "stderr" && !sink.empty() ? g_fileSink.Open(sink) : nullptr;
  std::fprintf(file != nullptr ? file : stderr, "%lld %ld %c/%s: %s\n",
               static_cast<long long>(MonotonicMs()), static_cast<long>(syscall(SYS_gettid)),
               PriorityLetter(prio), tag, body.c_str());
  if (file != nullptr) std::fclose(file);
}

}  // namespace

extern "C" int __android_log_print(int prio, const char* tag, const char* fmt, ...) {
  if (fmt == nullptr) return 0;
  if (tag == nullptr) tag = "";
  va_list args;
  va_start(args, fmt);
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  std::string text;
  if (n > 0) {
    std::vector<char> buf(static_cast<size_t>(n) + 1);
    std::vsnprintf(buf.data(), buf.size(), fmt, args);
    text.assign(buf.data(), static_cast<size_t>(n));
  }
  va_end(args);

  std::lock_guard<std::mutex> hold(g_logLock);
  if (g_capture) g_capture(prio, tag, text);
  WriteLine(prio, tag, text);
  return n < 0 ? 0 : n;
}

namespace vz {
namespace androidlog {
void SetCapture(std::function<void(int, const std::string&, const std::string&)> capture) {
  std::lock_guard<std::mutex> hold(g_logLock);
  g_capture = std::move(capture);
}
}  // namespace androidlog
}  // namespace vz
