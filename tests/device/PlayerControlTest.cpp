// The engine's memory blocks: units of 32768 bytes against the host's limit.
// Each test runs in a process of its own (ctest), so the process-wide
// records, counter and out-of-memory notice start fresh.
#include <cstring>

#include "DeviceFixtures.h"

namespace vz {

namespace {

using vzdev::DeviceTest;

class PlayerControl : public DeviceTest {
 protected:
  void* Malloc(unsigned short units) { return SIInterface::SI_Malloc(&handle, units); }
  void Free(void* block) { SIInterface::SI_Free(&handle, block); }
  unsigned long Available() { return SIInterface::SI_GetMaxAvailablePlayerMemory(&handle); }
};

TEST_F(PlayerControl, BlocksAreCountedAgainstTheLimitAndExhaustionIsNotifiedOnce) {
  host.maxPlayerMemory = 65536;
  void* a = Malloc(1);
  void* b = Malloc(1);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  std::memset(a, 1, 32768);  // the whole unit is usable
  EXPECT_EQ(Available(), 0u);
  EXPECT_EQ(host.CountCalls("notifyOutOfMemory"), 0);

  EXPECT_EQ(Malloc(1), nullptr);
  EXPECT_EQ(host.CountCalls("notifyOutOfMemory"), 1);
  auto log = host.LogMessages();
  EXPECT_EQ(log.back(), "SI_MALLOC - Out of memory\n");

  Free(a);
  EXPECT_EQ(Available(), 32768u);
  void* c = Malloc(1);
  EXPECT_NE(c, nullptr);
  EXPECT_EQ(Malloc(1), nullptr);  // exhausted again: no second notice
  EXPECT_EQ(Malloc(3), nullptr);
  EXPECT_EQ(host.CountCalls("notifyOutOfMemory"), 1);
  Free(b);
  Free(c);
  EXPECT_EQ(Available(), 65536u);
}

TEST_F(PlayerControl, AvailableMemoryIsTheLimitLessWhatIsHandedOut) {
  host.maxPlayerMemory = 1 << 20;
  void* block = Malloc(2);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(Available(), (1u << 20) - 65536);
  // A limit lowered below the blocks in use leaves nothing rather than wrapping.
  host.maxPlayerMemory = 32768;
  EXPECT_EQ(Available(), 0u);
  Free(block);
  EXPECT_EQ(Available(), 32768u);
}

TEST_F(PlayerControl, PeakFollowsTheBytesInUse) {
  host.maxPlayerMemory = 1 << 20;
  void* a = Malloc(2);
  EXPECT_EQ(host.peakPlayerMemory, 65536u);
  void* b = Malloc(1);
  EXPECT_EQ(host.peakPlayerMemory, 98304u);
  Free(b);
  void* c = Malloc(1);  // back to the old peak: not raised again
  EXPECT_EQ(host.CountCalls("setPeakPlayerMemory"), 2);
  Free(a);
  Free(c);
}

TEST_F(PlayerControl, ZeroUnitsGiveARecordedEmptyBlock) {
  host.maxPlayerMemory = 0;
  void* empty = Malloc(0);
  EXPECT_NE(empty, nullptr);  // the system allocator's answer for 0 bytes
  EXPECT_EQ(host.CountCalls("notifyOutOfMemory"), 0);
  Free(empty);
  EXPECT_EQ(Malloc(1), nullptr);
  EXPECT_EQ(host.CountCalls("notifyOutOfMemory"), 1);
}

TEST_F(PlayerControl, FreeingAnUnknownBlockChangesNothing) {
  host.maxPlayerMemory = 65536;
  void* a = Malloc(1);
  ASSERT_NE(a, nullptr);
  int stranger = 0;
  Free(nullptr);
  Free(&stranger);
  EXPECT_EQ(Available(), 32768u);
  Free(a);
  Free(a);  // a second free finds no record
  EXPECT_EQ(Available(), 65536u);
}

TEST_F(PlayerControl, TracesAndHostlessCalls) {
  host.maxPlayerMemory = 65536;
  void* a = Malloc(1);
  Free(a);
  Available();
  SIInterface::SI_UpdateFrameInterval(&handle, 40);
  EXPECT_EQ(host.LogMessages(),
            (std::vector<std::string>{"SI_MALLOC\n", "SI_Free\r\n", "SI_GetMaxAvailablePlayerMemory\r\n",
                                      "SI_UpdateFrameInterval\r\n"}));
  EXPECT_EQ(host.Calls().back(), "updateFrameInterval(40)");

  EXPECT_EQ(SIInterface::SI_Malloc(&noHost, 1), nullptr);
  EXPECT_EQ(SIInterface::SI_GetMaxAvailablePlayerMemory(&noHost), 0u);
  SIInterface::SI_UpdateFrameInterval(&noHost, 40);
  SIInterface::SI_Free(&noHost, nullptr);
  EXPECT_EQ(SIInterface::SI_UpdateBackgroundRegion(&handle, nullptr, 0), 0);
}

TEST_F(PlayerControl, StackBaseIsOneMebibyteBelowTheCaller) {
  char here = 0;
  auto base = reinterpret_cast<uintptr_t>(SIInterface::SI_ComputeStackBase(&handle));
  auto position = reinterpret_cast<uintptr_t>(&here);
  ASSERT_LT(base, position);
  EXPECT_NEAR(static_cast<double>(position - base), 1048576.0, 4096.0);
}

}  // namespace

}  // namespace vz
