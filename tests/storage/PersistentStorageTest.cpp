// The store on disk: layout, totals, path safety and read failures.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "StoreFixture.h"
#include "android/log.h"
#include "harness/TempFolder.h"
#include "storage/PersistentStorage.h"

namespace vz {

namespace {

using storetest::Entries;
using storetest::Exists;
using storetest::IsDir;
using storetest::ReadAll;
using storetest::Set;
using storetest::SizeRecord;

using NodePtr = std::unique_ptr<PersistentStorageNode>;

class StoreTest : public storetest::DataDirTest {};

// Uses lstat, so a symbolic link reports its own mode, not its target's. A missing path gives 0,
// which matches none of the expected modes.
mode_t ModeOf(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST_F(StoreTest, LayoutIsObjectFilesAndLittleEndianTotal) {
  // With the umask cleared, the modes checked below are the ones the store asks for; a umask of
  // 022 would turn 0664 into 0644.
  mode_t saved = umask(0);
  PersistentStorage store(100000, 10000);
  EXPECT_EQ(store.GetTotalDataSize(), 0);  // fresh root, no size record
  std::string value(300, '\0');
  // The product wraps at 256, so the value holds high bytes and zeros (i = 0 and i = 256 both give
  // 0). Code that treated it as text would cut it short.
  for (size_t i = 0; i < value.size(); ++i) value[i] = static_cast<char>(i * 7);
  ASSERT_EQ(Set(store, "host/movie.swf", "score", value), 1);
  umask(saved);

  EXPECT_EQ(ReadAll(At("host/movie.swf/score")), value);
  // The explicit length keeps the two zero bytes, which a plain C string would lose: 0x2c + 0x01 *
  // 256 = 44 + 256.
  EXPECT_EQ(ReadAll(At("storage.dat")), std::string("\x2c\x01\x00\x00", 4));  // 300
  EXPECT_EQ(ModeOf(At("host/movie.swf/score")), 0664u);
  EXPECT_EQ(ModeOf(At("storage.dat")), 0664u);
  EXPECT_EQ(ModeOf(At("host")), 0777u);
  EXPECT_EQ(ModeOf(At("host/movie.swf")), 0777u);
  // The fixture and the store must agree on these paths, or the other checks would look in the
  // wrong place.
  EXPECT_STREQ(PERSISTENCE_ROOT_DIRECTORY, Root().c_str());
  EXPECT_STREQ(PERSISTENCE_TOTAL_SIZE_FILE, At("storage.dat").c_str());
  // Nothing else is left in the tree: the lock file is empty, the scratch
  // areas hold no file.
  EXPECT_EQ(Entries(Root()),
            (std::vector<std::string>{".lock", ".pending", "host", "storage.dat"}));
  EXPECT_EQ(ReadAll(At(".lock")), "");
  EXPECT_TRUE(storetest::ScratchFiles(Root()).empty());
}

TEST_F(StoreTest, TotalFollowsOverwritesRemovalsAndDeleteAll) {
  {
    PersistentStorage store(100000, 10000);
    ASSERT_EQ(Set(store, "a", "x", std::string(100, 'x')), 1);
    EXPECT_EQ(SizeRecord(Root()), 100);
    // Replacing 100 bytes with 100 must leave 100, not add up to 200.
    ASSERT_EQ(Set(store, "a", "x", std::string(100, 'y')), 1);
    EXPECT_EQ(SizeRecord(Root()), 100);
    ASSERT_EQ(Set(store, "a", "x", std::string(110, 'z')), 1);
    ASSERT_EQ(Set(store, "b", "y", std::string(5, 'z')), 1);
    // x counts with its new size alone: 110 + 5.
    EXPECT_EQ(SizeRecord(Root()), 115);
  }
  PersistentStorage store(100000, 10000);  // a new store reads the record
  EXPECT_EQ(store.GetTotalDataSize(), 115);
  NodePtr node(store.GetNode("a", "x"));
  EXPECT_EQ(store.RemoveNodeData(node.get()), 1);
  EXPECT_FALSE(Exists(At("a/x")));
  EXPECT_EQ(SizeRecord(Root()), 5);
  // A second removal fails and must not subtract the 110 bytes again.
  EXPECT_EQ(store.RemoveNodeData(node.get()), 0);  // already gone
  EXPECT_EQ(SizeRecord(Root()), 5);

  EXPECT_EQ(store.DeleteAll(), 1);
  EXPECT_FALSE(Exists(Root()));  // made again by the next use
  // The same store object stays usable after DeleteAll and starts again from zero.
  EXPECT_EQ(store.GetTotalDataSize(), 0);
  ASSERT_EQ(Set(store, "c", "z", std::string(50, 'c')), 1);
  EXPECT_EQ(SizeRecord(Root()), 50);
}

TEST_F(StoreTest, RefusedWritesLeaveBytesAndTotalAlone) {
  PersistentStorage store(100000, 10000);
  ASSERT_EQ(Set(store, "a", "x", "old"), 1);
  NodePtr node(store.GetNode("a", "x"));
  unsigned char byte = 1;
  // An empty value, a null buffer and a null node are each refused. The null node matters because
  // GetNode returns null for a path it rejects, and that result may be passed straight on.
  EXPECT_EQ(store.SetData(node.get(), &byte, 0, nullptr), 0);
  EXPECT_EQ(store.SetData(node.get(), nullptr, 1, nullptr), 0);
  EXPECT_EQ(store.SetData(nullptr, &byte, 1, nullptr), 0);
  EXPECT_EQ(ReadAll(At("a/x")), "old");
  EXPECT_EQ(SizeRecord(Root()), 3);
}

// For an accepted path GetNode must return a node and a write must succeed; for the others it must
// return null. Either string may itself be null.
struct PathCase {
  const char* nameSpace;
  const char* name;
  bool accepted;
};

TEST_F(StoreTest, PathsNeverLeaveOrAddressTheRoot) {
  // A leading dot is accepted only in the last part of an object's name: ".hidden" passes, while
  // ".hidden/x" and "ns/.sub" do not. The size record's name is refused as the first folder of a
  // namespace but accepted deeper down or as an object's name.
  const PathCase cases[] = {
      {"ns", "obj", true},
      {"a/b/c", "obj", true},
      {"/lead", "obj", true},
      {"ns", "storage.dat", true},
      {"ns", ".hidden", true},
      {nullptr, "obj", false},
      {"ns", nullptr, false},
      {"", "obj", false},
      {"", "storage.dat", false},
      {"/", "storage.dat", false},
      {".", "storage.dat", false},
      {"./.", "obj", false},
      {"..", "obj", false},
      {"ns/..", "obj", false},
      {"ns/../..", "escape", false},
      {"../outside", "obj", false},
      {".pending", "obj", false},
      {"ns/.sub", "obj", false},
      {"ns", "", false},
      {"ns", ".", false},
      {"ns", "/", false},
      {"ns", "..", false},
      {"ns", "../storage.dat", false},
      {"ns", "sub/../../../escape", false},
      {"ns", "x/.", false},
      {"ns", ".hidden/x", false},
      // The size record's name is no namespace: its folder would stand
      // where the record belongs.
      {"storage.dat", "obj", false},
      {"/storage.dat", "obj", false},
      {"storage.dat/sub", "obj", false},
      {"sub/storage.dat", "obj", true},
  };
  PersistentStorage store(100000, 10000);
  for (const PathCase& c : cases) {
    SCOPED_TRACE(std::string(c.nameSpace ? c.nameSpace : "(null)") + " | " +
                 (c.name ? c.name : "(null)"));
    // The caller owns the node, hence the unique_ptr.
    NodePtr node(store.GetNode(c.nameSpace, c.name));
    EXPECT_EQ(node != nullptr, c.accepted);
    if (node) {
      EXPECT_EQ(Set(store, c.nameSpace, c.name, "v"), 1);
    }
  }
  // Only the accepted objects exist; the root's parent holds only the store.
  EXPECT_EQ(Entries(m_dataDir), std::vector<std::string>{"lumarin"});
  // A leading slash is dropped, so "/lead" becomes the folder "lead" below the root.
  EXPECT_EQ(Entries(At("")), (std::vector<std::string>{".lock", ".pending", "a", "lead", "ns",
                                                         "storage.dat", "sub"}));
  EXPECT_EQ(Entries(At("ns")), (std::vector<std::string>{".hidden", "obj", "storage.dat"}));
  // Six cases are accepted, and each stores one byte.
  EXPECT_EQ(SizeRecord(Root()), 6);
}

// GetNode accepts such a name and makes the namespace folder, but not "sub" inside it. The failure
// therefore shows up at the write, as ENOENT.
TEST_F(StoreTest, NameWithSlashFailsAtWritingWithoutItsDirectory) {
  PersistentStorage store(100000, 10000);
  std::vector<std::string> errors;
  vz::androidlog::SetCapture([&](int priority, const std::string&, const std::string& text) {
    if (priority == ANDROID_LOG_ERROR) errors.push_back(text);
  });
  testing::internal::CaptureStderr();
  EXPECT_EQ(Set(store, "ns", "sub/obj", "v"), 0);
  std::string err = testing::internal::GetCapturedStderr();
  // The capture refers to the local errors vector, so it has to be removed before the function
  // ends. It comes ahead of the ASSERT below, which may return early.
  vz::androidlog::SetCapture(nullptr);
  EXPECT_NE(err.find("\nWrite Failed\n"), std::string::npos) << err;
  // One line in the system log says which path and why.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("ns"), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find(std::strerror(ENOENT)), std::string::npos) << errors[0];
  EXPECT_FALSE(Exists(At("ns/sub")));
  EXPECT_TRUE(storetest::ScratchFiles(Root()).empty());
  EXPECT_EQ(store.GetTotalDataSize(), 0);
}

TEST_F(StoreTest, MissingObjectReadsEmptyButUnreadableOneFails) {
  PersistentStorage store(100000, 10000);
  unsigned char buffer[16] = {9};
  // The length goes in as the buffer's capacity and comes out as the object's size.
  unsigned long length = sizeof buffer;
  NodePtr missing(store.GetNode("ns", "none"));
  // An object that was never written is a success of length 0, so callers can tell it from a read
  // error.
  EXPECT_EQ(store.GetData(missing.get(), buffer, &length), 1);
  EXPECT_EQ(length, 0u);
  unsigned long size = 7;
  EXPECT_EQ(store.GetDataSize(missing.get(), &size), 1);
  EXPECT_EQ(size, 0u);
  EXPECT_TRUE(IsDir(At("ns")));  // every access makes the namespace directory

  // A name that leads through a file (ENOTDIR) and one that is a directory (EISDIR).
  ASSERT_EQ(Set(store, "ns", "file", "abc"), 1);
  ASSERT_EQ(mkdir(At("ns/dir").c_str(), 0777), 0);
  for (const char* name : {"file/x", "dir"}) {
    SCOPED_TRACE(name);
    NodePtr node(store.GetNode("ns", name));
    // Reset in each round, because GetData may have changed it.
    length = sizeof buffer;
    EXPECT_EQ(store.GetData(node.get(), buffer, &length), 0);
  }
  NodePtr throughFile(store.GetNode("ns", "file/x"));
  EXPECT_EQ(store.GetDataSize(throughFile.get(), &size), 0);
}

TEST_F(StoreTest, ReadFailsWhenNoFileCanBeOpened) {
  PersistentStorage store(100000, 10000);
  ASSERT_EQ(Set(store, "ns", "save", "precious"), 1);
  // In a child whose descriptors are all taken the open fails with EMFILE:
  // that must read as a failure, not as an empty object.
  int status = storetest::RunInChild([&] {
    // The node is made while descriptors are still free, so that GetData is the call that meets
    // the full table.
    NodePtr node(store.GetNode("ns", "save"));
    // A low limit keeps the loop below short. It binds the child alone, so the parent can still
    // open the file afterwards.
    struct rlimit limit = {16, 16};
    setrlimit(RLIMIT_NOFILE, &limit);
    while (dup(0) >= 0) {
    }
    // Exit code 10 means the setup did not exhaust the descriptors; 11 means the read wrongly
    // reported success.
    if (errno != EMFILE) return 10;
    unsigned char buffer[8];
    unsigned long length = sizeof buffer;
    int result = store.GetData(node.get(), buffer, &length);
    return result == 0 ? 0 : 11;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadAll(At("ns/save")), "precious");
}

TEST_F(StoreTest, ShortWriteFailsAndKeepsTheOldValue) {
  PersistentStorage store(100000, 10000);
  ASSERT_EQ(Set(store, "ns", "save", "old value"), 1);
  // A file-size limit makes the kernel store only part of a larger write.
  int status = storetest::RunInChild([&] {
    // By default SIGXFSZ would kill the child at the limit; when it is ignored, write returns a
    // short count or an error instead.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {512, 512};
    setrlimit(RLIMIT_FSIZE, &limit);
    testing::internal::CaptureStderr();
    // Only 512 of the 1024 bytes fit under the limit.
    int result = Set(store, "ns", "save", std::string(1024, 'n'));
    bool said = testing::internal::GetCapturedStderr().find("Write Failed") != std::string::npos;
    return result == 0 && said ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadAll(At("ns/save")), "old value");
  // "old value" is 9 bytes long, so neither the object nor its count has moved.
  EXPECT_EQ(SizeRecord(Root()), 9);
  EXPECT_TRUE(storetest::ScratchFiles(Root()).empty());
}

TEST_F(StoreTest, ReadNeverWritesPastTheBuffer) {
  PersistentStorage store(100000, 10000);
  ASSERT_EQ(Set(store, "ns", "big", "0123456789"), 1);
  NodePtr node(store.GetNode("ns", "big"));
  unsigned char buffer[12];
  // The marker bytes reveal a write that should not have happened.
  std::fill(buffer, buffer + sizeof buffer, 0xEE);
  unsigned long length = 5;
  // Five bytes are too few for ten: the call fails, reports the size needed and leaves the buffer
  // untouched. A caller can retry with that length.
  EXPECT_EQ(store.GetData(node.get(), buffer, &length), 0);
  EXPECT_EQ(length, 10u);
  EXPECT_EQ(buffer[0], 0xEE);
  length = 10;
  EXPECT_EQ(store.GetData(node.get(), buffer, &length), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 10), "0123456789");
  // An exact fit is enough, and no terminator is written after the data.
  EXPECT_EQ(buffer[10], 0xEE);
}

TEST_F(StoreTest, RootThatCannotBeCreatedFailsEveryOperation) {
  // A plain file takes the root's path, so the directory cannot be made, even by the superuser.
  storetest::WriteAll(m_dataDir + "/lumarin", "a file where a directory belongs");
  testing::internal::CaptureStderr();
  PersistentStorage store(100000, 10000);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Error : "), std::string::npos) << err;
  EXPECT_EQ(store.GetNode("ns", "obj"), nullptr);
  EXPECT_EQ(store.GetTotalDataSize(), 0);
  EXPECT_EQ(store.UpdateStorageSize(10), 0);
  DblLnkList list(nullptr);
  // Listing counts as a success with no entries, while queries and updates of the total return 0.
  EXPECT_EQ(store.ListAllNodes(&list), 1);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(store.CleanUp(100), 1);  // nothing to evict
  EXPECT_EQ(ReadAll(m_dataDir + "/lumarin"), "a file where a directory belongs");
}

TEST_F(StoreTest, ReadOnlyRootKeepsItsObjects) {
  {
    PersistentStorage store(100000, 10000);
    ASSERT_EQ(Set(store, "ns", "obj", "kept"), 1);
  }
  // Permission bits do not stop the superuser: a child drops to "nobody",
  // for whom the tree (0755, owned by us) is readable but not writable.
  chmod(m_dataDir.c_str(), 0755);
  // The drop of privileges cannot be undone, so it must happen in a child. Each failed step
  // returns its own code, which the status check then shows.
  int status = storetest::RunInChild([&] {
    if (geteuid() == 0) {
      if (setgid(65534) != 0 || setuid(65534) != 0) return 10;
    } else {
      // An ordinary user owns the tree, so taking away the write bits is enough.
      chmod(At("ns").c_str(), 0555);
      chmod(Root().c_str(), 0555);
    }
    PersistentStorage store(100000, 10000);
    unsigned char buffer[8];
    unsigned long length = sizeof buffer;
    NodePtr node(store.GetNode("ns", "obj"));
    if (store.GetData(node.get(), buffer, &length) != 1 || length != 4) return 11;
    // "ns" could be opened because its folder exists; "other" would need a new one.
    if (store.GetNode("other", "obj") != nullptr) return 12;  // no new namespace
    unsigned char byte = 'x';
    if (store.SetData(node.get(), &byte, 1, nullptr) != 0) return 13;
    if (store.RemoveNodeData(node.get()) != 0) return 14;
    return 0;
  });
  // The child's chmod changed the real tree, so the write bits are restored before the checks and
  // before the fixture has to remove it.
  chmod(At("ns").c_str(), 0777);
  chmod(Root().c_str(), 0777);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadAll(At("ns/obj")), "kept");
  EXPECT_EQ(SizeRecord(Root()), 4);
}

// When present is false the record is deleted and bytes is not used.
struct RecordCase {
  const char* what;
  bool present;
  std::string bytes;
};

// What a kill between a change and its count, or a lost update of a second
// process, leaves: the next store to open counts the bytes really stored.
TEST_F(StoreTest, OpenRewritesARecordThatDisagreesWithTheBytesStored) {
  const std::string le900k("\xa0\xbb\x0d\x00", 4);  // 900 000
  // Read as little-endian, "too low" is 16 and "negative" is -1 as a signed 32-bit number. "short"
  // and "too long" begin with the right bytes for 500 000, so a wrong file length alone must also
  // cause a rewrite.
  const RecordCase cases[] = {
      {"missing", false, ""},
      {"short", true, std::string("\x20\xa1", 2)},
      {"too high", true, le900k},
      {"too low", true, std::string("\x10\x00\x00\x00", 4)},
      {"negative", true, std::string("\xff\xff\xff\xff", 4)},
      {"too long", true, std::string("\x20\xa1\x07\x00\x00\x00\x00\x01", 8)},
  };
  const std::string kHalf(250000, 'h');
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.what);
    storetest::RemoveTree(Root());
    {
      // This store is closed before the record is damaged; the one opened below has to do the
      // repair.
      PersistentStorage store(1000000, 1000000);
      ASSERT_EQ(Set(store, "saves", "game", kHalf), 1);
      ASSERT_EQ(Set(store, "other", "game", kHalf), 1);
    }
    if (c.present)
      storetest::WriteAll(At("storage.dat"), c.bytes);
    else
      ASSERT_EQ(unlink(At("storage.dat").c_str()), 0);
    PersistentStorage store(1000000, 1000000);
    EXPECT_EQ(ReadAll(At("storage.dat")), std::string("\x20\xa1\x07\x00", 4));  // 500 000
    EXPECT_EQ(store.GetTotalDataSize(), 500000);
    // 700 000 fit the limit: nothing may be evicted for this write.
    ASSERT_EQ(Set(store, "new", "game", std::string(200000, 'n')), 1);
    // Had the record of 900 000 been believed, 200 000 more would have passed the limit of 1 000
    // 000 and evicted one of these saves.
    EXPECT_EQ(ReadAll(At("saves/game")), kHalf);
    EXPECT_EQ(ReadAll(At("other/game")), kHalf);
    EXPECT_EQ(SizeRecord(Root()), 700000);
    // No cleanup was started at all.
    EXPECT_EQ(store.CleanupState(), 0);
  }
}

}  // namespace

}  // namespace vz
