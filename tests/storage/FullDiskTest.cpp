// A store on a small tmpfs, mounted in a mount namespace of the test's own
// (root only; skipped elsewhere): a write that exactly fills the disk either
// lands and is counted, or fails and leaves the old objects and record.
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "StoreFixture.h"
#include "harness/TempFolder.h"
#include "storage/PersistentStorage.h"

namespace vz {

namespace {

using storetest::ReadAll;
using storetest::Set;
using storetest::SizeRecord;

class FullDiskTest : public storetest::DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    // A private mount namespace: the mount goes away with the test's process.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      GTEST_SKIP() << "no mount namespace: " << std::strerror(errno);
    if (mount("tmpfs", m_dataDir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0)
      GTEST_SKIP() << "tmpfs not mounted: " << std::strerror(errno);
    m_mounted = true;
  }
  void TearDown() override {
    if (m_mounted) umount2(m_dataDir.c_str(), MNT_DETACH);
    DataDirTest::TearDown();
  }

  unsigned long FreeBytes() {
    struct statvfs vfs;
    return statvfs(Root().c_str(), &vfs) == 0 ? vfs.f_bavail * vfs.f_frsize : 0;
  }

  bool m_mounted = false;
};

struct FullCase {
  const char* what;
  bool recordEmptied;  // the record lost its block (as a damaged file would)
  bool lands;
};

TEST_F(FullDiskTest, WriteThatFillsTheDiskLandsCountedOrFailsLeavingBothAlone) {
  const FullCase cases[] = {
      // The record is changed in place: it needs no block of its own.
      {"record whole", false, true},
      // The record has to grow into a block the new object took: the write fails.
      {"record emptied", true, false},
  };
  for (const FullCase& c : cases) {
    SCOPED_TRACE(c.what);
    storetest::RemoveTree(Root());
    const std::string old(7 * 4096, 'o');
    PersistentStorage store(1 << 20, 1 << 20);
    ASSERT_EQ(Set(store, "ns", "old", old), 1);
    if (c.recordEmptied) {
      ASSERT_EQ(truncate(At("storage.dat").c_str(), 0), 0);
    }
    int recordBefore = SizeRecord(Root());
    const std::string fill(FreeBytes(), 'n');
    ASSERT_GT(fill.size(), 0u);
    testing::internal::CaptureStderr();
    int done = Set(store, "ns", "new", fill);
    testing::internal::GetCapturedStderr();
    std::string stored = ReadAll(At("ns/new"));
    std::printf("%s: write of %zu bytes %s; record %d for %zu bytes stored\n", c.what, fill.size(),
                done ? "done" : "failed", SizeRecord(Root()),
                old.size() + (stored == fill ? fill.size() : 0));
    EXPECT_EQ(done, c.lands ? 1 : 0);
    EXPECT_EQ(ReadAll(At("ns/old")), old);
    if (done) {
      EXPECT_EQ(stored, fill);
      EXPECT_EQ(SizeRecord(Root()), static_cast<int>(old.size() + fill.size()));
    } else {
      EXPECT_EQ(stored, "<missing>");
      EXPECT_EQ(SizeRecord(Root()), recordBefore);
      EXPECT_TRUE(storetest::ScratchFiles(Root()).empty());
    }
  }
}

}  // namespace

}  // namespace vz
