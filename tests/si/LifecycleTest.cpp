// Start-up and shut-down through the real library, as an engine drives it.
#include <gtest/gtest.h>

#include "harness/Library.h"

namespace {

TEST(Lifecycle, InitializeRegistersWithHostAndReadsTimeOffset) {
  vzh::Harness h;
  h.host.secondsFromUTC = -3600;
  ASSERT_TRUE(h.Start()) << h.library.Error();
  EXPECT_NE(h.host.getSIInterface(), nullptr);
  EXPECT_EQ(h.host.CountCalls("getSecondsFromUTC"), 1);
  EXPECT_EQ(h.host.CountCalls("setSIInterface"), 1);
  h.Tick(5);
  h.library.Reset();
  h.library.Stop();
}

TEST(Lifecycle, NullHostCreatesNothingAndForwardingIsSafe) {
  vzh::Library lib;
  ASSERT_TRUE(lib.Load()) << lib.Error();
  lib.Object()->initialize(nullptr);
  GenTimer timer;
  lib.Object()->registerWithTimer(&timer);
  timer.doTick(0);
  lib.Object()->unRegisterWithTimer(&timer);
  lib.Object()->reset();
  lib.Stop();
}

TEST(Lifecycle, ForwardingBeforeInitializeDoesNothing) {
  vzh::Library lib;
  ASSERT_TRUE(lib.Load()) << lib.Error();
  GenTimer timer;
  lib.Object()->registerWithTimer(&timer);
  EXPECT_EQ(timer.head, nullptr);
  lib.Object()->reset();
  EXPECT_EQ(lib.Object()->deleteAllSharedObjects(), 0);
  lib.Stop();
}

}  // namespace
