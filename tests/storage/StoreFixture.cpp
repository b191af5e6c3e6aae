#include "StoreFixture.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "harness/TempFolder.h"
#include "storage/PersistentStorage.h"

namespace vz {

namespace storetest {

void DataDirTest::SetUp() {
  std::string pattern = testing::TempDir() + "vz-store-XXXXXX";
  ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
  m_dataDir = pattern;
  setenv("VZ_DATA_DIR", m_dataDir.c_str(), 1);
}

void DataDirTest::TearDown() {
  unsetenv("VZ_DATA_DIR");
  if (!m_dataDir.empty()) RemoveTree(m_dataDir);
}

int Set(PersistentStorage& store, const char* nameSpace, const char* name,
        const std::string& bytes) {
  std::unique_ptr<PersistentStorageNode> node(store.GetNode(nameSpace, name));
  return store.SetData(node.get(), reinterpret_cast<const unsigned char*>(bytes.data()),
                       bytes.size(), nullptr);
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

bool IsDir(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

int MakeDirs(const std::string& path) {
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    std::string prefix = path.substr(0, slash);
    if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return -1;
    if (slash == std::string::npos) return 0;
  }
}

int SizeRecord(const std::string& root) {
  std::string bytes = ReadAll(root + "/storage.dat");
  if (bytes.size() != 4) return -1;
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i)
    v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
  return static_cast<int>(v);
}

void SetAccessTime(const std::string& path, long seconds) {
  struct timespec times[2] = {{seconds, 0}, {0, UTIME_OMIT}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return names;
  while (struct dirent* e = readdir(d))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
      names.push_back(e->d_name);
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

namespace {
long FolderBytes(const std::string& dir) {
  long total = 0;
  for (const std::string& name : Entries(dir)) {
    struct stat st;
    std::string path = dir + "/" + name;
    if (lstat(path.c_str(), &st) != 0) continue;
    if (S_ISREG(st.st_mode)) total += static_cast<long>(st.st_size);
    if (S_ISDIR(st.st_mode) && name[0] != '.') total += FolderBytes(path);
  }
  return total;
}
}  // namespace

long StoredBytes(const std::string& root) {
  long total = 0;
  for (const std::string& name : Entries(root))
    if (name[0] != '.' && IsDir(root + "/" + name)) total += FolderBytes(root + "/" + name);
  return total;
}

std::vector<std::string> ScratchFiles(const std::string& root) {
  std::vector<std::string> files;
  for (const std::string& area : Entries(root + "/.pending"))
    for (const std::string& file : Entries(root + "/.pending/" + area))
      files.push_back(area + "/" + file);
  return files;
}

void RemoveTree(const std::string& path) {
  chmod(path.c_str(), 0777);
  nftw(
      path.c_str(),
      [](const char* p, const struct stat*, int, struct FTW*) { return std::remove(p); }, 16,
      FTW_DEPTH | FTW_PHYS);
}

int RunInChild(const std::function<int()>& body) {
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace storetest

}  // namespace vz
