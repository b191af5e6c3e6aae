#include "util/SharedLibrary.h"

#include <dlfcn.h>

namespace vz {

bool SharedLibrary::Open(const char* path, int flags) {
  Close();
  m_error.clear();
  if (path == nullptr) {
    m_error = "no library path";
    return false;
  }
  m_handle = dlopen(path, flags != 0 ? flags : RTLD_NOW);
  if (m_handle == nullptr) {
    const char* why = dlerror();
    m_error = why != nullptr ? why : "unknown loader error";
    return false;
  }
  return true;
}

void SharedLibrary::Close() {
  if (m_handle == nullptr) return;
  dlclose(m_handle);
  m_handle = nullptr;
}

void* SharedLibrary::Symbol(const char* name) const {
  return m_handle != nullptr ? dlsym(m_handle, name) : nullptr;
}

}  // namespace vz
