#include "storage/StoreIndex.h"

#include <algorithm>

namespace vz {

bool StoreIndex::IsCandidate(const std::string& name) { return name != "storage.dat"; }

// The folder's oldest access may have been this object's: found again when needed.
void StoreIndex::Forget(Folder& folder, const Object& object, const std::string& name) {
  folder.bytes -= object.size;
  if (IsCandidate(name) && object.accessed <= folder.oldest) folder.oldestKnown = false;
}

void StoreIndex::Recount(Folder& folder) {
  folder.hasCandidate = false;
  for (const auto& [name, object] : folder.objects) {
    if (!IsCandidate(name)) continue;
    if (!folder.hasCandidate || object.accessed < folder.oldest) folder.oldest = object.accessed;
    folder.hasCandidate = true;
  }
  folder.oldestKnown = true;
}

void StoreIndex::Put(const std::string& folderName, const std::string& name, uint64_t size,
                     int64_t accessed) {
  Folder& folder = m_folders[folderName];
  auto found = folder.objects.find(name);
  if (found != folder.objects.end()) {
    Forget(folder, found->second, name);
    found->second = {size, accessed};
  } else {
    folder.objects.emplace(name, Object{size, accessed});
  }
  folder.bytes += size;
  if (!IsCandidate(name) || !folder.oldestKnown) return;
  if (!folder.hasCandidate || accessed < folder.oldest) folder.oldest = accessed;
  folder.hasCandidate = true;
}

void StoreIndex::Touch(const std::string& folderName, const std::string& name, int64_t accessed) {
  auto folder = m_folders.find(folderName);
  if (folder == m_folders.end()) return;
  auto found = folder->second.objects.find(name);
  if (found != folder->second.objects.end()) Put(folderName, name, found->second.size, accessed);
}

void StoreIndex::Remove(const std::string& folderName, const std::string& name) {
  auto folder = m_folders.find(folderName);
  if (folder == m_folders.end()) return;
  auto found = folder->second.objects.find(name);
  if (found == folder->second.objects.end()) return;
  Forget(folder->second, found->second, name);
  folder->second.objects.erase(found);
  if (folder->second.objects.empty()) m_folders.erase(folder);
}

void StoreIndex::RemoveFolder(const std::string& folder) { m_folders.erase(folder); }

bool StoreIndex::Holds(const std::string& folderName, const std::string& name) const {
  auto folder = m_folders.find(folderName);
  return folder != m_folders.end() && folder->second.objects.count(name) != 0;
}

uint64_t StoreIndex::FolderBytes(const std::string& folderName) const {
  auto folder = m_folders.find(folderName);
  return folder == m_folders.end() ? 0 : folder->second.bytes;
}

std::vector<std::string> StoreIndex::Victims(uint64_t amount) {
  std::vector<std::pair<int64_t, const std::string*>> byAge;
  for (auto& [name, folder] : m_folders) {
    if (!folder.oldestKnown) Recount(folder);
    if (folder.hasCandidate) byAge.push_back({folder.oldest, &name});
  }
  // Stable: folders come in name order, which settles ties.
  std::stable_sort(byAge.begin(), byAge.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> victims;
  uint64_t freed = 0;
  for (const auto& [oldest, name] : byAge) {
    if (amount == 0 || freed >= amount) break;
    victims.push_back(*name);
    freed += m_folders[*name].bytes;
  }
  return victims;
}

}  // namespace vz
