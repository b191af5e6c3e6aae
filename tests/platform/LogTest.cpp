// The Android log stand-in: line form, level, sinks and capture.
#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "android/log.h"
#include "util/AndroidLog.h"

namespace vz {

namespace {

// A file that cannot be opened gives an empty string, so Lines then returns no lines and the count
// check in the test fails with a readable message.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each line of a file: "MS TID P/TAG: TEXT".
struct Line {
  // The -1 stays when a line does not begin with a number.
  long long ms = -1;
  long thread = -1;
  std::string rest;  // "P/TAG: TEXT"
};

std::vector<Line> Lines(const std::string& path) {
  std::vector<Line> lines;
  std::istringstream in(ReadAll(path));
  for (std::string text; std::getline(in, text);) {
    Line line;
    int used = 0;
    // %n stores how many characters were read but does not count towards the result, so 2 means
    // that both numbers were found. For "12 34 E/FONT: x" used is 6 and rest is "E/FONT: x". A
    // line of another form is still added, with an empty rest, so that it shows in the line count.
    if (std::sscanf(text.c_str(), "%lld %ld %n", &line.ms, &line.thread, &used) == 2)
      line.rest = text.substr(static_cast<size_t>(used));
    lines.push_back(line);
  }
  return lines;
}

class AndroidLogFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // A file left by an earlier test of this process would add its lines to those of the next one.
    std::remove(path.c_str());
    setenv("VZ_LOG", path.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("VZ_LOG");
    unsetenv("VZ_LOG_LEVEL");
    std::remove(path.c_str());
  }
  // One file per test process: ctest runs the tests of this suite side by side.
  const std::string path =
      ::testing::TempDir() + "vzlog_file_" + std::to_string(getpid()) + ".txt";
};

// The line feed at the end of the first text must not make an empty line, or there would be four
// lines and not three.
TEST_F(AndroidLogFile, LinesCarryTimeThreadPriorityTagAndText) {
  __android_log_print(ANDROID_LOG_ERROR, "morvastream", "code %d\n", 7);
  androidLog("%s %%d", "literal");  // written as it is, not formatted again
  long worker = 0;
  // Joined before the file is read, so the worker's line is complete and comes third, and worker
  // can be read without a lock.
  std::thread([&] {
    worker = static_cast<long>(syscall(SYS_gettid));
    __android_log_print(ANDROID_LOG_WARN, "FONT", "from a thread");
  }).join();
  std::vector<Line> lines = Lines(path);
  ASSERT_EQ(lines.size(), 3u) << ReadAll(path);
  EXPECT_EQ(lines[0].rest, "E/morvastream: code 7");
  EXPECT_EQ(lines[1].rest, "I/lumarin##: literal %d");
  EXPECT_EQ(lines[2].rest, "W/FONT: from a thread");
  EXPECT_EQ(lines[0].thread, static_cast<long>(syscall(SYS_gettid)));
  EXPECT_EQ(lines[2].thread, worker);
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // The clock is read after the last write and is the same monotonic one, so it is an upper bound
  // for the stamps. 12 s and 345678901 ns give 12345 ms.
  long long nowMs = static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
  EXPECT_LE(lines[0].ms, lines[2].ms);
  EXPECT_LE(lines[2].ms, nowMs);
  EXPECT_GT(lines[0].ms, nowMs - 10000);
}

// The level is changed between prints and each change must take effect at once. The text is the
// priority's own number, so "W/t: 5" checks the letter and the number together.
TEST_F(AndroidLogFile, LevelLeavesOutLowerPriorities) {
  setenv("VZ_LOG_LEVEL", "W", 1);
  for (int prio : {ANDROID_LOG_VERBOSE, ANDROID_LOG_DEBUG, ANDROID_LOG_INFO, ANDROID_LOG_WARN,
                   ANDROID_LOG_ERROR, ANDROID_LOG_FATAL})
    __android_log_print(prio, "t", "%d", prio);
  setenv("VZ_LOG_LEVEL", "e", 1);  // either case
  __android_log_print(ANDROID_LOG_WARN, "t", "left out");
  setenv("VZ_LOG_LEVEL", "loud", 1);  // not a level: everything
  __android_log_print(ANDROID_LOG_VERBOSE, "t", "kept");
  std::vector<std::string> written;
  for (const Line& line : Lines(path)) written.push_back(line.rest);
  EXPECT_EQ(written, (std::vector<std::string>{"W/t: 5", "E/t: 6", "F/t: 7", "V/t: kept"}));
}

// With the file sink off, the capture still gets the priority, tag and text as separate arguments;
// 4 is ANDROID_LOG_INFO.
TEST(AndroidLog, OffSinkStillFeedsCapture) {
  setenv("VZ_LOG", "off", 1);
  std::string seen;
  vz::androidlog::SetCapture([&](int prio, const std::string& tag, const std::string& text) {
    seen = std::to_string(prio) + tag + text;
  });
  __android_log_print(ANDROID_LOG_INFO, "FONT", "x");
  // The lambda holds a reference to the local seen, so it has to be taken out before the test
  // returns.
  vz::androidlog::SetCapture(nullptr);
  unsetenv("VZ_LOG");
  EXPECT_EQ(seen, "4FONTx");
}

TEST(AndroidLog, LongLinesAreCut) {
  std::string text;
  vz::androidlog::SetCapture([&](int, const std::string&, const std::string& t) { text = t; });
  setenv("VZ_LOG", "off", 1);
  androidLog("%s", std::string(5000, 'y').c_str());
  unsetenv("VZ_LOG");
  vz::androidlog::SetCapture(nullptr);
  // Of the 5000 characters the capture sees the first 1021, so the cut is made before the text is
  // handed on.
  EXPECT_EQ(text.size(), 1021u);
}

}  // namespace

}  // namespace vz
