// The engine's sound decoder library: loaded on the first decoder creation
// from the path the host gives, four entry points resolved by name.
#include <dlfcn.h>

#include <string>

#include "sound/SoundObject.h"

namespace vz {

void SoundObject::InitializeSoundLibrary() {
  EngineBufferLock hold(*this);  // the output thread reads the entry points
  if (m_createDecompressor != nullptr || m_host == nullptr) return;
  const char* path = m_host->getSoundLibraryPath();
  if (m_soundLibrary != nullptr) {
    dlclose(m_soundLibrary);
    m_soundLibrary = nullptr;
  }
  if (path != nullptr) m_soundLibrary = dlopen(path, RTLD_NOW);
  if (m_soundLibrary != nullptr) {
    m_createDecompressor = reinterpret_cast<DI_CreateSoundDecompressorFn>(
        dlsym(m_soundLibrary, "DI_CreateSoundDecompressor"));
    m_decompressSound =
        reinterpret_cast<DI_DecompressSoundFn>(dlsym(m_soundLibrary, "DI_DecompressSound"));
    m_setupDecompressor = reinterpret_cast<DI_SetupSoundDecompressorFn>(
        dlsym(m_soundLibrary, "DI_SetupSoundDecompressor"));
    m_destroyDecompressor = reinterpret_cast<DI_DestroySoundDecompressorFn>(
        dlsym(m_soundLibrary, "DI_DestroySoundDecompressor"));
    return;
  }
  const char* why = path != nullptr ? dlerror() : nullptr;
  m_host->logMessage(why != nullptr ? why : "no sound decoder library path");
  std::string line = std::string("Failed to load snd library ") +
                     (path != nullptr ? path : "(null)") + "\n";
  m_host->logMessage(line.c_str());
}

void* SoundObject::CreateSoundDecompressor(EI_StreamSoundInfo* format, unsigned long flags) {
  InitializeSoundLibrary();
  return m_createDecompressor != nullptr ? m_createDecompressor(format, flags) : nullptr;
}

long SoundObject::DecompressSound(void* decoder, void* destination, unsigned long frames) {
  return m_decompressSound != nullptr ? m_decompressSound(decoder, destination, frames) : 0;
}

void SoundObject::SetupSoundDecompressor(void* decoder, EI_StreamSoundDecompressorInfo* info) {
  if (m_setupDecompressor != nullptr) m_setupDecompressor(decoder, info);
}

void SoundObject::DestroySoundDecompressor(void* decoder) {
  if (m_destroyDecompressor != nullptr) m_destroyDecompressor(decoder);
}

}  // namespace vz
