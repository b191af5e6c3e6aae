/*
 * Keeps the expected contents of a shared-object store in memory, reads the real contents back
 * from disk, and names the first place where the two differ. Put and Remove change the expected
 * side, ReadDisk builds a map of the same shape from the namespace folders, and Difference
 * compares them. The total size can be had from a map, from the file sizes or from the store's own
 * size record, so each can be checked against the others. Nothing here writes to the disk.
 */
#include "StoreModel.h"

#include <dirent.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace vz {

namespace soak {

long StoreModel::Total() const { return TotalOf(objects); }

long StoreModel::NameSpaceSize(const std::string& nameSpace) const {
  auto found = objects.find(nameSpace);
  long size = 0;
  if (found != objects.end())
    for (const auto& [name, bytes] : found->second) size += static_cast<long>(bytes.size());
  return size;
}

long StoreModel::Size(const std::string& nameSpace, const std::string& name) const {
  // Has comes first because at() throws for a missing key. An object that exists but is empty also
  // gives 0, so only Has tells the two apart.
  return Has(nameSpace, name) ? static_cast<long>(objects.at(nameSpace).at(name).size()) : 0;
}

bool StoreModel::Has(const std::string& nameSpace, const std::string& name) const {
  auto found = objects.find(nameSpace);
  return found != objects.end() && found->second.count(name) != 0;
}

void StoreModel::Put(const std::string& nameSpace, const std::string& name, const std::string& bytes) {
  // Creates the namespace when it is new and replaces the bytes of an object that exists, so the
  // old size drops out of the totals.
  objects[nameSpace][name] = bytes;
}

void StoreModel::Remove(const std::string& nameSpace, const std::string& name) {
  auto found = objects.find(nameSpace);
  if (found == objects.end()) return;
  found->second.erase(name);
  // A namespace goes with its last object. ReadDisk leaves out empty folders in the same way, so
  // both maps keep the same shape.
  if (found->second.empty()) objects.erase(found);
}

namespace {

// A folder that cannot be opened looks like an empty one. The order is whatever readdir gives; the
// maps filled from it sort the names.
std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return names;
  while (dirent* e = readdir(d))
    if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
  closedir(d);
  return names;
}

bool IsDir(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

Objects ReadDisk(const std::string& root) {
  Objects disk;
  for (const std::string& nameSpace : Entries(root)) {
    std::string dir = root + "/" + nameSpace;
    // Names starting with a dot are skipped first, then plain files such as storage.dat, which
    // fail IsDir.
    if (nameSpace[0] == '.' || !IsDir(dir)) continue;  // the scratch folder, the size record
    for (const std::string& name : Entries(dir)) disk[nameSpace][name] = ReadAll(dir + "/" + name);
  }
  return disk;
}

long DiskTotal(const std::string& root) {
  long total = 0;
  for (const std::string& nameSpace : Entries(root)) {
    std::string dir = root + "/" + nameSpace;
    if (nameSpace[0] == '.' || !IsDir(dir)) continue;
    struct stat st;
    for (const std::string& name : Entries(dir))
      if (stat((dir + "/" + name).c_str(), &st) == 0) total += static_cast<long>(st.st_size);
  }
  return total;
}

long SizeRecord(const std::string& root) {
  std::string bytes = ReadAll(root + "/storage.dat");
  if (bytes.size() != 4) return -1;
  uint32_t value = 0;
  // Runs from the last byte to the first, as the lowest byte is stored first: 2C 01 00 00 gives
  // 0x12C, which is 300. Without the cast a byte from 0x80 up could be sign-extended and overwrite
  // the higher bits.
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[i]);
  return static_cast<int32_t>(value);
}

long TotalOf(const Objects& objects) {
  long total = 0;
  for (const auto& [nameSpace, names] : objects)
    for (const auto& [name, bytes] : names) total += static_cast<long>(bytes.size());
  return total;
}

// The first pass finds objects that are missing or changed, the second those that are too many.
// Maps are walked in key order, so the same two states give the same message every time.
std::string Difference(const Objects& expected, const Objects& actual) {
  for (const auto& [nameSpace, names] : expected)
    for (const auto& [name, bytes] : names) {
      auto ns = actual.find(nameSpace);
      if (ns == actual.end() || ns->second.count(name) == 0) return nameSpace + "/" + name + " is missing";
      if (ns->second.at(name) != bytes) return nameSpace + "/" + name + " holds other bytes";
    }
  // Bytes need no second comparison here, since each object found on both sides was compared
  // above.
  for (const auto& [nameSpace, names] : actual)
    for (const auto& [name, bytes] : names) {
      auto ns = expected.find(nameSpace);
      if (ns == expected.end() || ns->second.count(name) == 0)
        return nameSpace + "/" + name + " should not exist";
    }
  return "";
}

}  // namespace soak

}  // namespace vz
