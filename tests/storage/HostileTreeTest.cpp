// Names and links that would turn the store against itself or its device:
// the size record's name as a namespace, and symbolic links planted where a
// namespace, a folder on the way or an object belongs.
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "StoreFixture.h"
#include "harness/TempFolder.h"
#include "storage/PersistentStorage.h"

namespace vz {

namespace {

using storetest::Exists;
using storetest::ReadAll;
using storetest::Set;
using storetest::SizeRecord;
using NodePtr = std::unique_ptr<PersistentStorageNode>;

class HostileTreeTest : public storetest::DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    m_outside = m_dataDir + "/outside";
    ASSERT_EQ(mkdir(m_outside.c_str(), 0777), 0);
    storetest::WriteAll(m_outside + "/obj", "outside");
  }
  bool IsLink(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  }

  std::string m_outside;
};

TEST_F(HostileTreeTest, SizeRecordNameIsNoNamespaceSoTheLimitHolds) {
  const unsigned long kLimit = 1 << 20, kObject = 100000;
  {
    // On a fresh store the first access of all, a size query.
    PersistentStorage store(kLimit, kObject);
    NodePtr node(store.GetNode("storage.dat", "obj"));
    EXPECT_EQ(node, nullptr);
    unsigned long size = 7;
    EXPECT_EQ(store.GetDataSize(node.get(), &size), 0);
  }
  // Each write by a newly started player, which knows only what the record says.
  const std::string value(kObject, 'v');
  for (int i = 0; i < 15; ++i) {
    PersistentStorage store(kLimit, kObject);
    std::string ns = "ns" + std::to_string(i);
    EXPECT_EQ(Set(store, ns.c_str(), "obj", value), 1) << ns;
  }
  EXPECT_FALSE(storetest::IsDir(At("storage.dat")));
  EXPECT_EQ(SizeRecord(Root()), storetest::StoredBytes(Root()));
  EXPECT_LE(storetest::StoredBytes(Root()), static_cast<long>(kLimit));
}

struct LinkCase {
  const char* what;
  const char* link;    // below the root
  const char* target;  // below the outside folder
  const char* nameSpace;
  const char* name;
};

TEST_F(HostileTreeTest, PlantedLinkIsNeitherFollowedReadWrittenNorRemoved) {
  const LinkCase cases[] = {
      {"namespace folder", "ns", "", "ns", "obj"},
      {"nested namespace folder", "ns/sub", "", "ns/sub", "obj"},
      {"folder inside a name", "ns/sub", "", "ns", "sub/obj"},
      {"object", "ns/obj", "obj", "ns", "obj"},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.what);
    storetest::RemoveTree(Root());
    std::string link = At(c.link);
    ASSERT_EQ(storetest::MakeDirs(link.substr(0, link.rfind('/'))), 0);
    ASSERT_EQ(symlink((m_outside + "/" + c.target).c_str(), At(c.link).c_str()), 0);
    PersistentStorage store(100000, 10000);
    NodePtr node(store.GetNode(c.nameSpace, c.name));
    unsigned long size = 0;
    EXPECT_EQ(store.GetDataSize(node.get(), &size), 0);
    unsigned char buffer[16] = {0};
    unsigned long length = sizeof buffer;
    EXPECT_EQ(store.GetData(node.get(), buffer, &length), 0);
    EXPECT_EQ(buffer[0], 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(Set(store, c.nameSpace, c.name, "inside"), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(store.RemoveNodeData(node.get()), 0);
    EXPECT_EQ(store.RemoveNameSpace(c.nameSpace), 0);
    EXPECT_EQ(storetest::Entries(m_outside), std::vector<std::string>{"obj"});
    EXPECT_EQ(ReadAll(m_outside + "/obj"), "outside");
    EXPECT_TRUE(IsLink(At(c.link)));
    EXPECT_EQ(SizeRecord(Root()), 0);
  }
}

TEST_F(HostileTreeTest, EvictionLeavesALinkAndItsTargetAlone) {
  storetest::WriteAll(m_outside + "/big", std::string(5000, 'b'));
  {
    PersistentStorage store(1 << 20, 1 << 20);
    ASSERT_EQ(Set(store, "ns", "real", std::string(100, 'r')), 1);
    ASSERT_EQ(Set(store, "other", "obj", std::string(100, 'o')), 1);
  }
  ASSERT_EQ(symlink((m_outside + "/big").c_str(), At("ns/link").c_str()), 0);
  storetest::SetAccessTime(At("ns/real"), 1000);
  storetest::SetAccessTime(At("other/obj"), 2000);
  PersistentStorage store(250, 100);
  EXPECT_EQ(SizeRecord(Root()), 200);  // the link's target is not counted
  // "ns" goes first; the link stays, so its folder does, and the write that
  // needed the room fails.
  EXPECT_EQ(Set(store, "new", "obj", std::string(100, 'n')), 0);
  EXPECT_TRUE(IsLink(At("ns/link")));
  EXPECT_EQ(ReadAll(m_outside + "/big"), std::string(5000, 'b'));
  EXPECT_FALSE(Exists(At("ns/real")));
  EXPECT_FALSE(Exists(At("new/obj")));
  EXPECT_EQ(SizeRecord(Root()), 100);
  EXPECT_EQ(SizeRecord(Root()), storetest::StoredBytes(Root()));
}

}  // namespace

}  // namespace vz
