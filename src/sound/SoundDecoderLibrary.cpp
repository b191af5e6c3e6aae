#include "sound/SoundDecoderLibrary.h"

#include <string>

#include "util/Trace.h"

namespace vz {

// A library that opened without its creation entry is opened again on the
// next call, so an engine that installs the library later still gets it.
void SoundDecoderLibrary::Load(WMClientInterface* host) {
  if (m_create != nullptr || host == nullptr) return;
  const char* path = host->getSoundLibraryPath();
  bool opened = m_library.Open(path);
  ResolveEntries();
  if (opened) return;
  Trace(host, path != nullptr ? m_library.Error().c_str() : "no sound decoder library path");
  std::string line =
      std::string("Failed to load snd library ") + (path != nullptr ? path : "(null)") + "\n";
  Trace(host, line.c_str());
}

// Entries of a closed library are all null, so none outlives its code.
void SoundDecoderLibrary::ResolveEntries() {
  m_create = m_library.Find<DI_CreateSoundDecompressorFn>("DI_CreateSoundDecompressor");
  m_decompress = m_library.Find<DI_DecompressSoundFn>("DI_DecompressSound");
  m_setup = m_library.Find<DI_SetupSoundDecompressorFn>("DI_SetupSoundDecompressor");
  m_destroy = m_library.Find<DI_DestroySoundDecompressorFn>("DI_DestroySoundDecompressor");
}

void* SoundDecoderLibrary::Create(EI_StreamSoundInfo* format, unsigned long flags) const {
  return m_create != nullptr ? m_create(format, flags) : nullptr;
}

long SoundDecoderLibrary::Decompress(void* decoder, void* destination,
                                     unsigned long frames) const {
  return m_decompress != nullptr ? m_decompress(decoder, destination, frames) : 0;
}

void SoundDecoderLibrary::Setup(void* decoder, EI_StreamSoundDecompressorInfo* info) const {
  if (m_setup != nullptr) m_setup(decoder, info);
}

void SoundDecoderLibrary::Destroy(void* decoder) const {
  if (m_destroy != nullptr) m_destroy(decoder);
}

}  // namespace vz
