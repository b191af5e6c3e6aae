#pragma once
// The engine's times: milliseconds since the POSIX epoch in a 64-bit pair of
// halves, and the date and time-of-day texts the engine shows.
#include <cstdint>
#include <string>

#include "vorazaduz/Types.h"

namespace vz {

namespace device {

int64_t ToMilliseconds(const EI_LargeInteger& value);
EI_LargeInteger FromMilliseconds(int64_t value);
// Shifts the whole seconds of `time` by `seconds` and keeps its millisecond
// part, which therefore survives both directions unchanged.
EI_LargeInteger ShiftSeconds(const EI_LargeInteger& time, int64_t seconds);

// The texts take the time as it is, without any time-zone adjustment: the
// engine passes local times that are already shifted. False for a missing
// time or one outside the years 1 to 9999.
// "DD Mon YYYY" when `flags` has bit 0x400, else "DD:MM:YYYY".
bool FormatDate(const EI_LargeInteger* time, unsigned long flags, std::string* text);
// "HH:MM:SS".
bool FormatTimeOfDay(const EI_LargeInteger* time, std::string* text);

}  // namespace device

}  // namespace vz
