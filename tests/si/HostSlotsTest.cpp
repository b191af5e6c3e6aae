// The host's operations sit in the virtual slots a separately built host uses:
// calling slot N through the raw virtual table must reach the named operation.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "harness/RecordingHost.h"

namespace vz {

namespace {

template <class Result, class... Args>
Result CallSlot(WMClientInterface* host, int slot, Args... args) {
  using Fn = Result (*)(WMClientInterface*, Args...);
  Fn* table = *reinterpret_cast<Fn**>(host);
  return table[slot](host, args...);
}

// Every slot that records a call, called with zero (null) arguments; an
// operation ignores the arguments it does not take.
TEST(HostSlots, EveryListedOperationSitsInItsSlot) {
  struct Case {
    int slot;
    const char* call;  // the recorded call; null for a reserved slot
  } cases[] = {
      {3, "getPlayerObject()"},    {4, "getFrameBuffer()"},
      {5, "getFrameBufferStride()"}, {6, "hasCapabilityBit4()"},
      {7, "hasCapabilityBit5()"},  {8, nullptr},
      {9, nullptr},                {10, nullptr},
      {11, nullptr},               {12, nullptr},
      {13, nullptr},               {14, "isPersistentStorageEnabled()"},
      {15, "getPersistentStorageLimits()"}, {16, "getSoundLibraryPath()"},
      {17, "getSoundDeviceName()"}, {18, "getURL()"},
      {19, "getInputText(0,0)"},   {20, "enableIME()"},
      {21, "disableIME()"},        {22, "invalidateIME(0)"},
      {23, "isKeyToggled(0)"},     {24, "setSoundActive(0)"},
      {25, "notifyError(0)"},      {26, "notifyErrorMessage((null))"},
      {27, "updateFrameInterval(0)"}, {28, "setSIInterface()"},
      {30, "doFsCommand()"},       {31, "classifyURL((null))"},
      {32, nullptr},               {33, "setFullScreen(0)"},
      {34, "getScreenSize()"},     {35, "getFrameBufferSize()"},
      {36, "getStringEncoding()"}, {37, "quit()"},
      {38, "getMaxPlayerMemory()"}, {39, "setPeakPlayerMemory(0)"},
      {40, "getPeakPlayerMemory()"}, {41, "notifyOutOfMemory()"},
      {42, "getLanguage()"},       {43, "getSecondsFromUTC()"},
      {44, nullptr},               {45, "notifyVIDEO((null))"},
      {46, "notifyAUDIO((null))"},
  };
  vzh::RecordingHost host;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    host.ClearRecords();
    CallSlot<void>(&host, c.slot, uintptr_t{0}, uintptr_t{0}, uintptr_t{0}, uintptr_t{0});
    std::vector<std::string> expected;
    if (c.call != nullptr) expected.push_back(c.call);
    EXPECT_EQ(host.Calls(), expected);
  }
}

TEST(HostSlots, AnswersComeBackThroughTheirSlots) {
  vzh::RecordingHost host;
  host.stringEncoding = 2;
  host.secondsFromUTC = 7200;
  host.notifyAudioAnswer = 9;
  host.maxPlayerMemory = 12345;
  CallSlot<void>(&host, 2, "trace");
  EXPECT_EQ(host.LogMessages().back(), "trace");
  EXPECT_EQ(CallSlot<int>(&host, 36), 2);
  EXPECT_EQ(CallSlot<int>(&host, 43), 7200);
  EXPECT_EQ(CallSlot<int>(&host, 46, "u"), 9);
  EXPECT_EQ(CallSlot<unsigned long>(&host, 38), 12345ul);
  CallSlot<void>(&host, 25, 4);
  EXPECT_EQ(host.Calls().back(), "notifyError(4)");
  CallSlot<void>(&host, 28, reinterpret_cast<SIInterface*>(&host));
  EXPECT_EQ(CallSlot<SIInterface*>(&host, 29), reinterpret_cast<SIInterface*>(&host));
}

}  // namespace

}  // namespace vz
