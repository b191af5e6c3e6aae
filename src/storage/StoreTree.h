#pragma once
// The namespace folders below the store's root and the index of the objects
// in them: walking the tree without following a link, and removing whole
// namespaces when the store evicts. Knows nothing of the size record or the
// lock; callers that change the tree hold the lock.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "storage/StoreIndex.h"
#include "storage/UniqueFd.h"

namespace vz {

class StoreTree {
 public:
  // The size record's name in the root; never a namespace, never an object
  // offered for eviction.
  static constexpr char kSizeRecord[] = "storage.dat";

  // Opens the root folder, forgetting the index; false when it cannot be opened.
  bool Open(const std::string& root);
  void Close();
  bool IsOpen() const { return m_root.Valid(); }
  int RootFd() const { return m_root.Get(); }
  StoreIndex& Index() { return m_index; }

  // Walks parts[0..count) from the root, making the first `create` when missing.
  UniqueFd OpenFolder(const std::vector<std::string>& parts, size_t count, size_t create) const;

  using ObjectVisit = std::function<void(const std::string& folder, const std::string& name,
                                         uint64_t size, int64_t accessed)>;
  // Every plain file in a namespace folder below the root, folders visited
  // most recently found first.
  void WalkObjects(const ObjectVisit& visit) const;
  // Fills the index from the disk; the bytes stored.
  uint64_t Scan();

  // Removes the namespace folders in `victims` but `spare`, stopping at the
  // first that cannot go; bytes removed are added to *freed.
  bool Evict(const std::vector<std::string>& victims, const std::string& spare, uint64_t* freed);
  // Removes the folder's objects but `keep`; links and folders inside stay.
  void RemoveFolderObjects(const std::string& folderKey, const std::string& keep, uint64_t* freed);
  bool RemoveFolder(const std::string& folderKey, uint64_t* freed);

 private:
  UniqueFd m_root;
  StoreIndex m_index;
};

}  // namespace vz
