#include "storage/ScratchArea.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "storage/StoreFiles.h"

namespace vz {

namespace {

const char kPendingFolder[] = ".pending";  // the listing never visits "." folders

// root/.pending as a real folder: anything else of that name (a file, a
// link that could lead writes outside the root) is removed first.
UniqueFd OpenPending(int rootFd) {
  UniqueFd pending = storefiles::OpenDirectory(rootFd, kPendingFolder, true);
  if (!pending.Valid() && (errno == ELOOP || errno == ENOTDIR)) {
    unlinkat(rootFd, kPendingFolder, 0);
    pending = storefiles::OpenDirectory(rootFd, kPendingFolder, true);
  }
  return pending;
}

}  // namespace

void ScratchArea::Close() {
  if (m_area.Valid()) {
    storefiles::EmptyDirectory(m_area.Get());
    unlinkat(m_pending.Get(), m_name.c_str(), AT_REMOVEDIR);
  }
  m_area.Reset();
  m_pending.Reset();
}

void ScratchArea::RemoveAbandoned(int rootFd) {
  UniqueFd pending = storefiles::OpenDirectory(rootFd, kPendingFolder, false);
  if (!pending.Valid()) {
    if (errno == ELOOP || errno == ENOTDIR) unlinkat(rootFd, kPendingFolder, 0);
    return;
  }
  for (const std::string& name : storefiles::ListNames(pending.Get())) {
    UniqueFd area = storefiles::OpenDirectory(pending.Get(), name, false);
    if (!area.Valid()) {
      unlinkat(pending.Get(), name.c_str(), 0);
      continue;
    }
    if (flock(area.Get(), LOCK_EX | LOCK_NB) != 0) continue;  // its owner is alive
    storefiles::EmptyDirectory(area.Get());
    unlinkat(pending.Get(), name.c_str(), AT_REMOVEDIR);
  }
}

int ScratchArea::Fd(int rootFd) {
  if (m_area.Valid()) return m_area.Get();
  m_pending = OpenPending(rootFd);
  if (!m_pending.Valid()) return -1;
  // Unique across processes by the process id, within one by the counter.
  static std::atomic<unsigned long> areas{0};
  char name[48];
  std::snprintf(name, sizeof name, "%ld.%lu", static_cast<long>(getpid()), ++areas);
  UniqueFd area = storefiles::OpenDirectory(m_pending.Get(), name, true);
  if (!area.Valid() || flock(area.Get(), LOCK_EX | LOCK_NB) != 0) return -1;
  m_name = name;
  m_area = std::move(area);
  return m_area.Get();
}

std::string ScratchArea::NextName() { return std::to_string(++m_files); }

}  // namespace vz
