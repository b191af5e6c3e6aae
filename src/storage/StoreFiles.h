#pragma once
// File primitives of the shared-object store. Objects and the size record are
// replaced whole: the new bytes go to a scratch file first and are renamed
// over the old file, so a process that dies at any moment leaves either the
// old value or the new one on disk, never a mix or a truncated file.
#include <string>

namespace storefiles {

enum class ReplaceResult {
  kReplaced,     // the target now holds exactly the new bytes
  kOpenFailed,   // no scratch file could be made; errno tells why
  kShortWrite,   // fewer bytes than asked reached the scratch file; target untouched
  kRenameFailed  // the scratch file could not take the target's place; target untouched
};

// Writes `length` bytes of `data` to a new file in `scratchDir` (created when
// missing, its parent must exist) and renames it over `target`. The file gets
// permission bits 0664 before the umask. errno is kept from the failing call.
ReplaceResult ReplaceFile(const std::string& scratchDir, const std::string& target,
                          const unsigned char* data, unsigned long length);

enum class ReadResult {
  kRead,      // *size bytes were copied into the buffer
  kMissing,   // the file does not exist; *size is 0
  kTooLarge,  // the file is larger than the buffer; nothing copied, *size is its size
  kFailed     // the file exists but could not be opened or read; errno tells why
};

// Reads the whole file `path` into `buffer`, which holds `capacity` bytes.
ReadResult ReadWholeFile(const std::string& path, unsigned char* buffer, unsigned long capacity,
                         unsigned long* size);

}  // namespace storefiles
