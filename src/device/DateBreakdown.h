#pragma once
// A time in milliseconds since the POSIX epoch broken down into a Gregorian
// calendar date and time of day (the calendar extended backwards, as
// gmtime and Python's datetime do). All arithmetic is 64-bit with floor
// division, so the result does not depend on the width of time_t (32 bits
// on the ARM target) and times before the epoch fall on the earlier second.
#include <cstdint>

namespace vz {

namespace device {

struct DateParts {
  int year;   // 1 to 9999
  int month;  // 1 to 12
  int day;    // 1 to 31
  int hour, minute, second;
};

// False for a time outside the years 1 to 9999, which four-digit texts
// cannot show.
bool BreakDownMilliseconds(int64_t milliseconds, DateParts* parts);

}  // namespace device

}  // namespace vz
