#include "util/FileOperations.h"

#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

namespace vz {

namespace {
const size_t kMakeDirBuffer = 1024;

bool IsDotEntry(const char* name) {
  return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}
}  // namespace

int FileOperations::RemoveFile(const char* path) { return std::remove(path); }

int FileOperations::RemoveDir(const char* path) {
  if (path == nullptr) return 0;
  DIR* dir = opendir(path);
  if (dir == nullptr) {
    std::perror("opendir");
    return 0;
  }
  int result = 0;
  while (struct dirent* entry = readdir(dir)) {
    if (IsDotEntry(entry->d_name)) continue;
    std::string child = std::string(path) + "/" + entry->d_name;
    struct stat info;
    bool isDir = lstat(child.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    if (isDir) {
      if (RemoveDir(child.c_str()) != 0) {
        result = -1;
        break;
      }
      if (rmdir(child.c_str()) != 0) {
        std::perror(child.c_str());
        result = -1;
        break;
      }
    } else if (unlink(child.c_str()) != 0) {
      std::perror(child.c_str());
      result = -1;
      break;
    }
  }
  closedir(dir);
  return result;
}

int FileOperations::MakeDir(const char* path) {
  if (path == nullptr || *path == '\0') return 0;
  size_t length = std::strlen(path);
  if (length >= kMakeDirBuffer) return -1;
  char prefix[kMakeDirBuffer] = {0};
  for (size_t i = 0; i <= length; ++i) {
    bool atEnd = i == length;
    if ((atEnd || path[i] == '/') && i > 0) {
      if (mkdir(prefix, 0777) != 0 && errno != EEXIST) {
        if (!atEnd) std::perror(path + i);
        return -1;
      }
    }
    if (!atEnd) prefix[i] = path[i];
  }
  return 0;
}

long FileOperations::GetFileSize(const char* path) {
  if (path == nullptr || *path == '\0') return -1;
  struct stat info;
  if (stat(path, &info) != 0) return -1;
  return static_cast<long>(static_cast<uint32_t>(info.st_size));
}

// Sizes entries by their full path rather than changing the working
// directory, so other threads' relative paths stay valid meanwhile.
long FileOperations::GetDirSize(const char* dir) {
  if (dir == nullptr || *dir == '\0') return -1;
  DIR* listing = opendir(dir);
  if (listing == nullptr) return -1;
  // Added at 64 bits and held at the largest long: a 32-bit long overflows
  // past 2 GiB.
  long long total = 0;
  while (struct dirent* entry = readdir(listing)) {
    struct stat info;
    std::string child = std::string(dir) + "/" + entry->d_name;
    if (stat(child.c_str(), &info) == 0 && S_ISREG(info.st_mode)) total += info.st_size;
  }
  closedir(listing);
  return static_cast<long>(std::min<long long>(total, LONG_MAX));
}

}  // namespace vz
