#include "device/EngineTime.h"

#include <cstdio>

#include "device/DateBreakdown.h"

namespace vz {

namespace device {

namespace {

const char* const kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool BreakDown(const EI_LargeInteger* time, DateParts* parts) {
  return time != nullptr && BreakDownMilliseconds(ToMilliseconds(*time), parts);
}

}  // namespace

int64_t ToMilliseconds(const EI_LargeInteger& value) {
  uint64_t bits = (static_cast<uint64_t>(static_cast<uint32_t>(value.high)) << 32) | value.low;
  return static_cast<int64_t>(bits);
}

EI_LargeInteger FromMilliseconds(int64_t value) {
  uint64_t bits = static_cast<uint64_t>(value);
  return EI_LargeInteger{static_cast<uint32_t>(bits), static_cast<int32_t>(bits >> 32)};
}

EI_LargeInteger ShiftSeconds(const EI_LargeInteger& time, int64_t seconds) {
  int64_t value = ToMilliseconds(time);
  // Unsigned, so that times at the ends of the range wrap instead of overflowing.
  uint64_t shifted =
      static_cast<uint64_t>(value / 1000 + seconds) * 1000u + static_cast<uint64_t>(value % 1000);
  return FromMilliseconds(static_cast<int64_t>(shifted));
}

bool FormatDate(const EI_LargeInteger* time, unsigned long flags, std::string* text) {
  DateParts parts;
  if (!BreakDown(time, &parts)) return false;
  char buffer[26] = {};
  if (flags & 0x400)
    std::snprintf(buffer, sizeof buffer, "%02d %s %04d", parts.day, kMonthNames[parts.month - 1],
                  parts.year);
  else
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%04d", parts.day, parts.month, parts.year);
  *text = buffer;
  return true;
}

bool FormatTimeOfDay(const EI_LargeInteger* time, std::string* text) {
  DateParts parts;
  if (!BreakDown(time, &parts)) return false;
  char buffer[26] = {};
  std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", parts.hour, parts.minute, parts.second);
  *text = buffer;
  return true;
}

}  // namespace device

}  // namespace vz
