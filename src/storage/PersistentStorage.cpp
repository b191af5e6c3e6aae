#include "storage/PersistentStorage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "android/log.h"
#include "storage/StoreFiles.h"
#include "storage/StoreLock.h"
#include "util/FileOperations.h"
#include "util/Settings.h"
#include "util/StringHelpers.h"

namespace vz {

char PERSISTENCE_ROOT_DIRECTORY[1024];
char PERSISTENCE_TOTAL_SIZE_FILE[1024];

namespace {

const char kLockFile[] = ".lock";  // beside the record; hidden from the listing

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
// hidden from the listing (the scratch folder is one), at least one part that
// is not empty (otherwise it would be the root, where the size record lives),
// and a first folder other than the size record's name.
bool IsSafeNameSpace(const char* nameSpace) {
  bool safe = true;
  std::string first;
  ForEachPart(nameSpace, [&](const std::string& part) {
    if (!part.empty() && part[0] == '.') safe = false;
    if (first.empty()) first = part;
  });
  return safe && !first.empty() && first != StoreTree::kSizeRecord;
}

// A name stays inside its namespace: no ".." part, no folder on the way that
// the listing hides, and a last part that names a file (not empty, not ".",
// which would name a folder).
bool IsSafeName(const char* name) {
  std::vector<std::string> parts;
  ForEachPart(name, [&](const std::string& part) { parts.push_back(part); });
  for (size_t i = 0; i < parts.size(); ++i) {
    if (parts[i] == "..") return false;
    if (i + 1 < parts.size() && !parts[i].empty() && parts[i][0] == '.' && parts[i] != ".")
      return false;
  }
  return !parts.back().empty() && parts.back() != ".";
}

// The folders and file a path names, "." and empty parts dropped; false for
// a ".." part (nodes from GetNode never have one, nor do listed ones).
bool Split(const char* text, std::vector<std::string>* parts) {
  bool safe = true;
  ForEachPart(text, [&](const std::string& part) {
    if (part == "..") safe = false;
    if (!part.empty() && part != ".") parts->push_back(part);
  });
  return safe;
}

std::string Join(const std::vector<std::string>& parts, size_t count) {
  std::string joined;
  for (size_t i = 0; i < count; ++i) joined += (i == 0 ? "" : "/") + parts[i];
  return joined;
}

// The record holds a signed 32-bit count.
uint64_t RecordValue(uint64_t total) { return total > INT32_MAX ? INT32_MAX : total; }

// The total after a change; a count gone wrong behind the store's back
// stops at 0 (the next open counts again).
uint64_t Adjusted(uint64_t total, int64_t delta) {
  int64_t after = static_cast<int64_t>(total) + delta;
  return after < 0 ? 0 : static_cast<uint64_t>(after);
}

int64_t Now() { return static_cast<int64_t>(std::time(nullptr)); }

// One line in the system log for a store file that could not be changed.
void LogFailure(const char* what, const std::string& where) {
  int why = errno;
  __android_log_print(ANDROID_LOG_ERROR, "lumarin##", "shared objects: %s %s: %s", what,
                      where.c_str(), std::strerror(why));
  errno = why;
}

// Whether the object's path holds a plain file (its size in *size) or
// nothing, so a new value may take it; a link or folder there sets EEXIST.
bool IsReplaceable(int folder, const std::string& name, uint64_t* size) {
  storefiles::ObjectState state = storefiles::Inspect(folder, name, size);
  if (state == storefiles::ObjectState::kForeign) errno = EEXIST;
  return state == storefiles::ObjectState::kRegular || state == storefiles::ObjectState::kMissing;
}

// The system log line and the standard error line of a failed write; errno
// still tells why.
void ReportWriteFailure(const PersistentStorageNode& node) {
  int why = errno;
  std::unique_ptr<char[]> location(node.GetLocation());
  LogFailure("cannot write", location ? location.get() : "");
  errno = why;
  std::perror("\nWrite Failed\n");
}

// Opens `name` in the root for reading and writing, or for reading only
// where the store may not be changed.
UniqueFd OpenRootFile(int rootFd, const char* name) {
  const int flags = O_NOFOLLOW | O_CLOEXEC;
  UniqueFd fd(openat(rootFd, name, O_RDWR | O_CREAT | flags, 0664));
  if (!fd.Valid()) fd.Reset(openat(rootFd, name, O_RDONLY | flags));
  return fd;
}

}  // namespace

PersistentStorage::PersistentStorage(unsigned long maxTotalSize, unsigned long nameSpaceLimit)
    : m_maxTotalSize(static_cast<uint32_t>(maxTotalSize)),
      m_totalSize(0),
      m_nameSpaceLimit(static_cast<uint32_t>(nameSpaceLimit)),
      m_cleanupState(0) {
  std::string root = vz::settings::Get("VZ_DATA_DIR") + "/lumarin/sharedobjects";
  std::string record = root + "/" + StoreTree::kSizeRecord;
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
  Open();
}

void PersistentStorage::Open() {
  const char* root = m_rootDirectory.c_str();
  if (mkdir(root, 0777) != 0 && errno != EEXIST) {
    int made = FileOperations::MakeDir(root);
    int why = errno;  // before anything else can change it
    if (made != 0 && why != EEXIST) {
      errno = why;
      std::perror("Error : ");
    }
  }
  if (!m_tree.Open(m_rootDirectory)) return;
  m_lockFd = OpenRootFile(m_tree.RootFd(), kLockFile);
  m_recordFd = OpenRootFile(m_tree.RootFd(), StoreTree::kSizeRecord);
  StoreLock lock(m_lockFd.Get());
  ScratchArea::RemoveAbandoned(m_tree.RootFd());
  uint64_t total = m_tree.Scan();
  m_totalSize = static_cast<int>(RecordValue(total));
  // A record that is not exactly the 4 bytes of the total (a kill between
  // a change and its count, a second process's lost update, a damaged file)
  // is rewritten; the in-place writes that follow then never need a new block.
  struct stat st;
  if (!m_recordFd.Valid() || fstat(m_recordFd.Get(), &st) != 0) return;
  if (st.st_size == 4 && ReadRecord() == RecordValue(total)) return;
  if (st.st_size > 4 && ftruncate(m_recordFd.Get(), 4) != 0)
    LogFailure("cannot cut", StoreTree::kSizeRecord);
  WriteRecord(total);
}

void PersistentStorage::Close() {
  m_folder.Reset();
  m_folderKey.clear();
  m_scratch.Close();
  m_recordFd.Reset();
  m_lockFd.Reset();
  m_tree.Close();
  m_totalSize = 0;
}

// A root that was removed (by DeleteAll here or in another process sharing
// it) is made again before the next use; checked whenever the kept folder
// cannot serve. A root that could not be made at construction is not tried
// again.
bool PersistentStorage::Attach() {
  struct stat st;
  if (m_tree.IsOpen()) {
    if (fstat(m_tree.RootFd(), &st) == 0 && st.st_nlink > 0) return true;
  } else if (!m_reopen) {
    return false;
  }
  m_reopen = false;
  Close();
  Open();
  return m_tree.IsOpen();
}

int PersistentStorage::CachedFolder(const std::vector<std::string>& parts, size_t count,
                                    size_t create, bool unchecked) {
  std::string key = Join(parts, count);
  struct stat st;
  // A folder still linked means its root is too: a root is removed only empty.
  if (key == m_folderKey &&
      (unchecked || (fstat(m_folder.Get(), &st) == 0 && st.st_nlink > 0)))
    return m_folder.Get();
  m_folderKey.clear();
  m_folder.Reset();
  if (!Attach()) return -1;
  m_folder = m_tree.OpenFolder(parts, count, create);
  if (m_folder.Valid()) m_folderKey = key;
  return m_folder.Get();
}

bool PersistentStorage::Locate(const PersistentStorageNode* node, bool unchecked, Place* place) {
  std::vector<std::string> parts;
  errno = EINVAL;
  if (node == nullptr || node->NameSpace() == nullptr || node->ObjectName() == nullptr ||
      !Split(node->NameSpace(), &parts))
    return false;
  size_t nameSpaceParts = parts.size();
  if (nameSpaceParts == 0 || !Split(node->ObjectName(), &parts) || parts.size() <= nameSpaceParts)
    return false;
  place->folder = CachedFolder(parts, parts.size() - 1, nameSpaceParts, unchecked);
  if (place->folder < 0) return false;
  place->folderKey = Join(parts, parts.size() - 1);
  place->name = parts.back();
  return true;
}

std::unique_ptr<PersistentStorageNode> PersistentStorage::GetNode(const char* nameSpace,
                                                                  const char* name) {
  if (nameSpace == nullptr || name == nullptr) return nullptr;
  if (!IsSafeNameSpace(nameSpace) || !IsSafeName(name)) return nullptr;
  auto node = std::make_unique<PersistentStorageNode>(nameSpace, name);
  // Every access makes the namespace's folders; a name's own folders are not
  // made. The kept folder is taken unchecked: the access that follows finds
  // out when another process removed it.
  std::vector<std::string> parts;
  Split(nameSpace, &parts);
  if (!node->IsValid() || node->ObjectName() == nullptr ||
      CachedFolder(parts, parts.size(), parts.size(), true) < 0)
    return nullptr;
  return node;
}

int PersistentStorage::GetDataSize(PersistentStorageNode* node, unsigned long* size) {
  if (node == nullptr || size == nullptr) return 0;
  *size = 0;
  Place place;
  if (!Locate(node, false, &place)) return errno == ENOENT ? 1 : 0;
  uint64_t bytes = 0;
  switch (storefiles::Inspect(place.folder, place.name, &bytes)) {
    case storefiles::ObjectState::kRegular:
      *size = static_cast<unsigned long>(bytes);
      return 1;
    case storefiles::ObjectState::kMissing:
      return 1;
    default:
      return 0;  // a link or a folder is no object; an unreadable status no size
  }
}

int PersistentStorage::GetData(PersistentStorageNode* node, unsigned char* buffer,
                               unsigned long* length) {
  if (node == nullptr || buffer == nullptr || length == nullptr) return 0;
  Place place;
  if (!Locate(node, false, &place)) {
    bool missing = errno == ENOENT;
    *length = 0;
    return missing ? 1 : 0;
  }
  unsigned long size = 0;
  storefiles::ReadResult read =
      storefiles::ReadWholeFile(place.folder, place.name, buffer, *length, &size);
  *length = size;
  if (read == storefiles::ReadResult::kRead)
    m_tree.Index().Touch(place.folderKey, place.name, Now());
  // Only an absent file is an empty object: an unreadable one must not look
  // absent, or the movie would overwrite a save it merely failed to read.
  return read == storefiles::ReadResult::kRead || read == storefiles::ReadResult::kMissing ? 1 : 0;
}

bool PersistentStorage::MoveIntoPlace(int scratch, const std::string& name, const Place& place,
                                      uint64_t total, int64_t delta, unsigned int renameFlags) {
  if (delta != 0 && !WriteRecord(Adjusted(total, delta))) return false;
  if (renameat2(scratch, name.c_str(), place.folder, place.name.c_str(), renameFlags) == 0)
    return true;
  int why = errno;
  if (delta != 0) WriteRecord(total);
  errno = why;
  return false;
}

bool PersistentStorage::ReplaceObject(Place& place, const unsigned char* data, unsigned long length,
                                      uint64_t total, int64_t* delta, bool assumedNew) {
  int scratch = m_scratch.Fd(m_tree.RootFd());
  if (scratch < 0) return false;
  std::string name = m_scratch.NextName();
  if (!storefiles::WriteNewFile(scratch, name, data, length)) return false;
  bool placed =
      MoveIntoPlace(scratch, name, place, total, *delta, assumedNew ? RENAME_NOREPLACE : 0);
  // EEXIST: another process stored the object, or a link or folder holds the
  // name; EINVAL or ENOSYS: the file system or the kernel cannot refuse to
  // replace. Either way the name is measured now, and an object there is
  // replaced as usual.
  if (!placed && assumedNew && (errno == EEXIST || errno == EINVAL || errno == ENOSYS)) {
    uint64_t old = 0;
    placed = IsReplaceable(place.folder, place.name, &old) &&
             MoveIntoPlace(scratch, name, place, total,
                           *delta = static_cast<int64_t>(length) - static_cast<int64_t>(old), 0);
  }
  if (!placed) storefiles::Discard(scratch, name);
  return placed;
}

int PersistentStorage::SetData(PersistentStorageNode* node, const unsigned char* data,
                               unsigned long length, WMClientInterface* host) {
  if (node == nullptr || data == nullptr || length == 0) return 0;
  if (length > INT32_MAX) return 0;  // the total is a signed 32-bit count
  // The kept folder is written into without a check of its own: a folder (or
  // root) that another process removed takes no new entry (ENOENT), and the
  // write is then made again on a fresh walk, outside the lock, since the
  // walk may reopen the store.
  int written = WriteObject(node, data, length, true);
  return written >= 0 ? written : WriteObject(node, data, length, false);
}

int PersistentStorage::WriteObject(PersistentStorageNode* node, const unsigned char* data,
                                   unsigned long length, bool unchecked) {
  Place place;
  bool located = Locate(node, unchecked, &place);  // before the lock: it may reopen the store
  StoreLock lock(m_lockFd.Get());
  uint64_t total = ReadRecord(), old = 0;
  // A name the index does not hold is taken to be new without a stat (the
  // rename then refuses to replace, which tells when it was not). A write
  // that could need an eviction measures first, so the eviction is decided
  // on the real size.
  bool assumedNew = located && !m_tree.Index().Holds(place.folderKey, place.name) &&
                    Adjusted(total, static_cast<int64_t>(length)) <= m_maxTotalSize;
  bool replaceable = located && (assumedNew || IsReplaceable(place.folder, place.name, &old));
  int64_t delta = static_cast<int64_t>(length) - static_cast<int64_t>(old);
  bool needsRoom = replaceable && Adjusted(total, delta) > m_maxTotalSize;
  // An eviction is decided only on sizes read in a folder known to be linked.
  if (needsRoom && unchecked) return -1;
  std::vector<std::string> victims;
  if (needsRoom && !MakeRoom(place.folderKey, &total, &victims)) return 0;
  if (!replaceable || !ReplaceObject(place, data, length, total, &delta, assumedNew)) {
    if (unchecked && errno == ENOENT) return -1;  // nothing changed: the kept folder was removed
    ReportWriteFailure(*node);
    return 0;
  }
  m_tree.Index().Put(place.folderKey, place.name, length, Now());
  FinishEviction(place, victims, total, delta);
  return 1;
}

void PersistentStorage::FinishEviction(const Place& place, const std::vector<std::string>& victims,
                                       uint64_t total, int64_t delta) {
  for (const std::string& victim : victims) {
    if (victim != place.folderKey) continue;
    uint64_t freed = 0;
    m_tree.RemoveFolderObjects(victim, place.name, &freed);
    if (freed != 0) WriteRecord(Adjusted(total, delta - static_cast<int64_t>(freed)));
  }
}

bool PersistentStorage::MakeRoom(const std::string& folderKey, uint64_t* total,
                                 std::vector<std::string>* victims) {
  if (m_cleanupState != 0) return false;  // one eviction between resets
  m_cleanupState = 2;
  *victims = m_tree.Index().Victims(m_nameSpaceLimit);
  // Other namespaces go before the write; the written one's other objects
  // only once the new value is in place, so a kill in between loses nothing.
  uint64_t freed = 0;
  bool evicted = m_tree.Evict(*victims, folderKey, &freed);
  if (freed != 0) {
    uint64_t after = Adjusted(*total, -static_cast<int64_t>(freed));
    if (!WriteRecord(after)) return false;
    *total = after;
  }
  return evicted;
}

int PersistentStorage::RemoveNodeData(PersistentStorageNode* node) {
  Place place;
  if (!Locate(node, false, &place)) return 0;
  StoreLock lock(m_lockFd.Get());
  uint64_t total = ReadRecord(), size = 0;
  if (storefiles::Inspect(place.folder, place.name, &size) != storefiles::ObjectState::kRegular)
    return 0;  // nothing to delete, or a link or folder that is no object
  if (size != 0 && !WriteRecord(Adjusted(total, -static_cast<int64_t>(size)))) return 0;
  if (unlinkat(place.folder, place.name.c_str(), 0) != 0) {
    if (size != 0) WriteRecord(total);
    return 0;
  }
  m_tree.Index().Remove(place.folderKey, place.name);
  return 1;
}

uint64_t PersistentStorage::ReadRecord() const {
  unsigned char bytes[4];
  if (!m_recordFd.Valid() || pread(m_recordFd.Get(), bytes, sizeof bytes, 0) != 4) return 0;
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(bytes[i]) << (8 * i);
  return v > INT32_MAX ? 0 : v;  // a negative byte count is a damaged record
}

bool PersistentStorage::WriteRecord(uint64_t total) {
  uint32_t value = static_cast<uint32_t>(RecordValue(total));
  unsigned char bytes[4];
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
  // One aligned 4-byte write at offset 0 of a 4-byte file: it cannot tear,
  // and needs no new block on a full disk.
  if (!m_recordFd.Valid() || pwrite(m_recordFd.Get(), bytes, sizeof bytes, 0) != 4) {
    if (m_recordFd.Valid()) LogFailure("cannot update", PERSISTENCE_TOTAL_SIZE_FILE);
    return false;
  }
  m_totalSize = static_cast<int>(value);
  return true;
}

int PersistentStorage::GetTotalDataSize() {
  if (m_recordFd.Valid()) m_totalSize = static_cast<int>(ReadRecord());
  return m_totalSize;
}

int PersistentStorage::UpdateStorageSize(int delta) {
  if (!m_recordFd.Valid()) return 0;
  StoreLock lock(m_lockFd.Get());
  return WriteRecord(Adjusted(ReadRecord(), delta)) ? 1 : 0;
}

int PersistentStorage::GetNameSpaceDataSize(const char* nameSpace, unsigned long* size) {
  if (nameSpace == nullptr || size == nullptr) return 0;
  std::vector<std::string> parts;
  if (!Split(nameSpace, &parts)) return 0;
  uint64_t bytes = m_tree.Index().FolderBytes(Join(parts, parts.size()));
  *size = bytes > ULONG_MAX ? ULONG_MAX : static_cast<unsigned long>(bytes);
  return 1;
}

int PersistentStorage::RemoveNameSpace(const char* nameSpace) {
  std::vector<std::string> parts;
  if (nameSpace == nullptr || !m_tree.IsOpen() || !Split(nameSpace, &parts) || parts.empty())
    return 0;
  std::string folderKey = Join(parts, parts.size());
  StoreLock lock(m_lockFd.Get());
  uint64_t total = ReadRecord(), freed = 0;
  if (!m_tree.OpenFolder(parts, parts.size(), 0).Valid()) return 0;
  bool removed = m_tree.RemoveFolder(folderKey, &freed);
  if (freed != 0) WriteRecord(Adjusted(total, -static_cast<int64_t>(freed)));
  return removed ? 1 : 0;
}

int PersistentStorage::ListAllNodes(DblLnkList* list) {
  if (list == nullptr || m_rootDirectory.empty()) return 0;
  bool complete = true;
  m_tree.WalkObjects([&](const std::string& folder, const std::string& name, uint64_t, int64_t) {
    if (!complete || name == StoreTree::kSizeRecord) return;  // never offered for eviction
    std::string nameSpace = "./" + folder;
    auto node = std::make_unique<PersistentStorageNode>(nameSpace.c_str(), name.c_str());
    complete = node->IsValid();
    if (complete) list->PushBack(node.release());  // the caller's list owns its nodes
  });
  return 1;
}

int PersistentStorage::CleanUp(int amount) {
  if (amount < 0) return 0;
  if (amount == 0 || !m_tree.IsOpen()) return 1;
  StoreLock lock(m_lockFd.Get());
  uint64_t total = ReadRecord(), freed = 0;
  bool evicted =
      m_tree.Evict(m_tree.Index().Victims(static_cast<uint64_t>(amount)), std::string(), &freed);
  if (freed != 0) WriteRecord(total > freed ? total - freed : 0);
  return evicted ? 1 : 0;
}

int PersistentStorage::DeleteAll() {
  if (m_rootDirectory.empty()) return 0;
  int removed;
  {
    StoreLock lock(m_lockFd.Get());
    struct stat st;
    bool exists = lstat(m_rootDirectory.c_str(), &st) == 0;
    removed = !exists || (FileOperations::RemoveDir(m_rootDirectory.c_str()) == 0 &&
                          rmdir(m_rootDirectory.c_str()) == 0);
  }
  // Whatever stays is counted by the next open, which also makes the root again.
  Close();
  m_reopen = true;
  return removed ? 1 : 0;
}

}  // namespace vz
