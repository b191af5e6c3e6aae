#pragma once
// The shared-object store on disk. Each object is one file under the root
// (root/namespace/name) holding exactly the bytes the engine stored; the
// running total of all objects lives in the 4-byte record root/storage.dat.
// When a write would pass the total limit, whole namespaces are evicted,
// least recently accessed first. Used on the engine thread only; other
// processes may share the root (see StoreLock).
//
// Rules every change keeps, so that a process killed at any point leaves
// each object with its old or its new value and the next open repairs the
// record:
//  1. A new value is written to the store's scratch area and renamed over
//     the object; the record is changed in place by one 4-byte write.
//  2. Each change of an object and of the record happens under the lock, the
//     record read afresh, its write before the rename or unlink it counts
//     (and undone when that fails): a failed record write changes nothing.
//     An eviction's removals are counted by one write after them.
//  3. Opening a store scans the tree once (the same scan fills the index)
//     and rewrites the record when it differs from the bytes really stored.
//  4. Every path is walked from the root's descriptor without following a
//     link; a link in the tree is a foreign entry, never an object.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "storage/ScratchArea.h"
#include "storage/StoreIndex.h"
#include "storage/UniqueFd.h"
#include "util/DblLnkList.h"

class WMClientInterface;

namespace vz {


// The root and the size record's path, filled when a store is made.
extern char PERSISTENCE_ROOT_DIRECTORY[1024];
extern char PERSISTENCE_TOTAL_SIZE_FILE[1024];

// One object (namespace and name) or, with a null name, a path named by its
// namespace alone. Nodes listed from disk carry namespaces beginning with "./".
class PersistentStorageNode : public DblLnkNode {
 public:
  PersistentStorageNode(const char* nameSpace, const char* objectName);
  ~PersistentStorageNode() override;

  // New text, owned by the caller (delete[]): namespace "/" name, or the
  // namespace alone when there is no name.
  char* GetLocation() const;
  bool IsValid() const;  // false when a copy of the texts could not be made

  char* m_nameSpace;   // owned
  char* m_objectName;  // owned; null for a namespace-only node
};

class PersistentStorage {
 public:
  PersistentStorage(unsigned long maxTotalSize, unsigned long nameSpaceLimit);
  ~PersistentStorage() {}
  PersistentStorage(const PersistentStorage&) = delete;
  PersistentStorage& operator=(const PersistentStorage&) = delete;

  // A new node for the object, or null when either text is missing, the
  // path would leave the root or address the root, the size record or a
  // folder the listing hides, or a link stands on the namespace's path.
  // Creates the namespace's directory.
  PersistentStorageNode* GetNode(const char* nameSpace, const char* name);

  int GetDataSize(PersistentStorageNode* node, unsigned long* size);
  // *length holds the buffer's size on entry and the object's size on return.
  // An object larger than the buffer is not copied and the result is 0.
  int GetData(PersistentStorageNode* node, unsigned char* buffer, unsigned long* length);
  int SetData(PersistentStorageNode* node, const unsigned char* data, unsigned long length,
              WMClientInterface* host);
  int RemoveNodeData(PersistentStorageNode* node);

  // The bytes of the objects directly in the namespace, as the index knows them.
  int GetNameSpaceDataSize(const char* nameSpace, unsigned long* size);
  int ListAllNodes(DblLnkList* list);
  int RemoveNameSpace(const char* nameSpace);
  int CleanUp(int amount);

  int GetTotalDataSize();
  int UpdateStorageSize(int delta);
  int DeleteAll();

  std::string m_rootDirectory;  // empty when the root did not fit its buffer
  uint32_t m_maxTotalSize;
  int m_totalSize;            // the record's value when it was last read or written
  uint32_t m_nameSpaceLimit;  // also the amount one eviction frees
  uint16_t m_cleanupState;    // 2 once an eviction ran, until the handler's reset

 private:
  // An object's folder, opened, and where it sits in the index.
  struct Place {
    int folder = -1;        // borrowed from the store's folder cache
    std::string folderKey;  // "a/b": the folder below the root
    std::string name;       // the file inside it
  };
  // false with errno set; ENOENT when a folder on the way is missing.
  bool Locate(const PersistentStorageNode* node, bool createNameSpace, Place* place);

  // Makes the root when missing, opens it, the lock and the record, sweeps
  // abandoned scratch areas, scans the tree and repairs the record.
  void Open();
  void Close();
  bool Attach();
  // Walks parts[0..count) from the root, making the first `create` when missing.
  UniqueFd OpenFolder(const std::vector<std::string>& parts, size_t count, size_t create) const;
  // The same folder kept open for the next operation (most go to the folder
  // of the one before); -1 with errno set.
  int CachedFolder(const std::vector<std::string>& parts, size_t count, size_t create);
  using ObjectVisit = std::function<void(const std::string& folder, const std::string& name,
                                         uint64_t size, int64_t accessed)>;
  // Every plain file in a namespace folder below the root, folders visited
  // most recently found first.
  void WalkObjects(const ObjectVisit& visit) const;
  // Fills the index from the disk; the bytes stored.
  uint64_t Scan();
  uint64_t ReadRecord() const;
  bool WriteRecord(uint64_t total);
  // Under the lock: evicts for a write into `folderKey` (at most once between
  // resets), the namespaces chosen in *victims, *total lowered by what went.
  bool MakeRoom(const std::string& folderKey, uint64_t* total, std::vector<std::string>* victims);
  // Under the lock. Removes the namespace folders in `victims` but `spare`,
  // stopping at the first that cannot go; bytes removed are added to *freed.
  bool Evict(const std::vector<std::string>& victims, const std::string& spare, uint64_t* freed);
  // Removes the folder's objects but `keep`; links and folders inside stay.
  void RemoveFolderObjects(const std::string& folderKey, const std::string& keep, uint64_t* freed);
  bool RemoveFolder(const std::string& folderKey, uint64_t* freed);
  // Replaces the object with the bytes; the record changes by `delta` on the way.
  bool ReplaceObject(Place& place, const unsigned char* data, unsigned long length,
                     uint64_t total, int64_t delta);

  UniqueFd m_rootFd;
  UniqueFd m_lockFd;
  UniqueFd m_recordFd;
  StoreIndex m_index;
  ScratchArea m_scratch;
  bool m_reopen = false;
  std::string m_folderKey;  // what m_folder is, "" when nothing is kept
  UniqueFd m_folder;  // DeleteAll removed the root: the next use makes it again
};

}  // namespace vz
