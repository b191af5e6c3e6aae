/*
 * Waits for an exclusive flock on construction, retrying when a signal interrupts, and unlocks on
 * destruction without closing the descriptor.
 */
#include "storage/StoreLock.h"

#include <sys/file.h>

#include <cerrno>

namespace vz {

StoreLock::StoreLock(int lockFd) : m_fd(-1) {
  if (lockFd < 0) return;
  int result;
  do {
    result = flock(lockFd, LOCK_EX);
  } while (result != 0 && errno == EINTR);
  if (result == 0) m_fd = lockFd;
}

StoreLock::~StoreLock() {
  if (m_fd >= 0) flock(m_fd, LOCK_UN);
}

}  // namespace vz
