#include "android/log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "util/Settings.h"

namespace {

std::mutex g_logLock;  // guards g_capture and serialises whole lines
std::function<void(int, const std::string&, const std::string&)> g_capture;

char PriorityLetter(int prio) {
  static const char kLetters[] = "??VDIWEFS";
  return (prio >= 0 && prio <= ANDROID_LOG_SILENT) ? kLetters[prio] : '?';
}

void WriteLine(int prio, const char* tag, const std::string& text) {
  std::string sink = vz::settings::Get("VZ_LOG");
  if (sink == "off") return;
  std::string body = text;
  while (!body.empty() && (body.back() == '\n' || body.back() == '\r')) body.pop_back();
  if (sink == "stderr" || sink.empty()) {
    std::fprintf(stderr, "%c/%s: %s\n", PriorityLetter(prio), tag, body.c_str());
    return;
  }
  if (FILE* f = std::fopen(sink.c_str(), "a")) {
    std::fprintf(f, "%c/%s: %s\n", PriorityLetter(prio), tag, body.c_str());
    std::fclose(f);
  }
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
