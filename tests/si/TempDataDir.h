#pragma once
// A private data directory for the library's store while a test runs: the
// library reads VZ_DATA_DIR each time it needs it.
#include <cstdlib>
#include <filesystem>
#include <string>

namespace vz {

namespace sitest {

class TempDataDir {
 public:
  TempDataDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vz-si-XXXXXX").string();
    if (mkdtemp(&pattern[0]) != nullptr) m_path = pattern;
    setenv("VZ_DATA_DIR", m_path.c_str(), 1);
  }
  ~TempDataDir() {
    unsetenv("VZ_DATA_DIR");
    std::error_code ignored;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
  }
  TempDataDir(const TempDataDir&) = delete;
  TempDataDir& operator=(const TempDataDir&) = delete;

  bool Made() const { return !m_path.empty(); }

 private:
  std::string m_path;
};

}  // namespace sitest

}  // namespace vz
