// Listing the store's tree and evicting whole namespaces.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "storage/PersistentStorage.h"
#include "util/FileOperations.h"

namespace {

bool IsDotEntry(const char* name) {
  return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// Whether the listing marks the entry as a directory; a link is not one, so
// the walk never follows a link out of the root.
bool ListedAsDirectory(const std::string& dir, const struct dirent* entry) {
  if (entry->d_type != DT_UNKNOWN) return entry->d_type == DT_DIR;
  struct stat st;
  std::string path = dir + "/" + entry->d_name;
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Appends a new node; false when it cannot be made.
bool Append(DblLnkList* list, const std::string& nameSpace, const char* name) {
  PersistentStorageNode* node = new (std::nothrow) PersistentStorageNode(nameSpace.c_str(), name);
  if (node == nullptr || !node->IsValid()) {
    delete node;
    return false;
  }
  list->PushBack(node);
  return true;
}

bool SameNameSpace(const PersistentStorageNode* a, const PersistentStorageNode* b) {
  return std::strcmp(a->m_nameSpace, b->m_nameSpace) == 0;
}

}  // namespace

int PersistentStorage::ListNameSpaceNodes(const char* nameSpace, DblLnkList* list) {
  if (nameSpace == nullptr || list == nullptr) return 0;
  std::string dirPath = PathOf(nameSpace);
  DIR* dir = dirPath.empty() ? nullptr : opendir(dirPath.c_str());
  if (dir == nullptr) return 0;
  int result = 1;
  while (struct dirent* entry = readdir(dir)) {
    if (IsDotEntry(entry->d_name) || ListedAsDirectory(dirPath, entry)) continue;
    if (!Append(list, std::string(nameSpace) + "/" + entry->d_name, nullptr)) {
      result = 0;
      break;
    }
  }
  closedir(dir);
  return result;
}

int PersistentStorage::ListAllNodes(DblLnkList* list) {
  if (list == nullptr || m_rootDirectory.empty()) return 0;
  std::vector<std::string> toVisit{"."};
  while (!toVisit.empty()) {
    std::string location = toVisit.back();
    toVisit.pop_back();
    std::string dirPath = PathOf(location.c_str());
    DIR* dir = opendir(dirPath.c_str());
    if (dir == nullptr) continue;
    while (struct dirent* entry = readdir(dir)) {
      const char* name = entry->d_name;
      if (IsDotEntry(name)) continue;
      if (ListedAsDirectory(dirPath, entry)) {
        if (name[0] != '.') toVisit.push_back(location + "/" + name);
        continue;
      }
      // The root holds only the size record and namespace directories: no
      // namespace can name a file directly in it, so such a file is no object.
      if (std::strcmp(name, "storage.dat") == 0 || location == ".") continue;
      if (!Append(list, location, name)) break;
    }
    closedir(dir);
  }
  return 1;
}

int PersistentStorage::IsOlder(PersistentStorageNode* a, PersistentStorageNode* b) {
  if (a == nullptr || b == nullptr) return 0;
  char* pathA = GetAbsPath(a);
  char* pathB = GetAbsPath(b);
  int older = 0;
  if (pathA != nullptr && pathB != nullptr) {
    struct stat statA {
    }, statB{};
    if (stat(pathA, &statA) != 0)
      statA = {};
    else if (stat(pathB, &statB) != 0)
      statB = {};
    older = statA.st_atim.tv_sec < statB.st_atim.tv_sec ? 1 : 0;
  }
  delete[] pathA;
  delete[] pathB;
  return older;
}

int PersistentStorage::RemoveNameSpace(const char* nameSpace) {
  if (nameSpace == nullptr) return 0;
  DblLnkList files(nullptr);
  if (ListNameSpaceNodes(nameSpace, &files) == 0) return 0;
  for (DblLnkIterator it(&files); !it.AtEnd(); it.Next())
    if (RemoveNodeData(static_cast<PersistentStorageNode*>(it.Current())) == 0) return 0;
  // Fails while a nested namespace's directory is still inside.
  return rmdir(PathOf(nameSpace).c_str()) == 0 ? 1 : 0;
}

// The least recently accessed object; ties go to the earlier one in the list.
PersistentStorageNode* PersistentStorage::PickVictim(DblLnkList* nodes) {
  auto* victim = static_cast<PersistentStorageNode*>(nodes->Begin());
  for (DblLnkNode* n = nodes->GetNextNode(victim); n != nullptr; n = nodes->GetNextNode(n)) {
    auto* candidate = static_cast<PersistentStorageNode*>(n);
    if (IsOlder(candidate, victim)) victim = candidate;
  }
  return victim;
}

int PersistentStorage::CleanUp(int amount) {
  if (amount < 0) return 0;
  DblLnkList nodes(nullptr);
  ListAllNodes(&nodes);
  if (amount == 0) return 1;
  uint32_t freed = 0;
  while (nodes.Count() > 0) {
    PersistentStorageNode* victim = PickVictim(&nodes);
    std::string nameSpace = victim->m_nameSpace;
    unsigned long size = 0;
    if (GetNameSpaceDataSize(nameSpace.c_str(), &size) == 0) return 0;
    if (RemoveNameSpace(nameSpace.c_str()) == 0) return 0;
    for (DblLnkNode* n = nodes.Begin(); n != nodes.Sentinel();) {
      DblLnkNode* following = n->m_next;
      if (SameNameSpace(static_cast<PersistentStorageNode*>(n), victim) && n != victim) delete n;
      n = following;
    }
    delete victim;
    freed += static_cast<uint32_t>(size);
    if (freed >= static_cast<uint32_t>(amount)) return 1;
  }
  return 1;
}

int PersistentStorage::DeleteAll() {
  if (m_rootDirectory.empty()) return 0;
  struct stat st;
  bool exists = lstat(m_rootDirectory.c_str(), &st) == 0;
  if (exists && FileOperations::RemoveDir(m_rootDirectory.c_str()) != 0) {
    m_totalSize = -1;  // partly removed: the size record, if left, decides
    return 0;
  }
  if (exists) rmdir(m_rootDirectory.c_str());
  m_totalSize = 0;
  return 1;
}
