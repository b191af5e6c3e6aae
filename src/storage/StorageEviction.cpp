// Walking the store's tree and evicting whole namespaces.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>
#include <string>
#include <utility>
#include <vector>

#include "storage/PersistentStorage.h"
#include "storage/ScratchArea.h"
#include "storage/StoreFiles.h"
#include "storage/StoreLock.h"
#include "util/FileOperations.h"

namespace vz {

namespace {

const char kSizeRecord[] = "storage.dat";

std::vector<std::string> SplitKey(const std::string& key) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t slash; (slash = key.find('/', start)) != std::string::npos; start = slash + 1)
    parts.push_back(key.substr(start, slash - start));
  parts.push_back(key.substr(start));
  return parts;
}

}  // namespace

void PersistentStorage::WalkObjects(const ObjectVisit& visit) const {
  if (!m_rootFd.Valid()) return;
  // The root holds the size record, the lock, the scratch folder and
  // namespace folders; files there are no objects, and a folder named like
  // the record (left by an older store) is no namespace.
  std::vector<std::string> toVisit;
  for (const std::string& name : storefiles::ListNames(m_rootFd.Get()))
    if (name[0] != '.' && name != kSizeRecord) toVisit.push_back(name);
  while (!toVisit.empty()) {
    std::string folderKey = std::move(toVisit.back());
    toVisit.pop_back();
    std::vector<std::string> parts = SplitKey(folderKey);
    UniqueFd folder = OpenFolder(parts, parts.size(), 0);
    if (!folder.Valid()) continue;  // a link or a file where a folder was found
    for (const std::string& name : storefiles::ListNames(folder.Get())) {
      uint64_t size = 0;
      int64_t accessed = 0;
      storefiles::ObjectState state = storefiles::Inspect(folder.Get(), name, &size, &accessed);
      if (state == storefiles::ObjectState::kRegular)
        visit(folderKey, name, size, accessed);
      else if (state == storefiles::ObjectState::kForeign && name[0] != '.')
        toVisit.push_back(folderKey + "/" + name);  // opened without following when its turn comes
    }
  }
}

uint64_t PersistentStorage::Scan() {
  m_index.Clear();
  uint64_t total = 0;
  WalkObjects([&](const std::string& folder, const std::string& name, uint64_t size,
                  int64_t accessed) {
    m_index.Put(folder, name, size, accessed);
    total += size;
  });
  return total;
}

int PersistentStorage::ListAllNodes(DblLnkList* list) {
  if (list == nullptr || m_rootDirectory.empty()) return 0;
  bool complete = true;
  WalkObjects([&](const std::string& folder, const std::string& name, uint64_t, int64_t) {
    if (!complete || name == kSizeRecord) return;  // never offered for eviction
    std::string nameSpace = "./" + folder;
    auto* node = new (std::nothrow) PersistentStorageNode(nameSpace.c_str(), name.c_str());
    complete = node != nullptr && node->IsValid();
    if (complete)
      list->PushBack(node);
    else
      delete node;
  });
  return 1;
}

void PersistentStorage::RemoveFolderObjects(const std::string& folderKey, const std::string& keep,
                                            uint64_t* freed) {
  std::vector<std::string> parts = SplitKey(folderKey);
  UniqueFd folder = OpenFolder(parts, parts.size(), 0);
  if (!folder.Valid()) return;
  // Each file is measured as it goes: a second process may have changed
  // it since this store's index learned its size.
  for (const std::string& name : storefiles::ListNames(folder.Get())) {
    uint64_t size = 0;
    if (name == keep ||
        storefiles::Inspect(folder.Get(), name, &size) != storefiles::ObjectState::kRegular)
      continue;
    if (unlinkat(folder.Get(), name.c_str(), 0) != 0) continue;
    *freed += size;
    m_index.Remove(folderKey, name);
  }
}

bool PersistentStorage::RemoveFolder(const std::string& folderKey, uint64_t* freed) {
  std::vector<std::string> parts = SplitKey(folderKey);
  UniqueFd parent = OpenFolder(parts, parts.size() - 1, 0);
  if (parts.size() > 1 && !parent.Valid()) return false;
  RemoveFolderObjects(folderKey, std::string(), freed);
  m_index.RemoveFolder(folderKey);
  // Fails while a nested namespace's folder or a foreign entry is still inside.
  int parentFd = parts.size() > 1 ? parent.Get() : m_rootFd.Get();
  return unlinkat(parentFd, parts.back().c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT;
}

bool PersistentStorage::Evict(const std::vector<std::string>& victims, const std::string& spare,
                              uint64_t* freed) {
  for (const std::string& victim : victims)
    if (victim != spare && !RemoveFolder(victim, freed)) return false;
  return true;
}

int PersistentStorage::CleanUp(int amount) {
  if (amount < 0) return 0;
  if (amount == 0 || !m_rootFd.Valid()) return 1;
  StoreLock lock(m_lockFd.Get());
  uint64_t total = ReadRecord(), freed = 0;
  bool evicted = Evict(m_index.Victims(static_cast<uint64_t>(amount)), std::string(), &freed);
  if (freed != 0) WriteRecord(total > freed ? total - freed : 0);
  return evicted ? 1 : 0;
}

int PersistentStorage::DeleteAll() {
  if (m_rootDirectory.empty()) return 0;
  int removed;
  {
    StoreLock lock(m_lockFd.Get());
    struct stat st;
    bool exists = lstat(m_rootDirectory.c_str(), &st) == 0;
    removed = !exists || (FileOperations::RemoveDir(m_rootDirectory.c_str()) == 0 &&
                          rmdir(m_rootDirectory.c_str()) == 0);
  }
  // Whatever stays is counted by the next open, which also makes the root again.
  Close();
  m_reopen = true;
  return removed ? 1 : 0;
}

}  // namespace vz
