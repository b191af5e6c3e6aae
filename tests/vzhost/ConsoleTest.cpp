// vzhost's console in this process: the library's log lines reach it through
// the relay, and a failure message finds the newest one that fits.
#include <gtest/gtest.h>

#include <cstdlib>

#include "android/log.h"
#include "vzhost/Console.h"

namespace vz {

namespace {

TEST(VzhostConsole, TheNewestFittingLogLineSinceTheMarkIsFound) {
  unsetenv("VZ_LOG");
  vzh::Console& console = vzh::Console::Get();
  console.Start();
  ASSERT_TRUE(console.SeesLog());
  __android_log_print(ANDROID_LOG_ERROR, "morvastream", "stream 1: before the mark");
  uint64_t mark = console.Mark();
  __android_log_print(ANDROID_LOG_ERROR, "morvastream", "stream 1: %s", "Couldn't connect");
  __android_log_print(ANDROID_LOG_INFO, "morvastream", "stream 1: an information line");
  __android_log_print(ANDROID_LOG_ERROR, "morvastream", "stream 2: another stream's");
  auto streamOne = [](const vzh::LogLine& l) {
    return l.priority == 'E' && l.text.compare(0, 10, "stream 1: ") == 0;
  };
  vzh::LogLine found;
  ASSERT_TRUE(console.NewestLog(mark, streamOne, &found));
  EXPECT_EQ(found.tag, "morvastream");
  EXPECT_EQ(found.text, "stream 1: Couldn't connect");
  __android_log_print(ANDROID_LOG_ERROR, "morvastream", "stream 1: newer");
  ASSERT_TRUE(console.NewestLog(mark, streamOne, &found));
  EXPECT_EQ(found.text, "stream 1: newer");
  EXPECT_FALSE(console.NewestLog(console.Mark(), streamOne, &found));
  console.Stop();
  EXPECT_EQ(std::getenv("VZ_LOG"), nullptr);  // given back as it was
}

TEST(VzhostConsole, ALogFileTheUserChoseIsLeftAlone) {
  setenv("VZ_LOG", "off", 1);
  vzh::Console& console = vzh::Console::Get();
  console.Start();
  EXPECT_FALSE(console.SeesLog());
  EXPECT_STREQ(std::getenv("VZ_LOG"), "off");
  console.Stop();
  unsetenv("VZ_LOG");
}

}  // namespace

}  // namespace vz
