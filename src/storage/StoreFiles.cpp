#include "storage/StoreFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace storefiles {
namespace {

// Scratch names are unique within the process by the counter and across
// processes sharing the root by the process id.
std::string ScratchName(const std::string& scratchDir) {
  static std::atomic<unsigned long> counter{0};
  char name[64];
  std::snprintf(name, sizeof name, "/%ld.%lu", static_cast<long>(getpid()), ++counter);
  return scratchDir + name;
}

int OpenScratch(const std::string& scratchDir, const std::string& path) {
  const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
  int fd = open(path.c_str(), flags, 0664);
  if (fd < 0 && errno == ENOENT && mkdir(scratchDir.c_str(), 0777) == 0)
    fd = open(path.c_str(), flags, 0664);
  return fd;
}

// Writes everything or reports how far it got; a full disk ends the loop.
unsigned long WriteAll(int fd, const unsigned char* data, unsigned long length) {
  unsigned long done = 0;
  while (done < length) {
    ssize_t n = write(fd, data + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<unsigned long>(n);
  }
  return done;
}

// unlink without disturbing the errno of the failure being reported.
void Discard(const std::string& path) {
  int saved = errno;
  unlink(path.c_str());
  errno = saved;
}

ReadResult ReadOpenFile(int fd, unsigned char* buffer, unsigned long capacity,
                        unsigned long* size) {
  struct stat st;
  if (fstat(fd, &st) != 0) return ReadResult::kFailed;
  if (!S_ISREG(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return ReadResult::kFailed;
  }
  if (static_cast<unsigned long long>(st.st_size) > capacity) {
    *size = static_cast<unsigned long>(st.st_size);
    return ReadResult::kTooLarge;
  }
  unsigned long want = static_cast<unsigned long>(st.st_size), done = 0;
  while (done < want) {
    ssize_t n = read(fd, buffer + done, want - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ReadResult::kFailed;
    if (n == 0) {
      errno = EIO;  // the file shrank while it was read
      return ReadResult::kFailed;
    }
    done += static_cast<unsigned long>(n);
  }
  *size = want;
  return ReadResult::kRead;
}

}  // namespace

ReplaceResult ReplaceFile(const std::string& scratchDir, const std::string& target,
                          const unsigned char* data, unsigned long length) {
  std::string scratch = ScratchName(scratchDir);
  int fd = OpenScratch(scratchDir, scratch);
  if (fd < 0) return ReplaceResult::kOpenFailed;
  unsigned long written = WriteAll(fd, data, length);
  int writeErrno = errno;
  if (close(fd) != 0 && written == length) {
    written = 0;  // a deferred write error (e.g. a full disk on NFS) surfaces at close
    writeErrno = errno;
  }
  if (written != length) {
    errno = writeErrno != 0 ? writeErrno : EIO;
    Discard(scratch);
    return ReplaceResult::kShortWrite;
  }
  if (rename(scratch.c_str(), target.c_str()) != 0) {
    Discard(scratch);
    return ReplaceResult::kRenameFailed;
  }
  return ReplaceResult::kReplaced;
}

ReadResult ReadWholeFile(const std::string& path, unsigned char* buffer, unsigned long capacity,
                         unsigned long* size) {
  *size = 0;
  // Non-blocking so a stray FIFO in the tree cannot hang the engine thread.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT ? ReadResult::kMissing : ReadResult::kFailed;
  ReadResult result = ReadOpenFile(fd, buffer, capacity, size);
  int saved = errno;
  close(fd);
  errno = saved;
  return result;
}

}  // namespace storefiles
