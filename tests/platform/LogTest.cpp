// The Android log stand-in: line form, sinks and capture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "android/log.h"
#include "util/AndroidLog.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(AndroidLog, FileSinkWritesPriorityTagAndText) {
  std::string path = ::testing::TempDir() + "vzlog_file.txt";
  std::remove(path.c_str());
  setenv("VZ_LOG", path.c_str(), 1);
  __android_log_print(ANDROID_LOG_ERROR, "morvastream", "code %d\n", 7);
  androidLog("%s %%d", "literal");  // written as it is, not formatted again
  unsetenv("VZ_LOG");
  EXPECT_EQ(ReadAll(path), "E/morvastream: code 7\nI/lumarin##: literal %d\n");
}

TEST(AndroidLog, OffSinkStillFeedsCapture) {
  setenv("VZ_LOG", "off", 1);
  std::string seen;
  vz::androidlog::SetCapture([&](int prio, const std::string& tag, const std::string& text) {
    seen = std::to_string(prio) + tag + text;
  });
  __android_log_print(ANDROID_LOG_INFO, "FONT", "x");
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
  EXPECT_EQ(text.size(), 1021u);
}

}  // namespace
