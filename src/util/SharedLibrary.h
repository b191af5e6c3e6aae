#pragma once
// A library opened with dlopen and closed when the object goes. The one place
// the library loads code at run time: libcurl, and decoder libraries of the
// engine's sound and video.
#include <string>

namespace vz {

class SharedLibrary {
 public:
  SharedLibrary() = default;
  ~SharedLibrary() { Close(); }
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // Opens `path` with `flags` (RTLD_NOW when 0: glibc refuses a mode without a
  // binding flag), closing what was open before. False on failure, with the
  // loader's reason in Error().
  bool Open(const char* path, int flags = 0);
  void Close();
  bool IsOpen() const { return m_handle != nullptr; }

  // The address of `name`, or null when the library is closed or lacks it.
  void* Symbol(const char* name) const;
  template <typename Function>
  Function Find(const char* name) const {
    return reinterpret_cast<Function>(Symbol(name));
  }

  // Why the last Open failed; empty after a success.
  const std::string& Error() const { return m_error; }

 private:
  void* m_handle = nullptr;
  std::string m_error;
};

}  // namespace vz
