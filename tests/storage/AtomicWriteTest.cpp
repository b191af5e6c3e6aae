// A process killed in the middle of writing an object leaves the old value
// or the new one, never a torn or missing file, even when the write evicts
// the object's own namespace; the next store to open counts exactly the
// bytes stored.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "StoreFixture.h"
#include "harness/ForkedChild.h"
#include "harness/TempFolder.h"
#include "storage/PersistentStorage.h"

namespace vz {

namespace {

// Two values of different sizes, so every write also changes the size record.
const size_t kSizeA = 8 << 20, kSizeB = kSizeA - 1;

// Writes the object over and over, alternating the two values, through a
// store with these limits; each write may evict again. Tells the parent
// through `ready` once the first write is on disk.
[[noreturn]] void WriteForever(int ready, unsigned long totalLimit) {
  PersistentStorage store(totalLimit, 1);
  std::unique_ptr<PersistentStorageNode> node(store.GetNode("ns", "big"));
  std::string fills[2] = {std::string(kSizeA, 'A'), std::string(kSizeB, 'B')};
  for (unsigned i = 0;; ++i) {
    const std::string& bytes = fills[i % 2];
    store.ResetCleanup();  // as the handler's reset does
    if (store.SetData(node.get(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), nullptr) != 1)
      _exit(3);
    if (i == 0 && write(ready, "r", 1) != 1) _exit(4);
  }
}

bool IsWhole(const std::string& bytes) {
  if (bytes.empty() || bytes.find_first_not_of(bytes[0]) != std::string::npos) return false;
  return (bytes[0] == 'A' && bytes.size() == kSizeA) || (bytes[0] == 'B' && bytes.size() == kSizeB);
}

class AtomicWriteTest : public storetest::DataDirTest {
 protected:
  // Forks `writer`, lets it run for a random while after its first write and
  // kills it with SIGKILL.
  void KillAtRandom(const std::function<void(int ready)>& writer) {
    vzh::ForkedChild child(writer, 5);
    ASSERT_TRUE(child.Started());
    int ready = child.TakeReader();
    char byte = 0;
    ssize_t got = read(ready, &byte, 1);
    close(ready);
    ASSERT_EQ(got, 1);
    usleep(std::uniform_int_distribution<int>(0, 20000)(m_random));
    ASSERT_TRUE(child.Kill()) << "the writer stopped by itself";
  }

  std::mt19937 m_random{12345};
};

struct KillCase {
  const char* what;
  unsigned long totalLimit;
};

TEST_F(AtomicWriteTest, KillMidWriteLeavesOldOrNewValueAndARepairableRecord) {
  const KillCase cases[] = {
      {"plain replacing writes", 1ul << 30},
      // Both values pass the limit: every write evicts the only namespace,
      // the one being written.
      {"writes that evict their own namespace", kSizeB - 1},
  };
  for (const KillCase& c : cases) {
    SCOPED_TRACE(c.what);
    int interrupted = 0, lost = 0, lagging = 0;
    for (int round = 0; round < 12; ++round) {
      SCOPED_TRACE(round);
      storetest::RemoveTree(Root());  // a record lagging from the last kill would carry over
      KillAtRandom([&](int ready) { WriteForever(ready, c.totalLimit); });
      if (HasFatalFailure()) return;

      std::string value = storetest::ReadAll(At("ns/big"));
      lost += IsWhole(value) ? 0 : 1;
      EXPECT_TRUE(IsWhole(value)) << value.size() << " bytes";
      // The record may be one write ahead of the object; never torn or missing.
      int total = storetest::SizeRecord(Root());
      EXPECT_TRUE(total == static_cast<int>(kSizeA) || total == static_cast<int>(kSizeB)) << total;
      lagging += total != static_cast<int>(value.size()) ? 1 : 0;
      if (!storetest::ScratchFiles(Root()).empty()) ++interrupted;
      PersistentStorage reopened(c.totalLimit, 1);  // clears what the writer left
      EXPECT_TRUE(storetest::ScratchFiles(Root()).empty());
      EXPECT_EQ(storetest::SizeRecord(Root()), static_cast<int>(value.size()));
    }
    std::printf("%s: 12 kills, %d mid-write, %d objects lost, %d records repaired\n", c.what,
                interrupted, lost, lagging);
    // The kills must have hit writes in progress, or the test proved nothing.
    EXPECT_GT(interrupted, 0);
  }
}

}  // namespace

}  // namespace vz
