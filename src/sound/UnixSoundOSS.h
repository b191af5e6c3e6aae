#pragma once
#include "sound/PcmSource.h"

namespace android {
class AudioTrack;
}

namespace vz {
// The PCM output device of a sound object. It keeps the interface of an
// OSS-style device, but plays through one process-wide Android audio track fed
// by one process-wide thread, "sAudioThread", which calls the fed source's
// FillSoundBuffer in a loop. Every device in the process shares the track,
// the thread and the device lock; the track belongs to the device that opened
// it last, and only that device pauses, resumes, closes or unloads it.

class UnixSoundOSS {
 public:
  // `source` (may be null) is what the thread feeds from once this device
  // has opened the track; it is usually the object that owns the device.
  explicit UnixSoundOSS(PcmSource* source) : m_source(source) {}
  ~UnixSoundOSS();  // a device that owns the track gives it up
  UnixSoundOSS(const UnixSoundOSS&) = delete;
  UnixSoundOSS& operator=(const UnixSoundOSS&) = delete;

  int Load(const char* name);  // 1; the name is not used
  // channelMask 4 (mono) or 12 (stereo), bits 16 (8 is refused), rate in Hz.
  // bufferBytes and path are not used on this platform. 1 on success.
  int OpenDevice(int channelMask, int bits, int rate, int bufferBytes, const char* path);
  // Writes one block, blocking until the track has taken it. 1 when every byte
  // was taken (or length is 0), 0 without a track, without data, or on a short write.
  int FillSoundBuffer(const char* data, int length);
  int IsComplete();  // 1: writes are synchronous
  void Pause();
  void Resume();
  int CloseDevice();  // flush and stop; the track stays until the next open
  void Unload();      // ends the feeder thread
  // This device opened the track last, so the thread feeds its source.
  bool OwnsTrack() const;

  // The process-wide track, or null; for the volume functions and tests.
  // Valid until the next OpenDevice.
  static android::AudioTrack* Track();
  static bool HasFeederThread();

 private:
  PcmSource* m_source;
};

// For an embedder; exported and bound inside the library (see SoundTiming.h).
extern "C" {
__attribute__((visibility("protected"))) float GetVolume();
__attribute__((visibility("protected"))) void SetVolume(float volume);
}

}  // namespace vz
