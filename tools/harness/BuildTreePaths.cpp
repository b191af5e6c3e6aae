// Where the build tree keeps what the harness loads and runs: the answers
// tests and benchmarks use. vzhost links the harness without this file and
// gives answers of its own that hold wherever it is installed.
#include <cstdlib>
#include <string>

#include "harness/Library.h"
#include "harness/ServerProcess.h"
#include "harness/SoundFixtures.h"

namespace vzh {

std::string DefaultLibraryPath() {
  const char* env = std::getenv("VZ_LIBRARY");
  if (env != nullptr && *env != '\0') return env;
  return VZ_BUILT_LIBRARY;
}

std::string SoundDecoderLibraryPath() { return VZ_SOUND_DECODER_LIBRARY; }

std::string NetScript(const std::string& name) { return std::string(VZ_NET_SCRIPTS_DIR) + "/" + name; }

}  // namespace vzh
