// Start-up and shut-down through the real library, as an engine drives it.
#include <gtest/gtest.h>

#include <vector>

#include "harness/Library.h"
#include "image/ImageDecoder.h"
#include "socket/SocketHandler.h"
#include "net/StreamObject.h"
#include "si/SIInterface.h"
#include "sound/SoundObject.h"
#include "storage/PersistentStorageHandler.h"

namespace vz {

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

TEST(Lifecycle, TickOrderAfterRegistration) {
  vzh::Harness h;
  ASSERT_TRUE(h.Start()) << h.library.Error();
  SIInterface* si = h.host.getSIInterface();
  ASSERT_NE(si, nullptr);
  std::vector<GenTimerListener*> expected = {si->m_storageHandler, si->m_soundObject,
                                             si->m_imageDecoder, si->m_socketHandler,
                                             si->m_streamObject};
  std::vector<GenTimerListener*> chain;
  for (GenTimerListener* l = h.library.Timer().head; l != nullptr; l = l->next) chain.push_back(l);
  EXPECT_EQ(chain, expected);
  for (GenTimerListener* l : expected) EXPECT_NE(l, nullptr);
  h.library.Object()->unRegisterWithTimer(&h.library.Timer());
  EXPECT_EQ(h.library.Timer().head, nullptr);
  h.library.Object()->registerWithTimer(&h.library.Timer());  // Stop unregisters again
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

namespace {

// The interface object on its own, as the library object drives it.
TEST(InterfaceObject, ReleaseTwiceAndDestructorFreeEachSubsystemOnce) {
  vzh::RecordingHost host;
  auto* si = new SIInterface();
  si->initialize(&host);
  si->initSoundObject(0, 0);
  EXPECT_NE(si->m_streamObject, nullptr);
  si->release();
  EXPECT_EQ(si->m_streamObject, nullptr);
  EXPECT_EQ(si->m_socketHandler, nullptr);
  EXPECT_EQ(si->m_imageDecoder, nullptr);
  si->release();  // finds nothing left
  delete si;      // releases once more; the sanitizers catch a second free
}

TEST(InterfaceObject, NullHostLeavesEveryFieldNull) {
  SIInterface si;
  si.initialize(nullptr);
  EXPECT_EQ(si.m_host, nullptr);
  EXPECT_EQ(si.m_socketHandler, nullptr);
  EXPECT_EQ(si.m_streamObject, nullptr);
  EXPECT_EQ(si.m_imageDecoder, nullptr);
  EXPECT_EQ(si.m_storageHandler, nullptr);
}

TEST(InterfaceObject, OnlyRegisteringCreatesTheStorageHandler) {
  vzh::RecordingHost host;
  SIInterface si;
  si.initialize(&host);
  GenTimer timer;
  si.unRegisterWithTimer(&timer);
  EXPECT_EQ(si.m_storageHandler, nullptr);
  si.registerWithTimer(&timer);
  EXPECT_NE(si.m_storageHandler, nullptr);
  si.unRegisterWithTimer(&timer);
  EXPECT_EQ(timer.head, nullptr);
}

}  // namespace

}  // namespace vz
