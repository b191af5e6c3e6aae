#pragma once
// Scratch files of fuzz targets go below $TMPDIR (run_fuzzers.sh points it
// into the build folder), so nothing else cleaning /tmp can remove them
// while a target runs.
#include <cstdlib>
#include <string>

namespace fuzztemp {

// A mkstemp/mkdtemp pattern: <TMPDIR or /tmp>/vz-fuzz-<what>-XXXXXX.
inline std::string Pattern(const char* what) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/vz-fuzz-" + what + "-XXXXXX";
}

}  // namespace fuzztemp
