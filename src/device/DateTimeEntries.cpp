// Date and time entry points. Local time is UTC plus the fixed offset the
// host reported when the interface object was initialized; no time-zone
// database is consulted. Times are milliseconds since the POSIX epoch.
#include <sys/time.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "device/DateBreakdown.h"
#include "device/DeviceServices.h"

using namespace vz;

namespace {

const char* const monthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

int64_t ToInt64(const EI_LargeInteger& value) {
  uint64_t bits = (static_cast<uint64_t>(static_cast<uint32_t>(value.high)) << 32) | value.low;
  return static_cast<int64_t>(bits);
}

EI_LargeInteger FromInt64(int64_t value) {
  uint64_t bits = static_cast<uint64_t>(value);
  return EI_LargeInteger{static_cast<uint32_t>(bits), static_cast<int32_t>(bits >> 32)};
}

// Shifts the whole seconds of `time` by `seconds` and keeps its millisecond
// part, which therefore survives both directions unchanged.
EI_LargeInteger ShiftSeconds(const EI_LargeInteger& time, int64_t seconds) {
  int64_t value = ToInt64(time);
  // Unsigned, so that times at the ends of the range wrap instead of overflowing.
  uint64_t shifted =
      static_cast<uint64_t>(value / 1000 + seconds) * 1000u + static_cast<uint64_t>(value % 1000);
  return FromInt64(static_cast<int64_t>(shifted));
}

// Sets *to to `from` shifted by `seconds` and prints the result after
// `label` as two unsigned 32-bit halves, low half first. 0 when either
// pointer is null.
int ConvertAndPrint(const char* label, const EI_LargeInteger* from, int64_t seconds,
                    EI_LargeInteger* to) {
  if (from == nullptr || to == nullptr) return 0;
  *to = ShiftSeconds(*from, seconds);
  std::printf("%s:%lu %lu\n", label, static_cast<unsigned long>(to->low),
              static_cast<unsigned long>(static_cast<uint32_t>(to->high)));
  return 1;
}

// The time broken down without any time-zone adjustment: the engine passes
// local times that are already shifted. False for a missing time or one
// outside the years 1 to 9999.
bool BreakDown(const EI_LargeInteger* time, vz::device::DateParts* parts) {
  return time != nullptr && vz::device::BreakDownMilliseconds(ToInt64(*time), parts);
}

void HandOver(VZ_Object* handle, const char* text, EI_ReturnString* result) {
  WMClientInterface* host = SIInterface::HostOf(handle);
  if (vz::device::WantsUTF16(host)) {
    SIInterface::SI_ConvertCStringToUTF16String(
        handle, text, static_cast<unsigned int>(std::strlen(text)), result);
  } else if (result != nullptr && result->setString != nullptr) {
    result->setString(result, text);
  }
}

}  // namespace

int SIInterface::SI_GetUTCTimeStamp(VZ_Object*, EI_LargeInteger* now) {
  if (now == nullptr) return 0;
  struct timeval clock;
  gettimeofday(&clock, nullptr);
  *now = FromInt64(static_cast<int64_t>(clock.tv_sec) * 1000 + clock.tv_usec / 1000);
  return 1;
}

int SIInterface::SI_ConvertUTCToLocalTime(VZ_Object*, const EI_LargeInteger* utc,
                                          EI_LargeInteger* local) {
  return ConvertAndPrint("utc to local", utc, secDiffFromUTC, local);
}

int SIInterface::SI_ConvertLocalToUTCTime(VZ_Object*, const EI_LargeInteger* local,
                                          EI_LargeInteger* utc) {
  return ConvertAndPrint("local to utc", local, -static_cast<int64_t>(secDiffFromUTC), utc);
}

int SIInterface::SI_FormatDate(VZ_Object* handle, const EI_LargeInteger* time, unsigned long flags,
                               EI_ReturnString* result) {
  vz::device::Trace(HostOf(handle), "SI_FormatDate\r\n");
  vz::device::DateParts parts;
  if (!BreakDown(time, &parts)) return 0;
  char text[26] = {};
  if (flags & 0x400)
    std::snprintf(text, sizeof text, "%02d %s %04d", parts.day, monthNames[parts.month - 1],
                  parts.year);
  else
    std::snprintf(text, sizeof text, "%02d:%02d:%04d", parts.day, parts.month, parts.year);
  HandOver(handle, text, result);
  return 1;
}

int SIInterface::SI_FormatTimeOfDay(VZ_Object* handle, const EI_LargeInteger* time, unsigned long,
                                    EI_ReturnString* result) {
  vz::device::Trace(HostOf(handle), "SI_FormatTimeOfDay\r\n");
  vz::device::DateParts parts;
  if (!BreakDown(time, &parts)) return 0;
  char text[26] = {};
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", parts.hour, parts.minute, parts.second);
  HandOver(handle, text, result);
  return 1;
}
