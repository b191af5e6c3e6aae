#pragma once
// The shared-object store on disk. Each object is one file under the root
// (root/namespace/name) holding exactly the bytes the engine stored; the
// running total of all objects lives in the 4-byte record root/storage.dat.
// When a write would pass the total limit, whole namespaces are evicted,
// least recently accessed first. Used on the engine thread only.
#include <cstdint>
#include <string>

#include "util/DblLnkList.h"

class WMClientInterface;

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

  // A new node for the object, or null when either text is missing or the
  // path would leave the root or address the root, the size record or a
  // folder the listing hides. Creates the namespace's directory.
  PersistentStorageNode* GetNode(const char* nameSpace, const char* name);
  char* GetAbsPath(PersistentStorageNode* node);  // new text (delete[]), null for null
  int EnsureDirectory(const char* path);

  int GetDataSize(PersistentStorageNode* node, unsigned long* size);
  // *length holds the buffer's size on entry and the object's size on return.
  // An object larger than the buffer is not copied and the result is 0.
  int GetData(PersistentStorageNode* node, unsigned char* buffer, unsigned long* length);
  int SetData(PersistentStorageNode* node, const unsigned char* data, unsigned long length,
              WMClientInterface* host);
  int RemoveNodeData(PersistentStorageNode* node);

  int GetNameSpaceDataSize(const char* nameSpace, unsigned long* size);
  int ListNameSpaceNodes(const char* nameSpace, DblLnkList* list);
  int ListAllNodes(DblLnkList* list);
  int RemoveNameSpace(const char* nameSpace);
  int IsOlder(PersistentStorageNode* a, PersistentStorageNode* b);
  int CleanUp(int amount);

  int GetTotalDataSize();
  int UpdateStorageSize(int delta);
  int DeleteAll();

  std::string m_rootDirectory;  // empty when the root did not fit its buffer
  uint32_t m_maxTotalSize;
  int m_totalSize;            // -1 until the size record is read
  uint32_t m_nameSpaceLimit;  // also the amount one eviction frees
  uint16_t m_cleanupState;    // 2 once an eviction ran, until the handler's reset

 private:
  std::string PathOf(const char* location) const;  // root "/" location
  std::string ScratchDirectory() const;
  PersistentStorageNode* PickVictim(DblLnkList* nodes);
};
