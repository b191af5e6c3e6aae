// UTC and local time by the host's fixed offset, and the date and time texts.
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "DeviceFixtures.h"
#include "harness/Library.h"
#include "harness/ProcessRun.h"

namespace vz {

namespace {

using vzdev::CapturedString;
using vzdev::DeviceTest;
using vzdev::Widened;

EI_LargeInteger Large(int64_t value) {
  uint64_t bits = static_cast<uint64_t>(value);
  return EI_LargeInteger{static_cast<uint32_t>(bits), static_cast<int32_t>(bits >> 32)};
}
int64_t Value(const EI_LargeInteger& v) {
  return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(v.high)) << 32) | v.low);
}

class DateTime : public DeviceTest {
 protected:
  void TearDown() override { SIInterface::secDiffFromUTC = 0; }
};

TEST_F(DateTime, ConversionsShiftWholeSecondsByTheOffset) {
  struct Case {
    int offset;
    int64_t utc, local;
  } cases[] = {
      {3600, 0, 3600000},
      {3600, 1234, 3601234},
      {-18000, 18001000, 1000},
      {-18000, 0, -18000000},
      {19800, -1500, 19798500},               // the remainder keeps its sign
      {0, 5000000000000LL, 5000000000000LL},  // beyond 32 bits: both words carry
      {-3600, 5000000000123LL, 4999996400123LL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.offset) + " " + std::to_string(c.utc));
    SIInterface::secDiffFromUTC = c.offset;
    EI_LargeInteger utc = Large(c.utc), local{}, back{};
    testing::internal::CaptureStdout();
    EXPECT_EQ(SIInterface::SI_ConvertUTCToLocalTime(&handle, &utc, &local), 1);
    EXPECT_EQ(SIInterface::SI_ConvertLocalToUTCTime(&handle, &local, &back), 1);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(Value(local), c.local);
    EXPECT_EQ(Value(back), c.utc);
    char expected[96];
    std::snprintf(expected, sizeof expected, "utc to local:%lu %lu\nlocal to utc:%lu %lu\n",
                  static_cast<unsigned long>(local.low),
                  static_cast<unsigned long>(static_cast<uint32_t>(local.high)),
                  static_cast<unsigned long>(back.low),
                  static_cast<unsigned long>(static_cast<uint32_t>(back.high)));
    EXPECT_EQ(printed, expected);
  }
  EXPECT_TRUE(host.Calls().empty());  // the host is not consulted
  EI_LargeInteger any{};
  EXPECT_EQ(SIInterface::SI_ConvertUTCToLocalTime(&handle, nullptr, &any), 0);
  EXPECT_EQ(SIInterface::SI_ConvertLocalToUTCTime(&handle, &any, nullptr), 0);
}

TEST_F(DateTime, DateAndTimeTexts) {
  struct Case {
    int64_t time;
    unsigned long flags;
    const char* date;
    const char* timeOfDay;
  } cases[] = {
      {86400000, 0, "02:01:1970", "00:00:00"},
      {86400000, 0x400, "02 Jan 1970", "00:00:00"},
      {3723000, 0, "01:01:1970", "01:02:03"},
      {3723999, 0x401, "01 Jan 1970", "01:02:03"},  // milliseconds are dropped
      {1700000000000LL, 0x400, "14 Nov 2023", "22:13:20"},
      {951782400000LL, 0, "29:02:2000", "00:00:00"},
      {-1000, 0x400, "31 Dec 1969", "23:59:59"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    EI_LargeInteger time = Large(c.time);
    CapturedString date, timeOfDay;
    EXPECT_EQ(SIInterface::SI_FormatDate(&handle, &time, c.flags, date.Out()), 1);
    EXPECT_EQ(SIInterface::SI_FormatTimeOfDay(&handle, &time, c.flags, timeOfDay.Out()), 1);
    EXPECT_EQ(date.text8, c.date);
    EXPECT_EQ(timeOfDay.text8, c.timeOfDay);
    EXPECT_EQ(date.calls16 + timeOfDay.calls16, 0);
  }
  EXPECT_EQ(host.LogMessages()[0], "SI_FormatDate\r\n");
  EXPECT_EQ(host.LogMessages()[1], "SI_FormatTimeOfDay\r\n");
  EXPECT_EQ(SIInterface::SI_FormatDate(&handle, nullptr, 0, nullptr), 0);
}

// Python's datetime against the library over the whole range of years 1 to
// 9999: both ends, both sides of the epoch and of 2038-01-19 03:14:07 (the
// end of a 32-bit time_t), leap days, and values spread over the range.
// Times outside it make both entries fail and leave the result alone.
TEST_F(DateTime, TextsAgreeWithPythonsCalendarFromYearOneTo9999) {
  if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/python3";
  const int64_t first = -62135596800000LL, last = 253402300799999LL;  // 0001-01-01, 9999-12-31
  std::vector<int64_t> values = {0,
                                 -1,
                                 -999,
                                 -1000,
                                 -1001,
                                 -86400000,
                                 -86400001,
                                 2147483647000LL,
                                 2147483647999LL,
                                 2147483648000LL,
                                 -2147483648000LL,
                                 -2147483649000LL,
                                 4102444800000LL,
                                 4294967296000LL,
                                 951782400000LL,
                                 951868800000LL,     // 2000-02-29, 03-01
                                 -2203891200000LL,   // 1900-03-01
                                 4107542400000LL,    // 2100-03-01
                                 -11670912000000LL,  // 1600-02-29
                                 first,
                                 first + 1,
                                 last,
                                 last - 999,
                                 first - 1,
                                 last + 1,
                                 INT64_MIN,
                                 INT64_MAX,
                                 -(int64_t{1} << 53),
                                 int64_t{1} << 53};
  uint64_t seed = 0x9E3779B97F4A7C15ULL;
  for (int i = 0; i < 200; ++i) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    values.push_back(first + static_cast<int64_t>((seed >> 11) % uint64_t(last - first + 1)));
  }
  std::vector<std::string> command = {"/usr/bin/python3", VZ_TEST_SOURCE_DIR "/device/date_reference.py"};
  for (int64_t v : values) command.push_back(std::to_string(v));
  vzh::ProcessRun reference = vzh::RunHostProgram(command, false);
  ASSERT_EQ(reference.status, 0);
  std::map<int64_t, std::vector<std::string>> expected;
  std::istringstream lines(reference.output);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
    expected[std::stoll(fields[0])] = std::vector<std::string>(fields.begin() + 1, fields.end());
  }
  ASSERT_EQ(expected.size(), values.size());
  for (int64_t v : values) {
    SCOPED_TRACE(v);
    const std::vector<std::string>& want = expected[v];
    EI_LargeInteger time = Large(v);
    CapturedString named, numbered, timeOfDay;
    int results = SIInterface::SI_FormatDate(&handle, &time, 0x400, named.Out()) +
                  SIInterface::SI_FormatDate(&handle, &time, 0, numbered.Out()) +
                  SIInterface::SI_FormatTimeOfDay(&handle, &time, 0, timeOfDay.Out());
    if (want[0] == "out") {
      EXPECT_EQ(results, 0);
      EXPECT_EQ(named.calls8 + numbered.calls8 + timeOfDay.calls8, 0);
      continue;
    }
    ASSERT_EQ(want.size(), 3u);
    EXPECT_EQ(results, 3);
    EXPECT_EQ(named.text8, want[0]);
    EXPECT_EQ(numbered.text8, want[1]);
    EXPECT_EQ(timeOfDay.text8, want[2]);
  }
}

TEST_F(DateTime, TextsGoToTheEngineAsUTF16WhenTheHostAsks) {
  host.stringEncoding = 2;
  EI_LargeInteger time = Large(86400000);
  CapturedString date, timeOfDay;
  EXPECT_EQ(SIInterface::SI_FormatDate(&handle, &time, 0x400, date.Out()), 1);
  EXPECT_EQ(SIInterface::SI_FormatTimeOfDay(&handle, &time, 0, timeOfDay.Out()), 1);
  EXPECT_EQ(date.text16, Widened("02 Jan 1970"));
  EXPECT_EQ(timeOfDay.text16, Widened("00:00:00"));
  EXPECT_EQ(date.calls8 + timeOfDay.calls8, 0);

  // Without a host there is no encoding to ask: 8-bit text, no trace.
  CapturedString plain;
  EXPECT_EQ(SIInterface::SI_FormatDate(&noHost, &time, 0, plain.Out()), 1);
  EXPECT_EQ(plain.text8, "02:01:1970");
}

TEST_F(DateTime, TimeStampIsTheWallClockInMilliseconds) {
  auto now = [] {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return static_cast<int64_t>(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
  };
  int64_t before = now();
  EI_LargeInteger stamp{};
  EXPECT_EQ(SIInterface::SI_GetUTCTimeStamp(&handle, &stamp), 1);
  int64_t after = now();
  EXPECT_LE(before, Value(stamp));
  EXPECT_LE(Value(stamp), after);
  EXPECT_EQ(SIInterface::SI_GetUTCTimeStamp(&handle, nullptr), 0);
}

// Through the built library: the offset comes from the host at initialize.
TEST(DateTimeLibrary, OffsetIsTheOneTheHostReportedAtStart) {
  vzh::Harness h;
  h.host.secondsFromUTC = -18000;
  ASSERT_TRUE(h.Start()) << h.library.Error();
  const SI_DeviceControlFncs& device = h.library.T().initDeviceControlFncsTable;
  EI_LargeInteger local = Large(1000), utc{};
  testing::internal::CaptureStdout();
  EXPECT_EQ(device.SI_ConvertLocalToUTCTime(h.Handle(), &local, &utc), 1);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(Value(utc), 18001000);

  h.host.stringEncoding = 2;
  CapturedString date;
  EI_LargeInteger time = Large(86400000);
  EXPECT_EQ(device.SI_FormatDate(h.Handle(), &time, 0, date.Out()), 1);
  EXPECT_EQ(date.text16, Widened("02:01:1970"));
  h.library.Stop();
}

}  // namespace

}  // namespace vz
