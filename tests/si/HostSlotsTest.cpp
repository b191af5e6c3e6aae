// The host's operations sit in the virtual slots a separately built host uses:
// calling slot N through the raw virtual table must reach the named operation.
#include <gtest/gtest.h>

#include "harness/RecordingHost.h"

namespace {

template <class Result, class... Args>
Result CallSlot(WMClientInterface* host, int slot, Args... args) {
  using Fn = Result (*)(WMClientInterface*, Args...);
  Fn* table = *reinterpret_cast<Fn**>(host);
  return table[slot](host, args...);
}

TEST(HostSlots, OperationsSitInTheirSlots) {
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
  CallSlot<void>(&host, 24, 1);
  EXPECT_EQ(host.Calls().back(), "setSoundActive(1)");
  CallSlot<void>(&host, 22, static_cast<short>(3));
  EXPECT_EQ(host.Calls().back(), "invalidateIME(3)");
}

}  // namespace
