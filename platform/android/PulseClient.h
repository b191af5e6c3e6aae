#pragma once
// The desktop sound server's client library, loaded at the first real-time
// output rather than linked: a device has no sound server, and linking the
// client would pull some sixty shared libraries into every process that loads
// the player library, most of its start-up time.
#include <pulse/error.h>
#include <pulse/simple.h>

#include <string>

namespace vz {
namespace audio {

struct PulseClient {
  decltype(&pa_simple_new) simpleNew;
  decltype(&pa_simple_write) simpleWrite;
  decltype(&pa_simple_flush) simpleFlush;
  decltype(&pa_simple_free) simpleFree;
  decltype(&pa_strerror) errorText;
};

// The client's functions, loaded once per process and kept for its lifetime
// (the client runs threads of its own, so it is never unloaded). Null when the
// library or one of its functions is missing; `why` then says what.
const PulseClient* LoadPulseClient(std::string* why);

}  // namespace audio
}  // namespace vz
