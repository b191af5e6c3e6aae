#pragma once
// File primitives of the shared-object store, all relative to an open
// directory and none following a symbolic link: a link planted anywhere in
// the tree is never entered, read, written or removed through.
#include <cstdint>
#include <string>
#include <vector>

#include "storage/UniqueFd.h"

namespace vz {

namespace storefiles {

// The directory `name` inside `parent`, opened without following a link;
// with `create`, made (0777 before the umask) when missing. Invalid on
// failure, errno telling why (ELOOP or ENOTDIR for a link or a file).
UniqueFd OpenDirectory(int parent, const std::string& name, bool create);

enum class ObjectState {
  kRegular,  // a plain file; *size holds its size
  kMissing,  // nothing of that name
  kForeign,  // a link, a directory or another kind of entry: not an object
  kFailed    // its status could not be read; errno tells why
};

// What `name` inside `dir` is, without following a link.
ObjectState Inspect(int dir, const std::string& name, uint64_t* size, int64_t* accessed = nullptr);

// Writes `length` bytes to a new file `name` in `dir` (0664 before the umask)
// and closes it. False with errno set when the file could not be made or
// not every byte reached it; the partial file is then removed.
bool WriteNewFile(int dir, const std::string& name, const unsigned char* data,
                  unsigned long length);

enum class ReadResult {
  kRead,      // *size bytes were copied into the buffer
  kMissing,   // the file does not exist; *size is 0
  kTooLarge,  // the file is larger than the buffer; nothing copied, *size is its size
  kFailed     // not a plain file, or it could not be opened or read; errno tells why
};

// Reads the whole file `name` inside `dir` into `buffer` of `capacity` bytes.
ReadResult ReadWholeFile(int dir, const std::string& name, unsigned char* buffer,
                         unsigned long capacity, unsigned long* size);

// The names inside the directory `dir`, without "." and "..".
std::vector<std::string> ListNames(int dir);

// Removes everything inside the directory `dir` (links themselves, never
// what they lead to); the directory stays. False when something remained.
bool EmptyDirectory(int dir);

// unlinkat without disturbing the errno of a failure being reported.
void Discard(int dir, const std::string& name);

}  // namespace storefiles

}  // namespace vz
