#pragma once
// What the shared-object store must hold, kept in memory beside the real
// store, and the reading of what the store really left on disk.
#include <cstdint>
#include <map>
#include <string>

namespace vz {

namespace soak {

// Namespace -> object name -> bytes. Namespaces are single directories.
using Objects = std::map<std::string, std::map<std::string, std::string>>;

struct StoreModel {
  Objects objects;
  bool evictionUsed = false;  // an eviction ran since the last reset

  long Total() const;
  long NameSpaceSize(const std::string& nameSpace) const;
  long Size(const std::string& nameSpace, const std::string& name) const;  // 0 when absent
  bool Has(const std::string& nameSpace, const std::string& name) const;
  void Put(const std::string& nameSpace, const std::string& name, const std::string& bytes);
  void Remove(const std::string& nameSpace, const std::string& name);
};

// Every object file below `root` (namespace folders one level down; the
// size record and the scratch folder are not objects).
Objects ReadDisk(const std::string& root);
// The sizes of the objects ReadDisk would read, added up.
long DiskTotal(const std::string& root);
// root/storage.dat as a little-endian 32-bit value; -1 unless it has 4 bytes.
long SizeRecord(const std::string& root);
long TotalOf(const Objects& objects);
// "" when equal, else the first difference in words.
std::string Difference(const Objects& expected, const Objects& actual);

}  // namespace soak

}  // namespace vz
