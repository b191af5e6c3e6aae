#include "storage/StoreTree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "storage/StoreFiles.h"

namespace vz {

namespace {

std::vector<std::string> SplitKey(const std::string& key) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t slash; (slash = key.find('/', start)) != std::string::npos; start = slash + 1)
    parts.push_back(key.substr(start, slash - start));
  parts.push_back(key.substr(start));
  return parts;
}

}  // namespace

bool StoreTree::Open(const std::string& root) {
  m_index.Clear();
  m_root.Reset(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return m_root.Valid();
}

void StoreTree::Close() {
  m_root.Reset();
  m_index.Clear();
}

UniqueFd StoreTree::OpenFolder(const std::vector<std::string>& parts, size_t count,
                               size_t create) const {
  UniqueFd folder;
  for (size_t i = 0; i < count; ++i) {
    folder = storefiles::OpenDirectory(i == 0 ? m_root.Get() : folder.Get(), parts[i], i < create);
    if (!folder.Valid()) break;
  }
  return folder;
}

void StoreTree::WalkObjects(const ObjectVisit& visit) const {
  if (!m_root.Valid()) return;
  // The root holds the size record, the lock, the scratch folder and
  // namespace folders; files there are no objects, and a folder named like
  // the record (left by an older store) is no namespace.
  std::vector<std::string> toVisit;
  for (const std::string& name : storefiles::ListNames(m_root.Get()))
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

uint64_t StoreTree::Scan() {
  m_index.Clear();
  uint64_t total = 0;
  WalkObjects(
      [&](const std::string& folder, const std::string& name, uint64_t size, int64_t accessed) {
        m_index.Put(folder, name, size, accessed);
        total += size;
      });
  return total;
}

void StoreTree::RemoveFolderObjects(const std::string& folderKey, const std::string& keep,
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

bool StoreTree::RemoveFolder(const std::string& folderKey, uint64_t* freed) {
  std::vector<std::string> parts = SplitKey(folderKey);
  UniqueFd parent = OpenFolder(parts, parts.size() - 1, 0);
  if (parts.size() > 1 && !parent.Valid()) return false;
  RemoveFolderObjects(folderKey, std::string(), freed);
  m_index.RemoveFolder(folderKey);
  // Fails while a nested namespace's folder or a foreign entry is still inside.
  int parentFd = parts.size() > 1 ? parent.Get() : m_root.Get();
  return unlinkat(parentFd, parts.back().c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT;
}

bool StoreTree::Evict(const std::vector<std::string>& victims, const std::string& spare,
                      uint64_t* freed) {
  for (const std::string& victim : victims)
    if (victim != spare && !RemoveFolder(victim, freed)) return false;
  return true;
}

}  // namespace vz
