#pragma once
// A dynamic library loaded from a path with the system loader.
#include <string>

#include "util/SharedLibrary.h"
#include "video/DynamicLibrary.h"

namespace vz {

class PlatformDynamicLibrary : public DynamicLibrary {
 public:
  // `openFlags` are the loader's (dlopen) mode bits.
  explicit PlatformDynamicLibrary(int openFlags = kDefaultOpenFlags);

  // Opens the path; 1 when loaded. An empty name fails without asking the
  // loader: dlopen("") would hand back the main program itself.
  int PlatformLoad() override;
  // Closes the library if open; 1 when it was.
  int PlatformUnload() override;

  bool IsLoaded() const { return m_library.IsOpen(); }
  void SetDllPath(const char* path) { m_dllPath = path; }

 protected:
  // RTLD_NOW | RTLD_LOCAL: glibc rejects a mode without a binding flag, and
  // binding at once is what the device's loader does for mode 0 anyway.
  static const int kDefaultOpenFlags;

  const SharedLibrary& Library() const { return m_library; }
  int m_loadCount = 0;  // initialisations not yet terminated

 private:
  int m_openFlags;
  std::string m_dllPath;  // empty until a name is given
  SharedLibrary m_library;
};

}  // namespace vz
