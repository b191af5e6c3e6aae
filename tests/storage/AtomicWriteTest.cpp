// A process killed in the middle of writing an object leaves the old value
// or the new one, never a torn file, and the size record stays whole.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <random>
#include <string>

#include "StoreFixture.h"
#include "storage/PersistentStorage.h"

namespace {

// Two values of different sizes, so every write also rewrites the size record.
const size_t kSizeA = 8 << 20, kSizeB = kSizeA - 1;

// Writes the object over and over, alternating the two values; tells the
// parent through `ready` once the first write is on disk.
[[noreturn]] void WriteForever(int ready) {
  PersistentStorage store(1u << 30, 1u << 30);
  std::unique_ptr<PersistentStorageNode> node(store.GetNode("ns", "big"));
  std::string fills[2] = {std::string(kSizeA, 'A'), std::string(kSizeB, 'B')};
  for (unsigned i = 0;; ++i) {
    const std::string& bytes = fills[i % 2];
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

class AtomicWriteTest : public storetest::DataDirTest {};

TEST_F(AtomicWriteTest, KillMidWriteLeavesOldOrNewValue) {
  std::mt19937 random(12345);
  int interrupted = 0;
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    storetest::RemoveTree(Root());  // a record lagging from the last kill would carry over
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(pipeFds[0]);
      WriteForever(pipeFds[1]);
    }
    close(pipeFds[1]);
    char ready = 0;
    ASSERT_EQ(read(pipeFds[0], &ready, 1), 1);
    close(pipeFds[0]);
    usleep(std::uniform_int_distribution<int>(0, 20000)(random));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: " << status;

    EXPECT_TRUE(IsWhole(storetest::ReadAll(At("ns/big"))));
    // The record may lag the object by the one write in between, but it is
    // always one of the two totals, never a torn or missing record.
    int total = storetest::SizeRecord(Root());
    EXPECT_TRUE(total == static_cast<int>(kSizeA) || total == static_cast<int>(kSizeB)) << total;
    if (!storetest::ScratchFiles(Root()).empty()) ++interrupted;
    PersistentStorage reopened(1u << 30, 1u << 30);  // clears what the writer left
    EXPECT_TRUE(storetest::ScratchFiles(Root()).empty());
  }
  // The kills must have hit writes in progress, or the test proved nothing.
  EXPECT_GT(interrupted, 0);
}

}  // namespace
