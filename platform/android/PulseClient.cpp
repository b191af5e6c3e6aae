#include "android/PulseClient.h"

#include <dlfcn.h>

#include <mutex>

namespace vz {
namespace audio {
namespace {

const char kLibrary[] = "libpulse-simple.so.0";

struct LoadResult {
  PulseClient client{};
  bool loaded = false;
  std::string failure;
};

template <typename Function>
bool Resolve(void* library, const char* name, Function* out, std::string* failure) {
  // dlsym on a handle also searches the library's own dependencies, where
  // pa_strerror lives (libpulse).
  *out = reinterpret_cast<Function>(dlsym(library, name));
  if (*out == nullptr) *failure = std::string(kLibrary) + " lacks " + name;
  return *out != nullptr;
}

LoadResult Load() {
  LoadResult result;
  void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* error = dlerror();
    result.failure = error != nullptr ? error : kLibrary;
    return result;
  }
  PulseClient& c = result.client;
  result.loaded = Resolve(library, "pa_simple_new", &c.simpleNew, &result.failure) &&
                  Resolve(library, "pa_simple_write", &c.simpleWrite, &result.failure) &&
                  Resolve(library, "pa_simple_flush", &c.simpleFlush, &result.failure) &&
                  Resolve(library, "pa_simple_free", &c.simpleFree, &result.failure) &&
                  Resolve(library, "pa_strerror", &c.errorText, &result.failure);
  if (!result.loaded) dlclose(library);
  return result;
}

}  // namespace

const PulseClient* LoadPulseClient(std::string* why) {
  static std::once_flag once;
  static LoadResult result;
  std::call_once(once, [] { result = Load(); });
  if (!result.loaded) {
    *why = result.failure;
    return nullptr;
  }
  return &result.client;
}

}  // namespace audio
}  // namespace vz
