// libFuzzer target: shared-object namespaces and names through GetNode. The
// input is the namespace, a NUL, then the name. An accepted node must lead
// to a file strictly inside the store's root that is neither the size
// record nor inside a folder the listing hides, and a value written through
// it must read back and be counted in the size record.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "TempPath.h"
#include "storage/PersistentStorage.h"
#include "util/FileOperations.h"

using namespace vz;

namespace {

std::string dataDir;

void Check(bool ok) {
  if (!ok) std::abort();
}

std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

// The parts of `location` once "." and ".." are applied, as the file system
// would; false when a ".." climbs above the start.
bool Normalize(const std::string& location, std::vector<std::string>* parts) {
  size_t start = 0;
  while (start <= location.size()) {
    size_t end = location.find('/', start);
    if (end == std::string::npos) end = location.size();
    std::string part = location.substr(start, end - start);
    if (part == "..") {
      if (parts->empty()) return false;
      parts->pop_back();
    } else if (!part.empty() && part != ".") {
      parts->push_back(part);
    }
    start = end + 1;
  }
  return true;
}

// The node's path, taken apart, stays below the root and names neither the
// size record (nor a folder in its place) nor the scratch folder; its
// namespace folder, which GetNode made, resolves inside the root.
void CheckInside(PersistentStorage& store, PersistentStorageNode* node) {
  std::unique_ptr<char[]> location(node->GetLocation());
  Check(location != nullptr);
  std::vector<std::string> parts;
  Check(Normalize(location.get(), &parts));
  Check(parts.size() >= 2);  // a file inside a namespace folder, never a folder itself
  Check(parts[0].compare(0, 8, ".pending") != 0 && parts[0] != "storage.dat");
  std::string root = RealPath(store.RootDirectory());
  std::string folder = RealPath(store.RootDirectory() + "/" + node->NameSpace());
  Check(!root.empty() && folder.size() > root.size() && folder.compare(0, root.size() + 1, root + "/") == 0);
}

void RoundTrip(PersistentStorage& store, PersistentStorageNode* node) {
  static const unsigned char kValue[] = {1, 2, 3, 4, 5};
  if (!store.SetData(node, kValue, sizeof kValue, nullptr)) return;  // e.g. a part too long
  unsigned char back[16];
  unsigned long length = sizeof back;
  Check(store.GetData(node, back, &length) == 1 && length == sizeof kValue);
  Check(std::memcmp(back, kValue, sizeof kValue) == 0);
  Check(store.GetTotalDataSize() == static_cast<int>(sizeof kValue));
  Check(store.RemoveNodeData(node) == 1 && store.GetTotalDataSize() == 0);
  struct stat record;
  Check(stat((store.RootDirectory() + "/storage.dat").c_str(), &record) == 0 &&
        S_ISREG(record.st_mode) && record.st_size == 4);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // In memory where the system offers it: each write ends in a replacing
  // rename, which a disk file system may stall on its journal.
  std::string pattern =
      access("/dev/shm", W_OK) == 0 ? "/dev/shm/vz-fuzz-store-XXXXXX" : fuzztemp::Pattern("store");
  if (mkdtemp(&pattern[0]) == nullptr) std::abort();
  dataDir = pattern;
  setenv("VZ_DATA_DIR", dataDir.c_str(), 1);
  std::atexit([] { FileOperations::RemoveDir(dataDir.c_str()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  std::string text(reinterpret_cast<const char*>(bytes), size);
  size_t split = text.find('\0');
  if (split == std::string::npos) return 0;
  std::string nameSpace = text.substr(0, split);
  std::string name = text.substr(split + 1);
  name = name.substr(0, name.find('\0'));
  {
    PersistentStorage store(1 << 20, 1 << 16);
    std::unique_ptr<PersistentStorageNode> node = store.GetNode(nameSpace.c_str(), name.c_str());
    if (node != nullptr) {
      CheckInside(store, node.get());
      RoundTrip(store, node.get());
    }
  }
  FileOperations::RemoveDir((dataDir + "/lumarin").c_str());
  return 0;
}
