#pragma once
// The engine's sound decoder library: loaded from the path the host gives,
// its four entry points resolved by name. The sound object's MP3 decoder and
// the engine-driven decompressor functions both call through it.
#include "util/SharedLibrary.h"
#include "vorazaduz/Sound.h"
#include "vorazaduz/WMClientInterface.h"

namespace vz {

class SoundDecoderLibrary {
 public:
  SoundDecoderLibrary() = default;
  SoundDecoderLibrary(const SoundDecoderLibrary&) = delete;
  SoundDecoderLibrary& operator=(const SoundDecoderLibrary&) = delete;

  // Opens the library anew from the host's path, unless its creation entry
  // is already resolved or there is no host; a failure is logged through the
  // host. The caller holds the sound object's buffer lock: the output thread
  // reads the entry points.
  void Load(WMClientInterface* host);

  // Each forwards to its entry point; without it, Create returns null and
  // Decompress 0, and Setup and Destroy do nothing.
  void* Create(EI_StreamSoundInfo* format, unsigned long flags) const;
  long Decompress(void* decoder, void* destination, unsigned long frames) const;
  void Setup(void* decoder, EI_StreamSoundDecompressorInfo* info) const;
  void Destroy(void* decoder) const;

 private:
  void ResolveEntries();

  SharedLibrary m_library;
  DI_CreateSoundDecompressorFn m_create = nullptr;
  DI_DecompressSoundFn m_decompress = nullptr;
  DI_SetupSoundDecompressorFn m_setup = nullptr;
  DI_DestroySoundDecompressorFn m_destroy = nullptr;
};

}  // namespace vz
