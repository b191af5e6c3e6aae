// The storage handler inside the interface object: made on demand, ticked
// first, its store dropped by cleanup, its queue flushed at release.
#include <memory>
#include <string>
#include <utility>

#include "StoreFixture.h"
#include "harness/RecordingHost.h"
#include "si/SIInterface.h"
#include "storage/PersistentStorage.h"
#include "storage/PersistentStorageHandler.h"
#include "storage/PersistentStorageRequest.h"

namespace vz {

namespace {

class HandlerTest : public storetest::DataDirTest {
 protected:
  vzh::RecordingHost host;
};

TEST_F(HandlerTest, MadeByRegistrationNotByUnregistration) {
  SIInterface si;
  GenTimer timer;
  si.unRegisterWithTimer(&timer);
  EXPECT_EQ(si.m_storageHandler, nullptr);
  si.registerWithTimer(&timer);
  ASSERT_NE(si.m_storageHandler, nullptr);
  EXPECT_EQ(timer.head, si.m_storageHandler);
  si.registerWithTimer(&timer);  // registering again moves, never duplicates
  EXPECT_EQ(timer.head->next, nullptr);
  si.unRegisterWithTimer(&timer);
  EXPECT_EQ(timer.head, nullptr);
  si.release();
  EXPECT_EQ(si.m_storageHandler, nullptr);
  si.release();  // twice is harmless
}

TEST_F(HandlerTest, CleanupDropsTheStoreAndQueuedRequestsUseTheNextOne) {
  PersistentStorageHandler handler(&host);
  PersistentStorage* first = handler.GetPersistentStorage();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(handler.GetPersistentStorage(), first);
  EXPECT_EQ(host.CountCalls("getPersistentStorageLimits"), 1);

  auto request =
      std::make_unique<PersistentStorageRequest>(PersistentStorageRequest::kSetData, 1, "ns", "obj");
  request->SetWriteDataBuffer(reinterpret_cast<const unsigned char*>("abc"), 3);
  request->SetCheckQuota(false);
  ASSERT_TRUE(handler.AddPersistentStorageRequest(std::move(request)));
  handler.cleanup();  // the queued request's store is gone
  EXPECT_EQ(handler.CurrentStore(), nullptr);
  handler.TimerTick(0);
  EXPECT_EQ(host.CountCalls("getPersistentStorageLimits"), 2);  // a new store, new limits
  EXPECT_EQ(storetest::ReadAll(At("ns/obj")), "abc");
}

TEST_F(HandlerTest, WithoutHostThereIsNoStore) {
  PersistentStorageHandler handler(nullptr);
  EXPECT_EQ(handler.GetPersistentStorage(), nullptr);
  EXPECT_EQ(handler.DeleteAllSharedObjects(), 0);
  handler.TimerTick(0);
  handler.CancelPersistentStorageRequest(1);
  handler.reset();
}

TEST_F(HandlerTest, DestructionDropsRequestsLeftInTheQueue) {
  // Checked by the sanitizer build: nothing leaks, nothing is reported.
  auto* handler = new PersistentStorageHandler(&host);
  handler->GetPersistentStorage();  // a store exists while the request waits
  auto request =
      std::make_unique<PersistentStorageRequest>(PersistentStorageRequest::kGetSize, 1, "ns", "obj");
  ASSERT_TRUE(handler->AddPersistentStorageRequest(std::move(request)));
  delete handler;
  EXPECT_EQ(host.CountCalls("getPlayerObject"), 0);
}

}  // namespace

}  // namespace vz
