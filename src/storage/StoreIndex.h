#pragma once
// What the store knows of its objects without asking the disk: the size and
// last access of every object, by namespace folder, and each folder's bytes.
// Learned by the scan when a store opens and kept current by every write,
// read, delete and eviction, so the namespace limit costs one look-up and an
// eviction picks its victims without a stat.
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace vz {

class StoreIndex {
 public:
  // `folder` is the namespace folder below the root ("a/b"), `name` the file.
  void Put(const std::string& folder, const std::string& name, uint64_t size, int64_t accessed);
  void Touch(const std::string& folder, const std::string& name, int64_t accessed);
  void Remove(const std::string& folder, const std::string& name);
  void RemoveFolder(const std::string& folder);
  void Clear() { m_folders.clear(); }

  bool Holds(const std::string& folder, const std::string& name) const;

  uint64_t FolderBytes(const std::string& folder) const;
  // Folders, least recently accessed object first (ties in name order), until
  // their bytes reach `amount`; all of them when that is never reached.
  // A folder whose only objects are named like the size record is never one.
  std::vector<std::string> Victims(uint64_t amount);

 private:
  struct Object {
    uint64_t size;
    int64_t accessed;  // whole seconds
  };
  struct Folder {
    uint64_t bytes = 0;
    std::unordered_map<std::string, Object> objects;
    int64_t oldest = 0;       // least recent access of a candidate object
    bool oldestKnown = true;  // false once the object that was oldest changed
    bool hasCandidate = false;
  };
  static bool IsCandidate(const std::string& name);
  static void Forget(Folder& folder, const Object& object, const std::string& name);
  static void Recount(Folder& folder);

  std::map<std::string, Folder> m_folders;
};

}  // namespace vz
