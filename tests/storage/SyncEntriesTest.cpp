// Synchronous store calls, refusals, the limit query and the shared memory block.
#include <algorithm>
#include <cstring>
#include <string>

#include "EntryFixture.h"

namespace vz {

namespace {

using storetest::ReadAll;

class SyncEntriesTest : public storetest::EntryTest {};

TEST_F(SyncEntriesTest, RoundTripOnDisk) {
  std::string value(1500, 'v');  // past the namespace limit: only the total applies here
  ASSERT_EQ(t->SI_SetPersistentDataSync(obj, "ns", "obj", Bytes(value), value.size()), 1);
  EXPECT_EQ(ReadAll(At("ns/obj")), value);
  unsigned long size = 0;
  ASSERT_EQ(t->SI_GetPersistentDataSizeSync(obj, "ns", "obj", &size), 1);
  EXPECT_EQ(size, 1500u);
  std::string back(1500, '\0');
  unsigned long length = back.size();
  ASSERT_EQ(t->SI_GetPersistentDataSync(obj, "ns", "obj",
                                        reinterpret_cast<unsigned char*>(&back[0]), &length),
            1);
  EXPECT_EQ(length, 1500u);
  EXPECT_EQ(back, value);
  ASSERT_EQ(t->SI_SetPersistentDataSync(obj, "ns", "obj", nullptr, 0), 1);  // delete
  EXPECT_FALSE(storetest::Exists(At("ns/obj")));
  EXPECT_EQ(t->SI_SetPersistentDataSync(obj, "ns", "obj", nullptr, 0), 0);  // nothing to delete
  length = back.size();
  ASSERT_EQ(t->SI_GetPersistentDataSync(obj, "ns", "obj",
                                        reinterpret_cast<unsigned char*>(&back[0]), &length),
            1);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(storetest::SizeRecord(Root()), 0);

  std::vector<std::string> log = h.host.LogMessages();
  for (const char* line : {"SI_SetPersistentDataSync\r\n", "SI_GetPersistentDataSize\r\n",
                           "SI_GetPersistentDataSizeSync\r\n"})
    EXPECT_NE(std::find(log.begin(), log.end(), line), log.end()) << line;
}

TEST_F(SyncEntriesTest, ReadIntoSmallBufferCopiesNothingAndTellsTheSize) {
  ASSERT_EQ(t->SI_SetPersistentDataSync(obj, "ns", "obj", Bytes("0123456789"), 10), 1);
  unsigned char buffer[16];
  std::memset(buffer, 0xEE, sizeof buffer);
  unsigned long length = 4;
  EXPECT_EQ(t->SI_GetPersistentDataSync(obj, "ns", "obj", buffer, &length), 0);
  EXPECT_EQ(length, 10u);
  EXPECT_EQ(buffer[0], 0xEE);
  EXPECT_EQ(t->SI_SetPersistentDataSync(obj, "ns", "obj", Bytes("x"), 0), 0);  // zero length
  EXPECT_EQ(ReadAll(At("ns/obj")), "0123456789");
}

TEST_F(SyncEntriesTest, RefusedCallsTouchNothing) {
  unsigned long size = 0, length = 4;
  unsigned char buffer[4];
  VZ_Object noHost = {obj->engine, nullptr};
  struct Case {
    VZ_Object* handle;
    const char* ns;
    const char* name;
  };
  const Case cases[] = {
      {nullptr, "ns", "obj"}, {&noHost, "ns", "obj"}, {obj, nullptr, "obj"}, {obj, "ns", nullptr},
      {obj, "", "obj"},       {obj, "..", "obj"},     {obj, "ns", "../x"},   {obj, "ns", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ns ? c.ns : "(null)") + " | " + (c.name ? c.name : "(null)"));
    EXPECT_EQ(t->SI_SetPersistentDataSync(c.handle, c.ns, c.name, Bytes("v"), 1), 0);
    EXPECT_EQ(t->SI_GetPersistentDataSizeSync(c.handle, c.ns, c.name, &size), 0);
    EXPECT_EQ(t->SI_GetPersistentDataSync(c.handle, c.ns, c.name, buffer, &length), 0);
  }
  h.host.storageEnabled = 0;
  EXPECT_EQ(t->SI_SetPersistentDataSync(obj, "ns", "obj", Bytes("v"), 1), 0);
  EXPECT_EQ(t->SI_SetPersistentData(obj, "ns", "obj", Bytes("v"), 1, 1), 0);
  EXPECT_EQ(t->SI_GetPersistentDataSize(obj, "ns", "obj", 2), 0);
  EXPECT_EQ(t->SI_GetPersistentData(obj, "ns", "obj", buffer, 4, 3), 0);
  h.Tick();
  EXPECT_TRUE(TakeResults().empty());
  // The store's root is made on first use; nothing inside it but its lock
  // and a record of 0, nothing beside it.
  EXPECT_EQ(storetest::Entries(m_dataDir), std::vector<std::string>{"lumarin"});
  EXPECT_EQ(storetest::Entries(Root()), (std::vector<std::string>{".lock", "storage.dat"}));
  EXPECT_EQ(storetest::SizeRecord(Root()), 0);
}

TEST_F(SyncEntriesTest, AsynchronousCallsRefuseMissingArguments) {
  unsigned char buffer[4];
  EXPECT_EQ(t->SI_SetPersistentData(nullptr, "ns", "obj", Bytes("v"), 1, 1), 0);
  EXPECT_EQ(t->SI_SetPersistentData(obj, nullptr, "obj", Bytes("v"), 1, 1), 0);
  EXPECT_EQ(t->SI_GetPersistentDataSize(obj, "ns", nullptr, 2), 0);
  EXPECT_EQ(t->SI_GetPersistentData(obj, nullptr, "obj", buffer, 4, 3), 0);
  // Paths that would leave the root are queued but fail at the tick.
  EXPECT_EQ(t->SI_SetPersistentData(obj, "../up", "obj", Bytes("v"), 1, 4), 1);
  EXPECT_EQ(t->SI_GetPersistentDataSize(obj, "ns", "..", 5), 1);
  h.Tick();
  EXPECT_EQ(TakeResults(), (std::vector<std::string>{"4,0,5", "5,0,0"}));
  EXPECT_EQ(storetest::Entries(m_dataDir), std::vector<std::string>{"lumarin"});
}

TEST_F(SyncEntriesTest, LimitQueryFollowsTheHost) {
  unsigned long limit = 7;
  EXPECT_EQ(t->SI_GetMaxPersistentStorage(obj, "ignored", &limit), 1);
  EXPECT_EQ(limit, 1000u);
  h.host.storageEnabled = 0;
  EXPECT_EQ(t->SI_GetMaxPersistentStorage(obj, nullptr, &limit), 1);
  EXPECT_EQ(limit, 0u);
  EXPECT_EQ(t->SI_GetMaxPersistentStorage(nullptr, nullptr, &limit), 1);
  EXPECT_EQ(limit, 0u);
}

TEST_F(SyncEntriesTest, DeleteAllSharedObjectsEmptiesTheStore) {
  ASSERT_EQ(t->SI_SetPersistentDataSync(obj, "a/b", "obj", Bytes("xyz"), 3), 1);
  EXPECT_EQ(h.library.Object()->deleteAllSharedObjects(), 1);
  EXPECT_FALSE(storetest::Exists(Root()));
  ASSERT_EQ(t->SI_SetPersistentDataSync(obj, "c", "obj", Bytes("12345"), 5), 1);
  EXPECT_EQ(storetest::SizeRecord(Root()), 5);
}

TEST_F(SyncEntriesTest, SharedMemoryIsOneBlockCountedByUsers) {
  unsigned long unused = 0;
  EXPECT_EQ(t->SI_LockSharedMemory(obj, 0), 0);
  EXPECT_EQ(t->SI_CreateSharedMemory(obj, "a", "b", 0, &unused), nullptr);  // size 0 refused
  auto* first = static_cast<unsigned char*>(t->SI_CreateSharedMemory(obj, "a", "b", 100, &unused));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first[0], 0);
  std::memset(first, 1, 100);  // the whole block is usable (checked by the sanitizer build)
  EXPECT_EQ(t->SI_CreateSharedMemory(obj, "x", "y", 50, &unused), first);
  EXPECT_EQ(t->SI_CreateSharedMemory(obj, "x", "y", 200, &unused), nullptr);  // larger: refused
  EXPECT_EQ(t->SI_LockSharedMemory(obj, 0), 1);
  EXPECT_EQ(t->SI_UnlockSharedMemory(obj, 0), 1);
  EXPECT_EQ(t->SI_CreateSharedMemory(nullptr, "a", "b", 10, &unused), nullptr);
  t->SI_DestroySharedMemory(obj, 0);
  EXPECT_EQ(t->SI_LockSharedMemory(obj, 0), 1);  // one user left
  t->SI_DestroySharedMemory(obj, 0);
  EXPECT_EQ(t->SI_LockSharedMemory(obj, 0), 0);
  EXPECT_EQ(t->SI_UnlockSharedMemory(obj, 0), 0);
  t->SI_DestroySharedMemory(obj, 0);  // no user left: nothing happens
  void* again = t->SI_CreateSharedMemory(obj, "a", "b", 300, &unused);
  EXPECT_NE(again, nullptr);
  t->SI_DestroySharedMemory(obj, 0);
}

}  // namespace

}  // namespace vz
