#pragma once
// Where the stand-in audio track's samples go, chosen by the setting
// VZ_AUDIO_OUT: a path ending in ".wav" (a WAV file), "null" (discarded) or
// "default" (the desktop's sound server, else null).
#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>

namespace vz {
namespace audio {

class Sink {
 public:
  virtual ~Sink() {}
  // 16-bit native-endian frames, `channels` samples each.
  virtual void Write(const int16_t* samples, size_t frames) = 0;
  // Drops what the output holds but has not played yet.
  virtual void Discard() {}
  // Makes everything written so far complete and readable (a WAV header).
  virtual void Complete() {}
};

// Never null: an output that cannot be opened falls back to discarding, with
// one log line saying so.
std::unique_ptr<Sink> OpenSink(const std::string& choice, uint32_t rate, int channels);

}  // namespace audio
}  // namespace vz
