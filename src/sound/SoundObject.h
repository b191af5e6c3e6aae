#pragma once
// The sound object of one library instance: the state machine behind the
// fourteen sound functions. It serves stream sound (the engine pushes PCM
// blocks into a ring of eight buffers), event sound from a file image (MP3
// through the sound decoder library, melodies through the synthesizer, both
// behind the decoder interface) and forwards engine-driven decoding to the
// decoder library. The output thread of its device calls FillSoundBuffer,
// one playback step at a time.
//
// Locks: m_stateLock before m_bufferLock, always; both recursive. The device
// lock (UnixSoundOSS) comes after both.
#include <stdint.h>

#include <atomic>
#include <memory>

#include "sound/BufferRing.h"
#include "sound/PcmSource.h"
#include "sound/SoundDecoderLibrary.h"
#include "sound/UnixSoundOSS.h"
#include "sound/synth/CSoundDecomp.h"
#include "util/MPCriticalSection.h"
#include "vorazaduz/Engine.h"
#include "vorazaduz/GenTimer.h"
#include "vorazaduz/Sound.h"
#include "vorazaduz/WMClientInterface.h"

namespace vz {

class SoundObject : public GenTimerListener, public PcmSource {
 public:
  enum Kind { kNone = 0, kMelody = 1, kStream = 2, kMP3 = 3 };
  static const int kBufferCount = BufferRing::kBlockCount;
  static const int kFramesPerBuffer = 4096;

  SoundObject();
  ~SoundObject() override;
  SoundObject(const SoundObject&) = delete;
  SoundObject& operator=(const SoundObject&) = delete;

  // Stores the host; non-zero arguments replace the stream format's rate
  // code and channels.
  int Initialize(WMClientInterface* host, int rateCode, int channels);

  // 1 started, 0 device or decoder failure, -2 not a recognised sound.
  int PlaySound(const void* data, unsigned long length, unsigned long loops);
  int StopSound();
  int PauseSound();
  int ResumeSound();
  int OpenStreamSoundDevice();
  int CloseStreamSoundDevice();
  int PlayStreamSoundBuffer(const void* block);
  int CacheSound() { return -1; }  // cached sounds are not supported
  int PlayCachedSound() { return 0; }
  void FreeCachedSound() {}

  void* CreateSoundDecompressor(EI_StreamSoundInfo* format, unsigned long flags);
  long DecompressSound(void* decoder, void* destination, unsigned long frames);
  void SetupSoundDecompressor(void* decoder, EI_StreamSoundDecompressorInfo* info);
  void DestroySoundDecompressor(void* decoder);

  void TimerTick(unsigned long value) override;
  // One playback step (output thread, alarm).
  int FillSoundBuffer() override;
  // Stores the engine's values; a count of 0 keeps the old array.
  void UpdateStreamSoundInfo(int count, unsigned long* values);
  // UpdateStreamSoundInfo, then shows the stream format and buffer geometry
  // to the engine (soundInfoChanged).
  void UpdateSoundInfo(int count, unsigned long* values);

  bool IsPaused() const override { return m_paused; }
  int CurrentKind() const { return m_kind; }

 private:
  // Holds m_bufferLock for an engine-side call, counted in m_bufferWaiters
  // while it waits.
  class EngineBufferLock {
   public:
    explicit EngineBufferLock(SoundObject& sound);
    ~EngineBufferLock();
    EngineBufferLock(const EngineBufferLock&) = delete;
    EngineBufferLock& operator=(const EngineBufferLock&) = delete;

   private:
    SoundObject& m_sound;
  };
  void LetWaitingCallsIn();

  void LoadDecoderLibrary();
  int InitializePlatformSound(const EI_StreamSoundInfo& format);
  int ClosePlatformSound();
  void ReleaseDevice();
  void ComputeGeometry(const EI_StreamSoundInfo& format);
  int StartMelody(const void* data, unsigned long length);
  int StartMP3(const void* data, unsigned long length);
  void RestartPass();
  int StepStream();
  int StepEventSound(bool* finished);
  bool DecodeBuffer();  // false when the decoder yielded nothing
  void Notify();
  void ReportStatus(int finished);
  void ReportEnd(uint32_t sound);  // soundStatus(1), unless a newer sound began

  MPCriticalSection m_bufferLock;  // the ring, the decoder, an event sound's progress
  MPCriticalSection m_stateLock;   // device open and close, the start of a sound
  std::atomic<int> m_bufferWaiters;  // engine-side calls waiting for m_bufferLock
  std::atomic<bool> m_paused;
  WMClientInterface* m_host;
  int32_t m_remainingSamples;  // guarded by m_bufferLock
  std::atomic<bool> m_deviceOpen;
  std::atomic<int32_t> m_kind;
  CSound m_sound;          // the event sound's image; guarded by m_bufferLock
  int32_t m_loops;         // guarded by m_bufferLock
  uint32_t m_soundSerial;  // counts started sounds; changed under both locks
  int32_t m_bufferBytes;   // changed under both locks
  int32_t m_bytesPerFrame;  // changed under both locks
  EI_StreamSoundInfo m_streamFormat;
  EI_StreamSoundInfo m_deviceFormat;  // the format the open device was opened with
  StreamBufferInfo m_bufferInfo;       // its values point into m_bufferValues
  std::unique_ptr<uint32_t[]> m_bufferValues;
  // Device open and close change it under both locks; a close may clear it
  // while Notify reads it without them (an engine may reopen the device from
  // soundStatus, on the output thread).
  BufferRing m_ring;
  SoundDecoderLibrary m_decoderLibrary;  // outlives m_decoder, which calls it
  std::unique_ptr<CSoundDecomp> m_decoder;  // the event sound's; guarded by m_bufferLock
  UnixSoundOSS m_device;
};

}  // namespace vz
