#pragma once
// Stand-in for the Android logging call. Lines go to the sink chosen by the
// setting VZ_LOG: "stderr" (default), "off", or a file path (appended; one
// that cannot be opened is reported once and its lines go to standard
// error). Lines below the priority VZ_LOG_LEVEL names are not written.
// Each line reads "MS TID P/TAG: text": the monotonic clock in
// milliseconds, the kernel's thread id, and the priority as one letter
// (V D I W E F).

#ifdef __cplusplus
extern "C" {
#endif

enum {
  ANDROID_LOG_UNKNOWN = 0,
  ANDROID_LOG_DEFAULT,
  ANDROID_LOG_VERBOSE,
  ANDROID_LOG_DEBUG,
  ANDROID_LOG_INFO,
  ANDROID_LOG_WARN,
  ANDROID_LOG_ERROR,
  ANDROID_LOG_FATAL,
  ANDROID_LOG_SILENT,
};

int __android_log_print(int prio, const char* tag, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));

#ifdef __cplusplus
}

#include <functional>
#include <string>

namespace vz {
namespace androidlog {
// Test hook: while set, every line is also handed to `capture` (priority, tag,
// text). Pass an empty function to stop capturing.
void SetCapture(std::function<void(int, const std::string&, const std::string&)> capture);
}  // namespace androidlog
}  // namespace vz
#endif
