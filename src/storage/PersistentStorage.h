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
#include <memory>
#include <string>
#include <vector>

#include "storage/PersistentStorageNode.h"
#include "storage/ScratchArea.h"
#include "storage/StoreTree.h"
#include "storage/UniqueFd.h"

class WMClientInterface;

namespace vz {

class DblLnkList;

// The root and the size record's path, filled when a store is made.
extern char PERSISTENCE_ROOT_DIRECTORY[1024];
extern char PERSISTENCE_TOTAL_SIZE_FILE[1024];

class PersistentStorage {
 public:
  PersistentStorage(unsigned long maxTotalSize, unsigned long nameSpaceLimit);
  PersistentStorage(const PersistentStorage&) = delete;
  PersistentStorage& operator=(const PersistentStorage&) = delete;

  // A new node for the object, or null when either text is missing, the
  // path would leave the root or address the root, the size record or a
  // folder the listing hides, or a link stands on the namespace's path.
  // Makes the namespace's directory, or takes the one the store keeps open
  // as it is, without a stat: should another process have removed it
  // meanwhile, every access through the node walks again, making it anew or
  // failing on a link found there.
  std::unique_ptr<PersistentStorageNode> GetNode(const char* nameSpace, const char* name);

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

  // Empty when the root did not fit its buffer.
  const std::string& RootDirectory() const { return m_rootDirectory; }
  // 2 once an eviction ran, until ResetCleanup: one eviction between resets.
  uint16_t CleanupState() const { return m_cleanupState; }
  void ResetCleanup() { m_cleanupState = 0; }

 private:
  // An object's folder, opened, and where it sits in the index.
  struct Place {
    int folder = -1;        // borrowed from the store's folder cache
    std::string folderKey;  // "a/b": the folder below the root
    std::string name;       // the file inside it
  };
  // Makes the namespace's folders on the way, not a name's own. False with
  // errno set; ENOENT when a folder of the name is missing. With `unchecked`,
  // a kept folder is used without asking whether it was removed.
  bool Locate(const PersistentStorageNode* node, bool unchecked, Place* place);

  // Makes the root when missing, opens it, the lock and the record, sweeps
  // abandoned scratch areas, scans the tree and repairs the record.
  void Open();
  void Close();
  bool Attach();
  // The same folder kept open for the next operation (most go to the folder
  // of the one before), checked to be still linked unless `unchecked`; -1
  // with errno set.
  int CachedFolder(const std::vector<std::string>& parts, size_t count, size_t create,
                   bool unchecked);
  // SetData's work: 1 written, 0 failed (reported), -1 when the kept folder,
  // used unchecked, was gone or the write needs an eviction: nothing changed.
  int WriteObject(PersistentStorageNode* node, const unsigned char* data, unsigned long length,
                  bool unchecked);
  uint64_t ReadRecord() const;
  bool WriteRecord(uint64_t total);
  // Under the lock: evicts for a write into `folderKey` (at most once between
  // resets), the namespaces chosen in *victims, *total lowered by what went.
  bool MakeRoom(const std::string& folderKey, uint64_t* total, std::vector<std::string>* victims);
  // Under the lock, after a write that evicted: the written namespace's other
  // objects go now that the new value is in place.
  void FinishEviction(const Place& place, const std::vector<std::string>& victims, uint64_t total,
                      int64_t delta);
  // Replaces the object with the bytes; the record changes by *delta on the
  // way. With `assumedNew` the object is taken to be absent (*delta is then
  // the length) and the rename refuses to replace anything; when the name
  // turns out to be taken, *delta is measured again.
  bool ReplaceObject(Place& place, const unsigned char* data, unsigned long length, uint64_t total,
                     int64_t* delta, bool assumedNew);
  // Renames the scratch file `name` over the object, the record changed by
  // `delta` first and put back when the rename fails; errno tells why.
  bool MoveIntoPlace(int scratch, const std::string& name, const Place& place, uint64_t total,
                     int64_t delta, unsigned int renameFlags);

  std::string m_rootDirectory;  // empty when the root did not fit its buffer
  uint32_t m_maxTotalSize;
  int m_totalSize;            // the record's value when it was last read or written
  uint32_t m_nameSpaceLimit;  // also the amount one eviction frees
  uint16_t m_cleanupState;

  StoreTree m_tree;
  UniqueFd m_lockFd;
  UniqueFd m_recordFd;
  ScratchArea m_scratch;
  bool m_reopen = false;    // DeleteAll removed the root: the next use makes it again
  std::string m_folderKey;  // what m_folder is, "" when nothing is kept
  UniqueFd m_folder;
};

}  // namespace vz
