// The engine's test-automation entry points: writing a file the engine
// names, and reading the automation configuration.
#include <cstring>
#include <string>

#include "si/SIInterface.h"
#include "util/FileOperations.h"
#include "util/PlatformFile.h"
#include "util/Settings.h"

using namespace vz;

namespace {

PlatformFile* AsFile(void* file) { return static_cast<PlatformFile*>(file); }

// The file behind a configuration type; empty for a type without one.
std::string ConfigurationPath(EI_ConfigurationFileType type) {
  return type == 1 ? vz::settings::Get("VZ_AUTOMATION_CONFIG") : std::string();
}

// The directory part of `path`: up to its last '/', unless that is the very
// first character (or there is none).
std::string DirectoryPart(const char* path) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr || slash == path) return std::string();
  return std::string(path, static_cast<size_t>(slash - path));
}

// Copies the open configuration `file` into the caller's buffer of *size
// bytes (plus its NUL) and closes it; the result is the entry's.
int CopyConfiguration(PlatformFile* file, char** content, int* size) {
  long fileSize = file->GetFileSize();
  if (content == nullptr) {
    *size = static_cast<int>(fileSize < 0 ? 0 : fileSize);
    file->CloseFile();
    return *size;
  }
  if (fileSize <= 0) {
    file->CloseFile();
    return 0;
  }
  // Only a file that fits the caller's buffer (plus its NUL) is copied; a
  // larger one is not even read.
  if (fileSize > *size || *content == nullptr) {
    file->CloseFile();
    return *size;
  }
  unsigned long got = file->ReadFile(reinterpret_cast<unsigned char*>(*content),
                                     static_cast<unsigned long>(fileSize));
  file->CloseFile();
  if (got > 0) {
    (*content)[got] = '\0';
    *size = static_cast<int>(fileSize);
  }
  return *size;
}

}  // namespace

int SIInterface::SI_WriteFile(VZ_Object*, const char* path, char* savedPath, int savedPathSize,
                              const char* data, EI_FileMode mode, int dataSize) {
  if (path == nullptr) return 0;
  std::string directory = DirectoryPart(path);
  if (!directory.empty()) FileOperations::MakeDir(directory.c_str());
  void* opened = nullptr;
  if (PlatformFile::OpenFile(path, mode, &opened) != 1) return 0;
  PlatformFile* file = AsFile(opened);
  if (data != nullptr && dataSize > 0)
    file->WriteFile(reinterpret_cast<const unsigned char*>(data), static_cast<unsigned long>(dataSize));
  if (savedPath != nullptr && savedPathSize > 0)
    std::strncpy(savedPath, path, static_cast<size_t>(savedPathSize));
  file->CloseFile();
  return 0;  // the engine relies on 0 after a write that succeeded too
}

int SIInterface::SI_GetAutomationConfigurationContent(VZ_Object*, char** content, int* size,
                                                      EI_ConfigurationFileType type) {
  if (size == nullptr) return 0;
  if (type == 0) {
    *size = 0;
    return 0;
  }
  std::string path = ConfigurationPath(type);
  void* opened = nullptr;
  if (path.empty() || PlatformFile::OpenFile(path.c_str(), 0, &opened) != 1) {
    if (content == nullptr) *size = 0;
    return *size;
  }
  return CopyConfiguration(AsFile(opened), content, size);
}
