#pragma once

namespace vz {
// The store's advisory lock: an exclusive flock on the lock file beside the
// size record, held for one read-modify-write of the record (and the object
// change it counts) or one eviction, so that two processes sharing the store
// never count the same bytes twice or miss each other's. Without a lock file
// (a read-only store) nothing is locked: nothing can be changed either.
class StoreLock {
 public:
  explicit StoreLock(int lockFd);
  ~StoreLock();
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;

 private:
  int m_fd;  // -1 when nothing is held
};

}  // namespace vz
