// `vzhost device` and `vzhost time` through the built library.
#include <gtest/gtest.h>

#include "harness/ProcessRun.h"

namespace vz {

namespace {

vzh::ProcessRun RunVzhost(std::vector<std::string> args) {
  args.insert(args.begin(), VZ_VZHOST);
  return vzh::RunProgram(args);
}

TEST(VzhostDevice, PrintsEveryDeviceAnswer) {
  for (const char* flag : {"", "--utf16"}) {
    std::vector<std::string> args = {"device"};
    if (*flag != '\0') args.push_back(flag);
    vzh::ProcessRun run = RunVzhost(args);
    SCOPED_TRACE(run.output);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(vzh::InOrder(
        run.output,
        {"capabilities: 0x1CF", "screen: 480 x 320, third 0 (1)", "language: en (1)", "platform: ",
         "device: nodename:", "device id: Desktop Stand Alone Player (-1)", "network info 3: 0 (-1)",
         "network info 9: 9 (1)",
         "network info string 2: Mobile Network Name is \"Cingular Wireless\" (1)",
         "network info string 4:  (-1)",
         "caller info: 0 name \"Lumarin\" number \"123-456-7890\"",
         "caller info: -1 name \"\" number \"\"", "caller info: 0 name \"Lumarin\"",
         "battery: 10", "volume: 100", "power source: 1"}));
  }
}

TEST(VzhostTime, PrintsTheStampBothConversionsAndBothTexts) {
  vzh::ProcessRun run = RunVzhost({"time", "3723000", "--offset", "-3600"});
  SCOPED_TRACE(run.output);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(vzh::InOrder(run.output, {"utc stamp: ", "time: 3723000 ms, offset -3600 s",
                                        "utc to local:123000 0", "local to utc:7323000 0",
                                        "date: 01:01:1970", "date (0x400): 01 Jan 1970",
                                        "time of day: 01:02:03"}));
}

TEST(VzhostDevice, BadArgumentsAreRefused) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"device", "extra"}, {"time", "soon"}, {"time", "1", "2"},
        {"time", "--offset", "east"}}) {
    vzh::ProcessRun run = RunVzhost(args);
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find("vzhost " + args[0] + ":"), std::string::npos) << run.output;
  }
}

}  // namespace

}  // namespace vz
