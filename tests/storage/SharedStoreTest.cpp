// Two processes sharing one store (two player instances): each keeps its
// own scratch area, and the record is read and changed under the store's
// lock, so neither loses the other's count nor fails the other's writes.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "StoreFixture.h"
#include "storage/PersistentStorage.h"

namespace vz {

namespace {

using storetest::Entries;
using storetest::Set;
using storetest::SizeRecord;
using NodePtr = std::unique_ptr<PersistentStorageNode>;

class SharedStoreTest : public storetest::DataDirTest {};

// Random writes and deletes of its own objects in namespaces both writers
// use, reopening the store now and then as a restarted player would; at the
// end every object must read back. The failures seen, as the exit status.
int Writer(int id) {
  const int kOperations = 1500;
  std::mt19937 random(static_cast<unsigned>(id));
  std::map<std::pair<std::string, std::string>, std::string> mine;
  std::unique_ptr<PersistentStorage> store;
  int failures = 0;
  for (int i = 0; i < kOperations; ++i) {
    if (i % 50 == 0) store.reset(new PersistentStorage(1 << 30, 1 << 30));
    std::string ns = "shared" + std::to_string(random() % 3);
    std::string name = "w" + std::to_string(id) + "_" + std::to_string(random() % 6);
    auto key = std::make_pair(ns, name);
    if (random() % 5 == 0 && mine.count(key)) {
      NodePtr node(store->GetNode(ns.c_str(), name.c_str()));
      failures += store->RemoveNodeData(node.get()) == 1 ? 0 : 1;
      mine.erase(key);
      continue;
    }
    std::string bytes(1 + random() % 3000, static_cast<char>('a' + random() % 26));
    failures += Set(*store, ns.c_str(), name.c_str(), bytes) == 1 ? 0 : 1;
    mine[key] = bytes;
  }
  for (const auto& [key, bytes] : mine)
    failures += storetest::ReadAll(std::string(PERSISTENCE_ROOT_DIRECTORY) + "/" + key.first +
                                   "/" + key.second) == bytes
                    ? 0
                    : 1;
  return failures > 255 ? 255 : failures;
}

TEST_F(SharedStoreTest, TwoWritersKeepTheRecordRightAndNeverFailEachOther) {
  pid_t writers[2];
  fflush(nullptr);
  for (int id = 0; id < 2; ++id) {
    writers[id] = fork();
    ASSERT_GE(writers[id], 0);
    if (writers[id] == 0) _exit(Writer(id));
  }
  for (pid_t writer : writers) {
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed writes or objects that did not read back";
  }
  // Right as the writers left it, before any open could repair it.
  long stored = storetest::StoredBytes(Root());
  EXPECT_EQ(SizeRecord(Root()), stored);
  EXPECT_TRUE(storetest::ScratchFiles(Root()).empty());
}

// What a second store does between one store's look-up and its write: the
// write still lands where it should and the record counts it once, an old
// value's bytes replaced rather than added. Under a total limit of 120
// bytes, 100 old bytes replaced by 30 need no eviction unless the old ones
// are missed, which would take keep/obj away.
TEST_F(SharedStoreTest, WriteFollowsWhatTheOtherStoreChangedMeanwhile) {
  struct Case {
    const char* what;
    bool firstWrote;  // the first store wrote keep/obj and ns/obj (5 bytes each) first
    void (*meanwhile)(PersistentStorage& other);
    long recorded;  // after the first store writes 30 bytes to ns/obj
  };
  const Case cases[] = {
      {"the object was made", false,
       [](PersistentStorage& other) { Set(other, "ns", "obj", std::string(100, 'o')); }, 30},
      {"the namespace was removed", true,
       [](PersistentStorage& other) { EXPECT_EQ(other.RemoveNameSpace("ns"), 1); }, 35},
      {"the namespace was removed and written again", true,
       [](PersistentStorage& other) {
         EXPECT_EQ(other.RemoveNameSpace("ns"), 1);
         Set(other, "ns", "obj", std::string(100, 'o'));
       },
       35},
      {"another namespace was written", false,
       [](PersistentStorage& other) { Set(other, "ms", "obj", std::string(80, 'o')); }, 110},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    storetest::RemoveTree(Root());
    PersistentStorage first(120, 10000);
    if (c.firstWrote) {
      ASSERT_EQ(Set(first, "keep", "obj", "first"), 1);
      ASSERT_EQ(Set(first, "ns", "obj", "first"), 1);
    }
    NodePtr node(first.GetNode("ns", "obj"));  // the store keeps ns open from here
    ASSERT_NE(node, nullptr);
    {
      PersistentStorage other(120, 10000);
      c.meanwhile(other);
    }
    const std::string bytes(30, 'f');
    EXPECT_EQ(first.SetData(node.get(), reinterpret_cast<const unsigned char*>(bytes.data()),
                            bytes.size(), nullptr),
              1);
    EXPECT_EQ(storetest::ReadAll(At("ns/obj")), bytes);
    EXPECT_EQ(storetest::Exists(At("keep/obj")), c.firstWrote);
    EXPECT_EQ(SizeRecord(Root()), c.recorded);
    EXPECT_EQ(storetest::StoredBytes(Root()), c.recorded);
  }
}

// A node taken before the other store removed its namespace: the next
// access through it makes the folder again, and finds what the other store
// wrote there since, never the removed folder's view.
TEST_F(SharedStoreTest, AccessAfterTheOtherStoreRemovedTheNamespace) {
  struct Case {
    const char* what;
    bool rewritten;      // the other store wrote ns/obj again after the removal
    unsigned long size;  // what a size query then tells
    int removed;         // what a delete then returns
  };
  const Case cases[] = {
      {"removed", false, 0, 0},
      {"removed and written again", true, 100, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    storetest::RemoveTree(Root());
    PersistentStorage first(100000, 10000);
    ASSERT_EQ(Set(first, "ns", "obj", "first"), 1);
    NodePtr node(first.GetNode("ns", "obj"));
    ASSERT_NE(node, nullptr);
    {
      PersistentStorage other(100000, 10000);
      ASSERT_EQ(other.RemoveNameSpace("ns"), 1);
      if (c.rewritten) {
        ASSERT_EQ(Set(other, "ns", "obj", std::string(100, 'o')), 1);
      }
    }
    unsigned long size = 1;
    EXPECT_EQ(first.GetDataSize(node.get(), &size), 1);
    EXPECT_EQ(size, c.size);
    EXPECT_TRUE(storetest::IsDir(At("ns")));
    EXPECT_EQ(first.RemoveNodeData(node.get()), c.removed);
    EXPECT_FALSE(storetest::Exists(At("ns/obj")));
    EXPECT_EQ(SizeRecord(Root()), 0);
  }
}

// Each store writes into its own area below .pending, flocked while it is
// open; a store that opens removes only the areas nobody holds (their owner
// was killed) and whatever else lies there.
TEST_F(SharedStoreTest, OnlyAbandonedScratchAreasAreRemoved) {
  ASSERT_EQ(storetest::MakeDirs(At(".pending/dead.1")), 0);
  ASSERT_EQ(storetest::MakeDirs(At(".pending/live.1")), 0);
  storetest::WriteAll(At(".pending/dead.1/1"), "half a write");
  storetest::WriteAll(At(".pending/live.1/1"), "a write in progress");
  storetest::WriteAll(At(".pending/stray"), "x");
  int live = open(At(".pending/live.1").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(live, 0);
  ASSERT_EQ(flock(live, LOCK_EX), 0);  // as the owning process holds it
  {
    PersistentStorage first(100000, 10000);
    EXPECT_EQ(storetest::ScratchFiles(Root()), std::vector<std::string>{"live.1/1"});
    EXPECT_EQ(Set(first, "ns", "a", "1"), 1);
    std::vector<std::string> areas = Entries(At(".pending"));
    ASSERT_EQ(areas.size(), 2u);  // live.1 and the first store's own
    PersistentStorage second(100000, 10000);  // leaves both alone
    EXPECT_EQ(Entries(At(".pending")), areas);
    EXPECT_EQ(Set(second, "ns", "b", "2"), 1);
    EXPECT_EQ(Set(first, "ns", "c", "3"), 1);
    EXPECT_EQ(Entries(At(".pending")).size(), 3u);
  }
  // A closed store takes its area away; the live one stays until its owner ends.
  EXPECT_EQ(Entries(At(".pending")), std::vector<std::string>{"live.1"});
  close(live);
  PersistentStorage after(100000, 10000);
  EXPECT_TRUE(Entries(At(".pending")).empty());
  EXPECT_EQ(SizeRecord(Root()), 3);
}

}  // namespace

}  // namespace vz
