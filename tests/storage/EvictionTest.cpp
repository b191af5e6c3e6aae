// Eviction: whole namespaces, least recently accessed first, once per reset.
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "StoreFixture.h"
#include "harness/TempFolder.h"
#include "storage/PersistentStorage.h"

namespace vz {

namespace {

using storetest::Exists;
using storetest::ReadAll;
using storetest::Set;
using storetest::SetAccessTime;
using storetest::SizeRecord;

class EvictionTest : public storetest::DataDirTest {
 protected:
  // Objects of 100 bytes, each namespace's file given an access time. A
  // store learns access times when it opens, so the tests open theirs after.
  void Fill(const std::vector<std::pair<const char*, long>>& objects) {
    // Limits of 1 MiB lie far above the few hundred bytes stored here, so filling never evicts by
    // itself.
    PersistentStorage store(1 << 20, 1 << 20);
    for (const auto& o : objects) {
      ASSERT_EQ(Set(store, o.first, "obj", std::string(100, 'o')), 1);
      SetAccessTime(At(std::string(o.first) + "/obj"), o.second);
    }
  }
};

// The namespace limit sets how much one eviction has to free, so it decides how many of the three
// 100-byte namespaces go.
struct OrderCase {
  unsigned long nameSpaceLimit;
  std::vector<const char*> evicted;
  std::vector<const char*> kept;
};

TEST_F(EvictionTest, RemovesOldestNamespacesUntilTheLimitIsFreed) {
  // With 100, removing "old" frees enough. With 150, "old" gives only 100 bytes, so "middle"
  // follows. With 1, "old" still goes whole, because an eviction never takes part of a namespace.
  const OrderCase cases[] = {
      {100, {"old"}, {"middle", "new"}},
      {150, {"old", "middle"}, {"new"}},
      {1, {"old"}, {"middle", "new"}},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.nameSpaceLimit);
    storetest::RemoveTree(Root());
    // The creation order differs from the age order, so a store that evicted by creation would
    // fail here.
    Fill({{"new", 3000}, {"old", 1000}, {"middle", 2000}});
    PersistentStorage store(300, c.nameSpaceLimit);
    // The store is exactly full, so the 100 incoming bytes cannot fit without an eviction.
    ASSERT_EQ(SizeRecord(Root()), 300);
    ASSERT_EQ(Set(store, "incoming", "obj", std::string(100, 'i')), 1);
    for (const char* ns : c.evicted) EXPECT_FALSE(Exists(At(ns))) << ns;
    for (const char* ns : c.kept)
      EXPECT_EQ(ReadAll(At(std::string(ns) + "/obj")), std::string(100, 'o')) << ns;
    EXPECT_EQ(ReadAll(At("incoming/obj")), std::string(100, 'i'));
    // The extra one is "incoming": 300 bytes when two namespaces are kept, 200 when one is.
    EXPECT_EQ(SizeRecord(Root()), static_cast<int>(100 * (c.kept.size() + 1)));
    // The state reads 2 after a write that evicted; a write that needed no room leaves it at 0.
    EXPECT_EQ(store.CleanupState(), 2);
  }
}

TEST_F(EvictionTest, OneEvictionBetweenResets) {
  Fill({{"a", 1000}, {"b", 2000}});
  PersistentStorage store(200, 100);
  ASSERT_EQ(Set(store, "c", "obj", std::string(100, 'c')), 1);  // evicts a
  SetAccessTime(At("c/obj"), 3000);
  // b and c already fill the limit of 200, and the one eviction allowed was spent on a.
  EXPECT_EQ(Set(store, "d", "obj", std::string(100, 'd')), 0);  // would need a second eviction
  EXPECT_FALSE(Exists(At("d/obj")));
  EXPECT_TRUE(Exists(At("b/obj")));
  EXPECT_EQ(SizeRecord(Root()), 200);
  store.ResetCleanup();                        // what the handler's reset does
  EXPECT_EQ(Set(store, "d", "obj", std::string(100, 'd')), 1);  // evicts b
  EXPECT_FALSE(Exists(At("b")));
  EXPECT_TRUE(Exists(At("c/obj")));
  EXPECT_EQ(SizeRecord(Root()), 200);
}

// "outer" is the oldest, but its folder also holds "inner" and so cannot be removed. The write
// then fails, and the nested object survives. Nothing is asserted about outer/obj itself.
TEST_F(EvictionTest, NestedNamespaceBlocksEvictionOfItsParent) {
  Fill({{"outer", 1000}, {"outer/inner", 2000}});
  PersistentStorage store(200, 100);
  EXPECT_EQ(Set(store, "next", "obj", std::string(100, 'n')), 0);
  EXPECT_FALSE(Exists(At("next/obj")));
  EXPECT_TRUE(Exists(At("outer/inner/obj")));
  EXPECT_EQ(store.RemoveNameSpace("outer"), 0);
}

// The record's name is special at the root; inside a namespace it is an ordinary object. Its 100
// bytes count towards the total of 200, although the listing passes over it.
TEST_F(EvictionTest, SizeRecordNamedObjectIsNeverAVictim) {
  Fill({{"b", 2000}});
  PersistentStorage store(200, 100);
  ASSERT_EQ(Set(store, "a", "storage.dat", std::string(100, 's')), 1);
  ASSERT_EQ(Set(store, "c", "obj", std::string(100, 'c')), 1);
  EXPECT_EQ(ReadAll(At("a/storage.dat")), std::string(100, 's'));
  EXPECT_FALSE(Exists(At("b")));
  EXPECT_EQ(SizeRecord(Root()), 200);
}

TEST_F(EvictionTest, WriteThatEvictsItsOwnNamespaceStillLands) {
  Fill({{"mine", 1000}, {"other", 2000}});
  PersistentStorage store(200, 100);
  ASSERT_EQ(Set(store, "mine", "obj", std::string(150, 'm')), 1);
  EXPECT_EQ(ReadAll(At("mine/obj")), std::string(150, 'm'));
  // The old 100 bytes of "mine" are gone; 100 of "other" and the new 150 make 250. The total may
  // thus end above the limit of 200.
  EXPECT_EQ(SizeRecord(Root()), 250);
}

TEST_F(EvictionTest, ListingSkipsHiddenFoldersAndTheSizeRecord) {
  PersistentStorage store(100000, 100);
  ASSERT_EQ(Set(store, "a", "x", std::string(1, 'x')), 1);
  ASSERT_EQ(Set(store, "a/b", "y", std::string(1, 'y')), 1);
  ASSERT_EQ(Set(store, "a", "storage.dat", std::string(1, 'z')), 1);
  ASSERT_EQ(mkdir(At("a/.hidden").c_str(), 0777), 0);
  storetest::WriteAll(At("a/.hidden/h"), "h");
  ASSERT_EQ(storetest::MakeDirs(At(".pending/1.1")), 0);
  storetest::WriteAll(At(".pending/1.1/p"), "p");
  DblLnkList list(nullptr);
  ASSERT_EQ(store.ListAllNodes(&list), 1);
  std::vector<std::string> found;
  for (DblLnkIterator it(&list); !it.AtEnd(); it.Next()) {
    // GetLocation hands over a new array that the caller must free with delete[].
    char* location = static_cast<PersistentStorageNode*>(it.Current())->GetLocation();
    found.push_back(location);
    delete[] location;
  }
  // Sorting keeps the test independent of the order in which folders are listed.
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{"./a/b/y", "./a/x"}));
  // A negative amount is refused, while zero succeeds and removes nothing.
  EXPECT_EQ(store.CleanUp(-1), 0);
  EXPECT_EQ(store.CleanUp(0), 1);
  EXPECT_TRUE(Exists(At("a/x")));
}

}  // namespace

}  // namespace vz
