#pragma once
// A private data directory per test (VZ_DATA_DIR points at it) and small
// helpers to look at the bytes the store leaves on disk.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "harness/TempFolder.h"

namespace vz {

class PersistentStorage;

namespace storetest {

class DataDirTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string Root() const { return m_dataDir + "/lumarin/sharedobjects"; }
  std::string At(const std::string& relative) const { return Root() + "/" + relative; }

  std::string m_dataDir;
};

// Writes `bytes` to the object through a node of its own; SetData's result.
int Set(PersistentStorage& store, const char* nameSpace, const char* name,
        const std::string& bytes);

bool Exists(const std::string& path);
bool IsDir(const std::string& path);
// The file's bytes; "<missing>" when it cannot be read.
std::string ReadAll(const std::string& path);
void WriteAll(const std::string& path, const std::string& bytes);
int MakeDirs(const std::string& path);  // with every missing parent; 0 or -1
int SizeRecord(
    const std::string& root);  // root/storage.dat as little-endian int; -1 if not 4 bytes
void SetAccessTime(const std::string& path, long seconds);
std::vector<std::string> Entries(const std::string& dir);  // sorted, without "." and ".."
void RemoveTree(const std::string& path);
// The sizes of the plain files in the namespace folders below `root`, added
// up: the bytes the store holds (links, the record and "." folders are not objects).
long StoredBytes(const std::string& root);
// Files left in the scratch areas below root/.pending (each store's area is
// a folder there); "area/file" each.
std::vector<std::string> ScratchFiles(const std::string& root);

// Runs `body` in a forked child and returns its exit status (-1 when it died).
int RunInChild(const std::function<int()>& body);

}  // namespace storetest

}  // namespace vz
