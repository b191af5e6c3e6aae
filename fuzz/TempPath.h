#pragma once
// Scratch files of fuzz targets go below $TMPDIR (run_fuzzers.sh points it
// into the build folder), so nothing else cleaning /tmp can remove them
// while a target runs.
#include <cstdio>
#include <cstdlib>
#include <string>

namespace vz {

namespace fuzztemp {

// A mkstemp/mkdtemp pattern: <TMPDIR or /tmp>/vz-fuzz-<what>-XXXXXX.
inline std::string Pattern(const char* what) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/vz-fuzz-" + what + "-XXXXXX";
}

// Writes one input to its scratch file. The file gone (removed by someone
// else) is not a finding in the code under test: say so and stop.
inline void WriteScratch(const std::string& path, const void* bytes, size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::perror(path.c_str());
    std::abort();
  }
  std::fwrite(bytes, 1, size, file);
  std::fclose(file);
}

}  // namespace fuzztemp

}  // namespace vz
