#include "device/DateBreakdown.h"

namespace vz {

namespace device {

namespace {

constexpr int64_t kSecondsPerDay = 86400;
// Days from 1970-01-01 to 0001-01-01 and to 9999-12-31.
constexpr int64_t kFirstDay = -719162;
constexpr int64_t kLastDay = 2932896;

// Division rounding towards minus infinity, for a positive divisor.
int64_t FloorDiv(int64_t value, int64_t divisor) {
  int64_t quotient = value / divisor;
  return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

// The calendar date of a day count from 1970-01-01, counted in 400-year
// eras of 146097 days that start on 1 March, so the leap day ends a year.
void CivilFromDays(int64_t days, DateParts* parts) {
  int64_t shifted = days + 719468;  // days since 0000-03-01
  int64_t era = FloorDiv(shifted, 146097);
  int64_t dayOfEra = shifted - era * 146097;  // 0 to 146096
  int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;  // 0 to 399
  int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;  // 0 = March to 11 = February
  parts->day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
  parts->month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
  parts->year = static_cast<int>(yearOfEra + era * 400 + (parts->month <= 2 ? 1 : 0));
}

}  // namespace

bool BreakDownMilliseconds(int64_t milliseconds, DateParts* parts) {
  int64_t seconds = FloorDiv(milliseconds, 1000);
  int64_t days = FloorDiv(seconds, kSecondsPerDay);
  if (days < kFirstDay || days > kLastDay) return false;
  int64_t secondOfDay = seconds - days * kSecondsPerDay;
  CivilFromDays(days, parts);
  parts->hour = static_cast<int>(secondOfDay / 3600);
  parts->minute = static_cast<int>(secondOfDay / 60 % 60);
  parts->second = static_cast<int>(secondOfDay % 60);
  return true;
}

}  // namespace device

}  // namespace vz
