// The engine's file-access entry points: each hands the call to the file
// object behind the engine's handle.
#include "si/SIInterface.h"
#include "util/PlatformFile.h"

using namespace vz;

namespace {

PlatformFile* AsFile(void* file) { return static_cast<PlatformFile*>(file); }

}  // namespace

int SIInterface::SI_OpenFile(VZ_Object*, const char* path, EI_FileMode mode, void** out) {
  return PlatformFile::OpenFile(path, mode, out);
}

int SIInterface::SI_CloseFile(VZ_Object*, void* file) {
  if (file == nullptr) return 0;
  AsFile(file)->CloseFile();
  return 1;
}

long SIInterface::SI_ReadFile(VZ_Object*, void* file, unsigned char* buffer, unsigned long n) {
  return file != nullptr ? static_cast<long>(AsFile(file)->ReadFile(buffer, n)) : 0;
}

long SIInterface::SI_GetFileSize(VZ_Object*, void* file) {
  return file != nullptr ? AsFile(file)->GetFileSize() : 0;
}

short SIInterface::SI_SeekFile(VZ_Object*, void* file, long offset, unsigned short origin) {
  return file != nullptr ? static_cast<short>(AsFile(file)->SeekFile(offset, origin)) : 0;
}
