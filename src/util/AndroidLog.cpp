#include "util/AndroidLog.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "android/log.h"

namespace vz {

namespace {
// The text is formatted into one process-wide buffer; the lock keeps two
// threads (the audio thread logs too) from formatting into it at once.
std::mutex g_bufferLock;
char g_buffer[1024];
}  // namespace

void androidLog(const char* format, ...) {
  if (format == nullptr) return;
  std::lock_guard<std::mutex> hold(g_bufferLock);
  va_list args;
  va_start(args, format);
  std::vsnprintf(g_buffer, 1022, format, args);  // at most 1021 characters
  va_end(args);
  g_buffer[sizeof g_buffer - 1] = '\0';
  __android_log_print(ANDROID_LOG_INFO, "lumarin##", "%s", g_buffer);
}

}  // namespace vz
