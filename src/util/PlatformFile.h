#pragma once
// A thin wrapper around a C stream; the engine holds it as an opaque handle.
#include <cstdio>

#include "vorazaduz/Types.h"

namespace vz {

// Copies the first n bytes of src to dst turning '\' into '/', then dst[n] = 0.
void dos2unix_file_name(const char* src, char* dst, int n);

class PlatformFile {
 public:
  // Opens `path` (backslashes taken as separators) with the engine's mode;
  // retries once with a leading '/'. Stores the new file or null in *out.
  static int OpenFile(const char* path, EI_FileMode mode, void** out);
  static const char* ModeString(EI_FileMode mode);

  void CloseFile();  // closes and deletes this object
  unsigned long ReadFile(unsigned char* buffer, unsigned long n);
  unsigned long WriteFile(const unsigned char* data, unsigned long n);  // always appends
  int SeekFile(long offset, unsigned short origin);
  long GetFileSize();

 private:
  explicit PlatformFile(FILE* stream) : m_stream(stream) {}
  ~PlatformFile() = default;

  FILE* m_stream;
};

}  // namespace vz
