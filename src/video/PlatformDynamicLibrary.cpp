#include "video/PlatformDynamicLibrary.h"

#include <dlfcn.h>

#include <cstdio>

namespace vz {

const int PlatformDynamicLibrary::kDefaultOpenFlags = RTLD_NOW | RTLD_LOCAL;

PlatformDynamicLibrary::PlatformDynamicLibrary(int openFlags) : m_openFlags(openFlags) {}

int PlatformDynamicLibrary::PlatformLoad() {
  // The "error :" lines on standard output are the engine's expected report
  // of a library that cannot be loaded; they stay as they are.
  if (m_dllPath.empty()) {
    std::printf("error :no library name\n");
    return 0;
  }
  if (!m_library.Open(m_dllPath.c_str(), m_openFlags)) {
    std::printf("error :%s\n", m_library.Error().c_str());
    return 0;
  }
  return 1;
}

int PlatformDynamicLibrary::PlatformUnload() {
  if (!m_library.IsOpen()) return 0;
  m_library.Close();
  return 1;
}

}  // namespace vz
