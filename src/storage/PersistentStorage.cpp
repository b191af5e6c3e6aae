#include "storage/PersistentStorage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "storage/StoreFiles.h"
#include "util/FileOperations.h"
#include "util/Settings.h"
#include "util/StringHelpers.h"

char PERSISTENCE_ROOT_DIRECTORY[1024];
char PERSISTENCE_TOTAL_SIZE_FILE[1024];

namespace {

const char kScratchFolder[] = ".pending";  // the listing never visits "." folders
const char kSizeRecord[] = "storage.dat";

// Calls `visit` with each "/"-separated part of `text`, empty ones included.
template <class Visit>
void ForEachPart(const char* text, Visit visit) {
  const char* start = text;
  for (const char* p = text;; ++p) {
    if (*p == '/' || *p == '\0') {
      visit(std::string(start, p));
      if (*p == '\0') return;
      start = p + 1;
    }
  }
}

// A namespace names a real directory below the root: no ".." part, no part
// hidden from the listing (the scratch folder is one), and at least one part
// that is not empty (otherwise it would be the root, where the size record lives).
bool IsSafeNameSpace(const char* nameSpace) {
  bool safe = true, named = false;
  ForEachPart(nameSpace, [&](const std::string& part) {
    if (!part.empty() && part[0] == '.') safe = false;
    if (!part.empty()) named = true;
  });
  return safe && named;
}

// A name stays inside its namespace: no ".." part, and something other than
// empty and "." parts, which would name the namespace's directory itself.
bool IsSafeName(const char* name) {
  bool safe = true, named = false;
  ForEachPart(name, [&](const std::string& part) {
    if (part == "..") safe = false;
    if (!part.empty() && part != ".") named = true;
  });
  return safe && named;
}

void EncodeTotal(int total, unsigned char out[4]) {
  uint32_t v = static_cast<uint32_t>(total);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(v >> (8 * i));
}

int DecodeTotal(const unsigned char in[4]) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(in[i]) << (8 * i);
  return static_cast<int>(v);
}

// The first four bytes of the size record; 0 when it is missing or shorter.
int ReadSizeRecord(const char* path) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  unsigned char bytes[4];
  size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = read(fd, bytes + got, sizeof bytes - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  return got == sizeof bytes ? DecodeTotal(bytes) : 0;
}

// Scratch files a killed process left behind; also a scratch path that is
// not a plain directory (a link could lead writes outside the root).
void RemoveScratchLeftovers(const std::string& scratch) {
  struct stat st;
  if (lstat(scratch.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode))
    FileOperations::RemoveDir(scratch.c_str());
  else
    unlink(scratch.c_str());
}

}  // namespace

PersistentStorageNode::PersistentStorageNode(const char* nameSpace, const char* objectName)
    : m_nameSpace(CreateStr(nameSpace)), m_objectName(CreateStr(objectName)) {}

PersistentStorageNode::~PersistentStorageNode() {
  delete[] m_nameSpace;
  delete[] m_objectName;
}

bool PersistentStorageNode::IsValid() const { return m_nameSpace != nullptr; }

char* PersistentStorageNode::GetLocation() const {
  if (m_nameSpace == nullptr) return nullptr;
  if (m_objectName == nullptr) return CreateStr(m_nameSpace);
  std::string location = std::string(m_nameSpace) + "/" + m_objectName;
  return CreateStr(location.c_str());
}

PersistentStorage::PersistentStorage(unsigned long maxTotalSize, unsigned long nameSpaceLimit)
    : m_maxTotalSize(static_cast<uint32_t>(maxTotalSize)),
      m_totalSize(-1),
      m_nameSpaceLimit(static_cast<uint32_t>(nameSpaceLimit)),
      m_cleanupState(0) {
  std::string root = vz::settings::Get("VZ_DATA_DIR") + "/lumarin/sharedobjects";
  std::string record = root + "/" + kSizeRecord;
  if (record.size() >= sizeof PERSISTENCE_TOTAL_SIZE_FILE) {
    // A cut path would name a parent of the root; the store stays unusable.
    errno = ENAMETOOLONG;
    std::perror("Error : ");
    PERSISTENCE_ROOT_DIRECTORY[0] = PERSISTENCE_TOTAL_SIZE_FILE[0] = '\0';
    return;
  }
  std::snprintf(PERSISTENCE_ROOT_DIRECTORY, sizeof PERSISTENCE_ROOT_DIRECTORY, "%s", root.c_str());
  std::snprintf(PERSISTENCE_TOTAL_SIZE_FILE, sizeof PERSISTENCE_TOTAL_SIZE_FILE, "%s",
                record.c_str());
  m_rootDirectory = root;
  if (mkdir(root.c_str(), 0777) != 0 && errno != EEXIST) {
    int made = FileOperations::MakeDir(root.c_str());
    int why = errno;  // before anything else can change it
    if (made != 0 && why != EEXIST) {
      errno = why;
      std::perror("Error : ");
    }
  }
  RemoveScratchLeftovers(ScratchDirectory());
}

std::string PersistentStorage::PathOf(const char* location) const {
  if (m_rootDirectory.empty() || location == nullptr) return std::string();
  return m_rootDirectory + "/" + location;
}

std::string PersistentStorage::ScratchDirectory() const { return PathOf(kScratchFolder); }

char* PersistentStorage::GetAbsPath(PersistentStorageNode* node) {
  if (node == nullptr) return nullptr;
  char* location = node->GetLocation();
  std::string path = PathOf(location);
  delete[] location;
  return path.empty() ? nullptr : CreateStr(path.c_str());
}

PersistentStorageNode* PersistentStorage::GetNode(const char* nameSpace, const char* name) {
  if (nameSpace == nullptr || name == nullptr || m_rootDirectory.empty()) return nullptr;
  if (!IsSafeNameSpace(nameSpace) || !IsSafeName(name)) return nullptr;
  PersistentStorageNode* node = new (std::nothrow) PersistentStorageNode(nameSpace, name);
  if (node == nullptr) return nullptr;
  if (!node->IsValid() || node->m_objectName == nullptr ||
      EnsureDirectory(PathOf(nameSpace).c_str()) == 0) {
    delete node;
    return nullptr;
  }
  return node;
}

int PersistentStorage::EnsureDirectory(const char* path) {
  if (path == nullptr || *path == '\0') return 0;
  struct stat st;
  if (stat(path, &st) == 0) return S_ISDIR(st.st_mode) ? 1 : 0;
  if (errno != ENOENT) return 0;
  return FileOperations::MakeDir(path) == 0 ? 1 : 0;
}

int PersistentStorage::GetDataSize(PersistentStorageNode* node, unsigned long* size) {
  if (node == nullptr || size == nullptr) return 0;
  *size = 0;
  char* path = GetAbsPath(node);
  if (path == nullptr) return 0;
  errno = 0;
  long bytes = FileOperations::GetFileSize(path);
  int missing = bytes < 0 && errno == ENOENT;
  delete[] path;
  if (bytes >= 0) *size = static_cast<unsigned long>(bytes);
  return bytes >= 0 || missing ? 1 : 0;
}

int PersistentStorage::GetData(PersistentStorageNode* node, unsigned char* buffer,
                               unsigned long* length) {
  if (node == nullptr || buffer == nullptr || length == nullptr) return 0;
  char* path = GetAbsPath(node);
  if (path == nullptr) return 0;
  unsigned long size = 0;
  storefiles::ReadResult read = storefiles::ReadWholeFile(path, buffer, *length, &size);
  delete[] path;
  *length = size;
  // Only an absent file is an empty object: an unreadable one must not look
  // absent, or the movie would overwrite a save it merely failed to read.
  return read == storefiles::ReadResult::kRead || read == storefiles::ReadResult::kMissing ? 1 : 0;
}

int PersistentStorage::SetData(PersistentStorageNode* node, const unsigned char* data,
                               unsigned long length, WMClientInterface* host) {
  if (node == nullptr || data == nullptr || length == 0) return 0;
  if (length > INT32_MAX) return 0;  // the total is a signed 32-bit count
  unsigned long old = 0;
  if (GetDataSize(node, &old) == 0) return 0;  // the total could not follow the change
  uint32_t needed = static_cast<uint32_t>(length) - static_cast<uint32_t>(old) +
                    static_cast<uint32_t>(GetTotalDataSize());
  if (needed > m_maxTotalSize) {
    if (m_cleanupState != 0) return 0;  // one eviction between resets
    m_cleanupState = 2;
    if (CleanUp(static_cast<int>(m_nameSpaceLimit)) == 0) return 0;
    // The eviction may have taken this object's own namespace: its size is
    // then 0 and its directory has to come back for the write to land.
    if (GetDataSize(node, &old) == 0) return 0;
    if (EnsureDirectory(PathOf(node->m_nameSpace).c_str()) == 0) return 0;
  }
  char* path = GetAbsPath(node);
  if (path == nullptr) return 0;
  storefiles::ReplaceResult result =
      storefiles::ReplaceFile(ScratchDirectory(), path, data, length);
  delete[] path;
  if (result != storefiles::ReplaceResult::kReplaced) {
    std::perror("\nWrite Failed\n");
    return 0;
  }
  UpdateStorageSize(static_cast<int>(length) - static_cast<int>(old));
  return 1;
}

int PersistentStorage::RemoveNodeData(PersistentStorageNode* node) {
  if (node == nullptr) return 0;
  unsigned long size = 0;
  GetDataSize(node, &size);
  char* path = GetAbsPath(node);
  if (path == nullptr) return 0;
  // unlink, not remove: a name that leads to a nested namespace's directory
  // must not delete that directory.
  int removed = unlink(path) == 0;
  delete[] path;
  if (!removed) return 0;
  UpdateStorageSize(-static_cast<int>(size));
  return 1;
}

int PersistentStorage::GetTotalDataSize() {
  if (m_totalSize == -1) {
    int total = m_rootDirectory.empty() ? 0 : ReadSizeRecord(PathOf(kSizeRecord).c_str());
    m_totalSize = total < 0 ? 0 : total;  // a negative byte count is a damaged record
  }
  return m_totalSize;
}

int PersistentStorage::UpdateStorageSize(int delta) {
  int before = GetTotalDataSize();
  int total = before + delta;
  m_totalSize = total < 0 ? 0 : total;
  if (m_rootDirectory.empty()) return 0;
  if (m_totalSize == before) return 1;  // the record already says so (or, missing, means 0)
  unsigned char bytes[4];
  EncodeTotal(m_totalSize, bytes);
  return storefiles::ReplaceFile(ScratchDirectory(), PathOf(kSizeRecord), bytes, sizeof bytes) ==
                 storefiles::ReplaceResult::kReplaced
             ? 1
             : 0;
}

int PersistentStorage::GetNameSpaceDataSize(const char* nameSpace, unsigned long* size) {
  if (nameSpace == nullptr || size == nullptr) return 0;
  std::string path = PathOf(nameSpace);
  long bytes = path.empty() ? -1 : FileOperations::GetDirSize(path.c_str());
  *size = bytes < 0 ? 0 : static_cast<unsigned long>(bytes);
  return bytes < 0 ? 0 : 1;
}
