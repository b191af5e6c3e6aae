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

const size_t kObjectSize = 8 << 20;

// Writes the object over and over, alternating two fillings; tells the
// parent through `ready` once the first write is on disk.
[[noreturn]] void WriteForever(int ready) {
  PersistentStorage store(1u << 30, 1u << 30);
  std::unique_ptr<PersistentStorageNode> node(store.GetNode("ns", "big"));
  std::string fills[2] = {std::string(kObjectSize, 'A'), std::string(kObjectSize, 'B')};
  for (unsigned i = 0;; ++i) {
    const std::string& bytes = fills[i % 2];
    if (store.SetData(node.get(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), nullptr) != 1)
      _exit(3);
    if (i == 0 && write(ready, "r", 1) != 1) _exit(4);
  }
}

bool IsWhole(const std::string& bytes) {
  return bytes.size() == kObjectSize && bytes.find_first_not_of(bytes[0]) == std::string::npos &&
         (bytes[0] == 'A' || bytes[0] == 'B');
}

class AtomicWriteTest : public storetest::DataDirTest {};

TEST_F(AtomicWriteTest, KillMidWriteLeavesOldOrNewValue) {
  std::mt19937 random(12345);
  int interrupted = 0;
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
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
    EXPECT_EQ(storetest::SizeRecord(Root()), static_cast<int>(kObjectSize));
    if (!storetest::Entries(At(".pending")).empty()) ++interrupted;
    PersistentStorage reopened(1u << 30, 1u << 30);  // clears what the writer left
    EXPECT_TRUE(storetest::Entries(At(".pending")).empty());
  }
  // The kills must have hit writes in progress, or the test proved nothing.
  EXPECT_GT(interrupted, 0);
}

}  // namespace
