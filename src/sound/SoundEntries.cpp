// The fourteen sound functions of the engine's SI_SoundControlFncs table.
// Each logs its name through the host, then acts on the instance's sound
// object; without one it returns its failure value and does nothing else.
#include <string>

#include "si/SIInterface.h"
#include "sound/SoundObject.h"
#include "util/Trace.h"

using namespace vz;

namespace {

SoundObject* SoundOf(VZ_Object* handle, const char* name) {
  WMClientInterface* host = SIInterface::HostOf(handle);
  if (host == nullptr) return nullptr;
  // Traced before the sound object is looked up, so a call on an instance without one still shows
  // in the log.
  Trace(host, (std::string(name) + "\r\n").c_str());
  SIInterface* si = host->getSIInterface();
  return si != nullptr ? si->m_soundObject : nullptr;
}

// Call only after SoundOf has returned an object: that proves the host is there, and it is not
// checked again here. The callers do this before touching the device, so the host learns of the
// request, not of its outcome.
void SetSoundActive(VZ_Object* handle, int active) {
  SIInterface::HostOf(handle)->setSoundActive(active);
}

}  // namespace

short SIInterface::SI_CacheSound(VZ_Object* handle, void*, unsigned long, unsigned long*) {
  SoundObject* sound = SoundOf(handle, "SI_CacheSound");
  // With a sound object the answer is -1, not 0, since caching is unsupported.
  return sound != nullptr ? static_cast<short>(sound->CacheSound()) : 0;
}

void* SIInterface::SI_CreateSoundDecompressor(VZ_Object* handle, EI_StreamSoundInfo* format,
                                              unsigned long flags) {
  SoundObject* sound = SoundOf(handle, "SI_CreateSoundDecompressor");
  // Loads the library on demand; the decompress, setup and destroy entries only use what is
  // already loaded.
  return sound != nullptr ? sound->CreateSoundDecompressor(format, flags) : nullptr;
}

int SIInterface::SI_CloseStreamSoundDevice(VZ_Object* handle) {
  SoundObject* sound = SoundOf(handle, "SI_CloseStreamSoundDevice");
  if (sound == nullptr) return 0;
  SetSoundActive(handle, 0);
  return sound->CloseStreamSoundDevice();
}

long SIInterface::SI_DecompressSound(VZ_Object* handle, void* decoder, void* destination,
                                     unsigned long frames) {
  SoundObject* sound = SoundOf(handle, "SI_DecompressSound");
  // -1 means no sound object, while 0 can also mean that the library has no decompress entry.
  return sound != nullptr ? sound->DecompressSound(decoder, destination, frames) : -1;
}

void SIInterface::SI_DestroySoundDecompressor(VZ_Object* handle, void* decoder) {
  SoundObject* sound = SoundOf(handle, "SI_DestroySoundDecompressor");
  if (sound != nullptr) sound->DestroySoundDecompressor(decoder);
}

void SIInterface::SI_FreeCachedSound(VZ_Object* handle, unsigned long) {
  SoundObject* sound = SoundOf(handle, "SI_FreeCachedSound");
  if (sound != nullptr) sound->FreeCachedSound();
}

int SIInterface::SI_OpenStreamSoundDevice(VZ_Object* handle) {
  SoundObject* sound = SoundOf(handle, "SI_OpenStreamSoundDevice");
  if (sound == nullptr) return 0;
  SetSoundActive(handle, 1);
  return sound->OpenStreamSoundDevice();
}

short SIInterface::SI_PlaySound(VZ_Object* handle, void* data, unsigned long length,
                                unsigned long loops) {
  SoundObject* sound = SoundOf(handle, "SI_PlaySound");
  // The count is of passes: 2 drops to 1 after the first pass, which restarts the sound, then to
  // 0, which ends it. The results 1, 0 and -2 all fit a short.
  return sound != nullptr ? static_cast<short>(sound->PlaySound(data, length, loops)) : 0;
}

int SIInterface::SI_PlayCachedSound(VZ_Object* handle, unsigned long, unsigned long) {
  SoundObject* sound = SoundOf(handle, "SI_PlayCachedSound");
  return sound != nullptr ? sound->PlayCachedSound() : 0;
}

int SIInterface::SI_PlayStreamSoundBuffer(VZ_Object* handle, void* block) {
  SoundObject* sound = SoundOf(handle, "SI_PlayStreamSoundBuffer");
  // No length is passed, so the block must hold a whole ring buffer: 4096 frames of 16-bit stereo
  // make 16384 bytes. With the device closed the block is ignored and the result is still 1.
  return sound != nullptr ? sound->PlayStreamSoundBuffer(block) : 0;
}

void SIInterface::SI_SetupSoundDecompressor(VZ_Object* handle, void* decoder,
                                            EI_StreamSoundDecompressorInfo* info) {
  SoundObject* sound = SoundOf(handle, "SI_SetupSoundDecompressor");
  if (sound != nullptr) sound->SetupSoundDecompressor(decoder, info);
}

int SIInterface::SI_StopSound(VZ_Object* handle) {
  SoundObject* sound = SoundOf(handle, "SI_StopSound");
  // Stopping does not itself call soundStatus; the finished report belongs to a sound whose passes
  // run out.
  return sound != nullptr ? sound->StopSound() : 0;
}

int SIInterface::SI_PauseSound(VZ_Object* handle) {
  SoundObject* sound = SoundOf(handle, "SI_PauseSound");
  if (sound == nullptr) return 0;
  SetSoundActive(handle, 0);
  // Pausing twice is harmless: the second call returns 1 without reaching the device.
  return sound->PauseSound();
}

int SIInterface::SI_ResumeSound(VZ_Object* handle) {
  SoundObject* sound = SoundOf(handle, "SI_ResumeSound");
  if (sound == nullptr) return 0;
  // Sent even when nothing was paused, in which case ResumeSound just returns 1.
  SetSoundActive(handle, 1);
  return sound->ResumeSound();
}
