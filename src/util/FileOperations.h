#pragma once

namespace vz {
// Directory and file operations of the shared-object store and the file writer.
class FileOperations {
 public:
  static int RemoveFile(const char* path);
  // Empties `path` recursively; the directory itself stays. 0 or -1.
  static int RemoveDir(const char* path);
  // Creates every directory along `path` (mode 0777 before the umask). 0 or -1;
  // a path that does not fit the 1024-byte work buffer fails with -1.
  static int MakeDir(const char* path);
  static long GetFileSize(const char* path);
  // Sum of the regular files directly in the absolute path `dir`, or -1.
  static long GetDirSize(const char* dir);
};

}  // namespace vz
