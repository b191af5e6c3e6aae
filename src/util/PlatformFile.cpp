#include "util/PlatformFile.h"

#include <sys/stat.h>

#include <cstring>
#include <string>

namespace vz {

void dos2unix_file_name(const char* src, char* dst, int n) {
  for (int i = 0; i < n; ++i) dst[i] = src[i] == '\\' ? '/' : src[i];
  dst[n] = '\0';
}

const char* PlatformFile::ModeString(EI_FileMode mode) {
  switch (mode) {
    case 1:
      return "wb";
    case 2:
      return "wb+";
    case 3:
      return "ab";
    default:
      return "rb";
  }
}

int PlatformFile::OpenFile(const char* path, EI_FileMode mode, void** out) {
  if (out == nullptr) return 0;
  *out = nullptr;
  if (path == nullptr) return 0;
  int n = static_cast<int>(std::strlen(path));
  std::string converted(static_cast<size_t>(n) + 1, '\0');
  dos2unix_file_name(path, &converted[0], n);
  converted.resize(static_cast<size_t>(n));

  const char* how = ModeString(mode);
  FILE* stream = std::fopen(converted.c_str(), how);
  if (stream == nullptr) stream = std::fopen(("/" + converted).c_str(), how);
  if (stream == nullptr) return 0;
  // The engine holds the file as an opaque handle until SI_CloseFile, so it
  // is handed over raw and deleted by CloseFile.
  *out = new PlatformFile(stream);
  return 1;
}

void PlatformFile::CloseFile() {
  std::fclose(m_stream);
  delete this;
}

unsigned long PlatformFile::ReadFile(unsigned char* buffer, unsigned long n) {
  if (buffer == nullptr || n == 0) return 0;
  return std::fread(buffer, 1, n, m_stream);
}

unsigned long PlatformFile::WriteFile(const unsigned char* data, unsigned long n) {
  if (data == nullptr || n == 0) return 0;
  std::fseek(m_stream, 0, SEEK_END);
  size_t written = std::fwrite(data, 1, n, m_stream);
  std::fflush(m_stream);
  return written;
}

int PlatformFile::SeekFile(long offset, unsigned short origin) {
  static const int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (origin > 2) return 0;
  return std::fseek(m_stream, offset, kWhence[origin]) == 0 ? 1 : 0;
}

long PlatformFile::GetFileSize() {
  struct stat info;
  if (fstat(fileno(m_stream), &info) != 0) return -1;
  return static_cast<long>(static_cast<uint32_t>(info.st_size));
}

}  // namespace vz
