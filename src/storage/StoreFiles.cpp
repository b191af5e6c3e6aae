#include "storage/StoreFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace vz {

namespace storefiles {
namespace {

const int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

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

UniqueFd OpenDirectory(int parent, const std::string& name, bool create) {
  UniqueFd dir(openat(parent, name.c_str(), kDirectoryFlags));
  if (!dir.Valid() && errno == ENOENT && create) {
    if (mkdirat(parent, name.c_str(), 0777) != 0 && errno != EEXIST) return dir;
    dir.Reset(openat(parent, name.c_str(), kDirectoryFlags));
  }
  return dir;
}

ObjectState Inspect(int dir, const std::string& name, uint64_t* size, int64_t* accessed) {
  struct stat st;
  if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? ObjectState::kMissing : ObjectState::kFailed;
  if (!S_ISREG(st.st_mode)) return ObjectState::kForeign;
  *size = static_cast<uint64_t>(st.st_size);
  if (accessed != nullptr) *accessed = static_cast<int64_t>(st.st_atim.tv_sec);
  return ObjectState::kRegular;
}

bool WriteNewFile(int dir, const std::string& name, const unsigned char* data,
                  unsigned long length) {
  int fd = openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0664);
  if (fd < 0) return false;
  unsigned long written = WriteAll(fd, data, length);
  int writeErrno = errno;
  if (close(fd) != 0 && written == length) {
    written = 0;  // a deferred write error (e.g. a full disk on NFS) surfaces at close
    writeErrno = errno;
  }
  if (written == length) return true;
  errno = writeErrno != 0 ? writeErrno : EIO;
  Discard(dir, name);
  return false;
}

ReadResult ReadWholeFile(int dir, const std::string& name, unsigned char* buffer,
                         unsigned long capacity, unsigned long* size) {
  *size = 0;
  // Non-blocking so a stray FIFO in the tree cannot hang the engine thread.
  int fd = openat(dir, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) return errno == ENOENT ? ReadResult::kMissing : ReadResult::kFailed;
  ReadResult result = ReadOpenFile(fd, buffer, capacity, size);
  int saved = errno;
  close(fd);
  errno = saved;
  return result;
}

std::vector<std::string> ListNames(int dir) {
  std::vector<std::string> names;
  int listed = dup(dir);
  DIR* listing = listed >= 0 ? fdopendir(listed) : nullptr;
  if (listing == nullptr) {
    if (listed >= 0) close(listed);
    return names;
  }
  rewinddir(listing);  // the duplicate shares its position with `dir`
  while (struct dirent* entry = readdir(listing))
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
      names.push_back(entry->d_name);
  closedir(listing);
  return names;
}

bool EmptyDirectory(int dir) {
  bool emptied = true;
  for (const std::string& name : ListNames(dir)) {
    if (unlinkat(dir, name.c_str(), 0) == 0) continue;
    UniqueFd child = OpenDirectory(dir, name, false);
    emptied = child.Valid() && EmptyDirectory(child.Get()) &&
              unlinkat(dir, name.c_str(), AT_REMOVEDIR) == 0 && emptied;
  }
  return emptied;
}

void Discard(int dir, const std::string& name) {
  int saved = errno;
  unlinkat(dir, name.c_str(), 0);
  errno = saved;
}

}  // namespace storefiles

}  // namespace vz
