#include "sound/SoundObject.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "si/EngineCallbacks.h"
#include "sound/MP3Header.h"
#include "sound/Mp3Decomp.h"
#include "sound/SoundTiming.h"
#include "sound/synth/CMidiDecomp.h"

namespace vz {

namespace {

// Hz by rate code; codes outside 1..7 open the device at rate 0.
int RateOfCode(int code) {
  static const int kRates[8] = {0, 5512, 11025, 22050, 44100, 8000, 16000, 32000};
  return (code >= 1 && code <= 7) ? kRates[code] : 0;
}

// The rate code for an MP3's rate; any other rate keeps `fallback`.
uint16_t CodeOfRate(unsigned rate, uint16_t fallback) {
  switch (rate) {
    case 8000: return 5;
    case 11025: return 2;
    case 16000: return 6;
    case 22050: return 3;
    case 32000: return 7;
    case 44100: return 4;
    default: return fallback;
  }
}

bool SameFormat(const EI_StreamSoundInfo& a, const EI_StreamSoundInfo& b) {
  return a.rateCode == b.rateCode && a.sampleSizeCode == b.sampleSizeCode &&
         a.channels == b.channels;
}

bool HasTag(const void* data, unsigned long length, const char* tag) {
  return data != nullptr && length > 4 && std::memcmp(data, tag, 4) == 0;
}

bool IsEventSound(int kind) { return kind == SoundObject::kMelody || kind == SoundObject::kMP3; }

// The engine's sound callbacks and the handle to call them with (the host's
// player object, asked afresh); the table is null when any link is missing.
EngineCallbacks<EI_SoundCallbacks> SoundCallbacks(WMClientInterface* host) {
  return FindEngineCallbacks(host, &EI_EngineInstance::soundCallbacks);
}

}  // namespace

SoundObject::SoundObject()
    : m_bufferLock(false),
      m_stateLock(false),
      m_bufferWaiters(0),
      m_paused(false),
      m_host(nullptr),
      m_remainingSamples(0),
      m_deviceOpen(false),
      m_kind(kNone),
      m_sound{0, nullptr, 0},
      m_loops(0),
      m_soundSerial(0),
      m_bufferBytes(16384),
      m_bytesPerFrame(4),
      m_streamFormat{3, 2, 2},
      m_deviceFormat{0, 0, 0},
      m_bufferInfo{16384, kBufferCount, 0, nullptr},
      m_device(this) {
  vz::sound::RegisterAlarmTarget(this);
}

// The output thread goes first: nothing it may still use is released before.
SoundObject::~SoundObject() {
  vz::sound::UnregisterAlarmTarget(this);
  m_device.Unload();
  ClosePlatformSound();
  m_decoder.reset();
}

int SoundObject::Initialize(WMClientInterface* host, int rateCode, int channels) {
  m_host = host;
  if (rateCode != 0) m_streamFormat.rateCode = static_cast<uint16_t>(rateCode);
  if (channels != 0) m_streamFormat.channels = static_cast<uint16_t>(channels);
  ComputeGeometry(m_streamFormat);
  m_bufferInfo.bufferBytes = static_cast<uint16_t>(m_bufferBytes);
  return 1;
}

void SoundObject::ComputeGeometry(const EI_StreamSoundInfo& format) {
  m_bytesPerFrame = (format.sampleSizeCode == 1 ? 1 : 2) * (format.channels == 1 ? 1 : 2);
  m_bufferBytes = kFramesPerBuffer * m_bytesPerFrame;
}

// An open device is reused only in the very format asked for (a stereo block
// decoded into a ring sized for mono would overflow it), and only while no
// other instance has opened the shared track since: it would never be fed.
int SoundObject::InitializePlatformSound(const EI_StreamSoundInfo& format) {
  MPLock state(m_stateLock);
  EngineBufferLock buffers(*this);
  if (m_deviceOpen) {
    if (SameFormat(format, m_deviceFormat) && m_device.OwnsTrack()) return 1;
    ReleaseDevice();
  }
  ComputeGeometry(format);
  if (m_device.Load(m_host != nullptr ? m_host->getSoundDeviceName() : nullptr) == 0) return 0;
  int channelMask = format.channels == 1 ? 4 : format.channels == 2 ? 12 : 0;
  int bits = format.sampleSizeCode == 1 ? 8 : format.sampleSizeCode == 2 ? 16 : 0;
  if (m_device.OpenDevice(channelMask, bits, RateOfCode(format.rateCode), m_bufferBytes,
                          "/dev/dsp") == 0)
    return 0;
  if (!m_ring.Allocate(m_bufferBytes)) {
    ReleaseDevice();
    return 0;
  }
  m_deviceFormat = format;
  m_deviceOpen = true;
  return 1;
}

// Closes the device and frees the ring, under both locks.
void SoundObject::ReleaseDevice() {
  MPLock state(m_stateLock);
  EngineBufferLock buffers(*this);
  m_deviceOpen = false;
  m_device.CloseDevice();
  m_ring.Release();
}

// The flags go first, outside the locks, so a step that starts meanwhile
// sees the device closed and does nothing.
int SoundObject::ClosePlatformSound() {
  m_deviceOpen = false;
  m_kind = kNone;
  m_paused = false;
  ReleaseDevice();
  return 1;
}

int SoundObject::PlaySound(const void* data, unsigned long length, unsigned long loops) {
  MPLock state(m_stateLock);
  EngineBufferLock buffers(*this);
  ++m_soundSerial;
  if (m_kind != kNone) ClosePlatformSound();
  // The engine relies on an "LXSR" image playing nothing and reporting nothing.
  if (HasTag(data, length, "LXSR")) {
    m_loops = static_cast<int32_t>(loops);
    return 1;
  }
  bool melody = HasTag(data, length, "MThd") || HasTag(data, length, "melo");
  int started = melody ? StartMelody(data, length) : StartMP3(data, length);
  if (started != 1) return started;
  m_ring.Rewind();
  ReportStatus(0);
  m_loops = static_cast<int32_t>(loops);
  return 1;
}

// Melodies render at 22050 Hz, 16 bits, mono, whatever the stream format.
int SoundObject::StartMelody(const void* data, unsigned long length) {
  m_kind = kMelody;
  if (InitializePlatformSound(EI_StreamSoundInfo{3, 2, 1}) == 0) {
    m_kind = kNone;
    return 0;
  }
  m_sound.m_image = static_cast<const unsigned char*>(data);
  m_sound.m_imageLength = static_cast<uint32_t>(length);
  m_decoder.reset();
  m_decoder = std::make_unique<CMidiDecomp>();
  RestartPass();
  return 1;
}

int SoundObject::StartMP3(const void* data, unsigned long length) {
  m_kind = kMP3;
  m_sound.m_image = static_cast<const unsigned char*>(data);
  m_sound.m_imageLength = static_cast<uint32_t>(length);
  int channels = 1;
  unsigned long samples = 0;
  unsigned short sampleRate = 0;
  if (GetMP3SoundInfo(data, length, &samples, &sampleRate, &channels) == 0) {
    m_kind = kNone;
    return -2;
  }
  EI_StreamSoundInfo format = m_streamFormat;
  format.rateCode = CodeOfRate(sampleRate, m_streamFormat.rateCode);
  format.sampleSizeCode = 2;
  format.channels = channels == 1 ? 1 : 2;
  // Without a device there are no blocks to decode into.
  if (InitializePlatformSound(format) == 0) {
    m_kind = kNone;
    return 0;
  }
  m_decoder.reset();
  LoadDecoderLibrary();
  m_decoder = Mp3Decomp::Create(m_decoderLibrary, format, static_cast<uint32_t>(samples));
  if (m_decoder == nullptr) {
    m_kind = kNone;
    return 0;
  }
  RestartPass();
  return 1;
}

void SoundObject::RestartPass() {
  m_decoder->Setup(&m_sound, false);
  m_remainingSamples = static_cast<int32_t>(m_sound.m_totalFrames);
}

int SoundObject::StopSound() {
  ClosePlatformSound();
  m_kind = kNone;
  return 1;
}

int SoundObject::PauseSound() {
  if (m_paused) return 1;
  m_paused = true;
  m_device.Pause();
  return 1;
}

int SoundObject::ResumeSound() {
  if (!m_paused) return 1;
  m_paused = false;
  m_device.Resume();
  return 1;
}

// An event sound still playing is closed first: its ring would otherwise be
// taken for stream blocks (and its write position may be parked).
int SoundObject::OpenStreamSoundDevice() {
  MPLock state(m_stateLock);
  if (IsEventSound(m_kind)) ClosePlatformSound();
  m_kind = kStream;
  return InitializePlatformSound(m_streamFormat);
}

int SoundObject::CloseStreamSoundDevice() {
  ClosePlatformSound();
  m_kind = kNone;
  return 1;
}

// Every block is m_bufferBytes long, the size announced to the engine. With
// the device closed there is nowhere to copy it, and the block is ignored.
int SoundObject::PlayStreamSoundBuffer(const void* block) {
  MPLock state(m_stateLock);
  EngineBufferLock buffers(*this);
  if (m_deviceOpen && block != nullptr) m_ring.Push(block, m_bufferBytes);
  return 1;
}

void SoundObject::UpdateStreamSoundInfo(int count, unsigned long* values) {
  if (count < 0) count = 0;
  if (count > 0xFFFF) count = 0xFFFF;
  m_bufferInfo.valueCount = static_cast<uint16_t>(count);
  if (count == 0) return;
  std::unique_ptr<uint32_t[]> copy(new uint32_t[count]());
  for (int i = 0; values != nullptr && i < count; ++i) copy[i] = static_cast<uint32_t>(values[i]);
  m_bufferValues = std::move(copy);
  m_bufferInfo.values = m_bufferValues.get();
}

void SoundObject::UpdateSoundInfo(int count, unsigned long* values) {
  UpdateStreamSoundInfo(count, values);
  EngineCallbacks<EI_SoundCallbacks> callbacks = SoundCallbacks(m_host);
  if (callbacks && callbacks->soundInfoChanged != nullptr)
    callbacks->soundInfoChanged(callbacks.handle, &m_streamFormat, &m_bufferInfo);
}

void SoundObject::ReportStatus(int finished) {
  EngineCallbacks<EI_SoundCallbacks> callbacks = SoundCallbacks(m_host);
  if (callbacks && callbacks->soundStatus != nullptr)
    callbacks->soundStatus(callbacks.handle, finished);
}

// Loaded under the buffer lock: the output thread reads the entry points.
void SoundObject::LoadDecoderLibrary() {
  EngineBufferLock hold(*this);
  m_decoderLibrary.Load(m_host);
}

void* SoundObject::CreateSoundDecompressor(EI_StreamSoundInfo* format, unsigned long flags) {
  LoadDecoderLibrary();
  return m_decoderLibrary.Create(format, flags);
}

long SoundObject::DecompressSound(void* decoder, void* destination, unsigned long frames) {
  return m_decoderLibrary.Decompress(decoder, destination, frames);
}

void SoundObject::SetupSoundDecompressor(void* decoder, EI_StreamSoundDecompressorInfo* info) {
  m_decoderLibrary.Setup(decoder, info);
}

void SoundObject::DestroySoundDecompressor(void* decoder) { m_decoderLibrary.Destroy(decoder); }

SoundObject::EngineBufferLock::EngineBufferLock(SoundObject& sound) : m_sound(sound) {
  ++m_sound.m_bufferWaiters;
  m_sound.m_bufferLock.Lock();
  --m_sound.m_bufferWaiters;
}

SoundObject::EngineBufferLock::~EngineBufferLock() { m_sound.m_bufferLock.Unlock(); }

// The output thread takes the buffer lock again straight after each write,
// which blocks for as long as the samples last, and a mutex promises no
// order: an engine call waiting for the lock could wait as long as the sound
// plays. So a step first lets a waiting call take the lock (bounded, in case
// the waiter is held up elsewhere).
void SoundObject::LetWaitingCallsIn() {
  for (int i = 0; i < 1000 && m_bufferWaiters.load() > 0; ++i) usleep(10);
}

int SoundObject::FillSoundBuffer() {
  bool finished = false;
  uint32_t sound = 0;
  int progressed = 0;
  LetWaitingCallsIn();
  {
    MPLock hold(m_bufferLock);
    // Checked again under the lock: a caller that saw the object unpaused
    // just before a pause must not write a block pushed after it.
    if (!m_deviceOpen || m_paused) return 0;
    int kind = m_kind;
    if (kind == kStream) progressed = StepStream();
    if (IsEventSound(kind)) progressed = StepEventSound(&finished);
    sound = m_soundSerial;
  }
  if (finished) ReportEnd(sound);
  return progressed;
}

// Made after the buffer lock is released, with the state lock held: the
// engine may call straight back into the sound functions from it (taking the
// locks in their order), and a sound it starts meanwhile on its own thread
// waits for the report instead of hearing "finished" just after its own
// start. A sound started between the step and the report supersedes the one
// that ended, as a start while it played would have, and the report is
// dropped.
void SoundObject::ReportEnd(uint32_t sound) {
  MPLock state(m_stateLock);
  if (sound == m_soundSerial) ReportStatus(1);
}

int SoundObject::StepStream() {
  int index = m_ring.ReadIndex();
  if (m_ring.State(index) != BufferRing::kFilled) return 0;
  if (m_device.FillSoundBuffer(m_ring.Block(index), m_ring.Length(index)) == 0) return 0;
  m_ring.CompleteRead(BufferRing::kWritten);
  return 1;
}

// Decodes at most one buffer and writes at most one. The pass ends once every
// decoded buffer has been written and nothing remains to decode; after the
// last pass the kind becomes none and *finished is set.
int SoundObject::StepEventSound(bool* finished) {
  if (m_ring.WriteIndex() != BufferRing::kParked && m_remainingSamples > 0) DecodeBuffer();
  if (m_ring.WriteIndex() != m_ring.ReadIndex()) {
    int index = m_ring.ReadIndex();
    if (m_device.FillSoundBuffer(m_ring.Block(index), m_ring.Length(index)) == 0) return 0;
    m_ring.CompleteRead(BufferRing::kFree);
    return 1;
  }
  if (m_remainingSamples > 0) return 0;
  // A count of 0 wraps to ~endless passes; the engine relies on it.
  m_loops = static_cast<int32_t>(static_cast<uint32_t>(m_loops) - 1);
  if (m_loops != 0) {
    RestartPass();
    return 1;
  }
  m_kind = kNone;
  *finished = true;
  return 0;
}

// Decodes into the block at the write position. A decode that yields nothing
// ends the pass whatever the count says is left (a VBR or junk-tailed image
// would otherwise never end), and fills no buffer, so no stale block is
// written. A decoder whose pass length is exact (a melody) is asked for no
// more than is left, so that the next pass of a loop follows without a gap;
// one whose length is an estimate does not end its pass while it delivers.
bool SoundObject::DecodeBuffer() {
  const bool exact = m_decoder->PassLengthIsExact();
  long wanted = exact ? std::min<long>(m_remainingSamples, kFramesPerBuffer) : kFramesPerBuffer;
  short* target = reinterpret_cast<short*>(m_ring.Block(m_ring.WriteIndex()));
  long frames = m_decoder->Decompress(target, wanted);
  if (frames <= 0) {
    m_remainingSamples = 0;
    return false;
  }
  if (frames > kFramesPerBuffer) frames = kFramesPerBuffer;
  m_remainingSamples -= static_cast<int32_t>(frames);
  if (!exact && m_remainingSamples < 1) m_remainingSamples = 1;
  m_ring.CompleteWrite(static_cast<int32_t>(frames) * m_bytesPerFrame);
  return true;
}

// Reports run in ring order from the oldest block (the one the next push
// overwrites), and each buffer is freed before the engine hears of it: an
// engine that pushes its next block from inside streamBufferPlayed then
// always lands on the buffer just reported. Scanning from index 0 instead
// could hand it a buffer still waiting for its report, losing that report.
void SoundObject::Notify() {
  const int count = m_ring.Count();  // read once: a close may clear it meanwhile
  int start = m_ring.WriteIndex();
  if (start < 0) start = 0;
  for (int n = 0; n < count; ++n) {
    int i = (start + n) % count;
    if (m_ring.State(i) != BufferRing::kWritten || m_device.IsComplete() == 0) continue;
    m_ring.SetState(i, BufferRing::kFree);
    EngineCallbacks<EI_SoundCallbacks> callbacks = SoundCallbacks(m_host);
    if (callbacks && callbacks->streamBufferPlayed != nullptr)
      callbacks->streamBufferPlayed(callbacks.handle);
  }
}

void SoundObject::TimerTick(unsigned long) {
  if (!m_paused) Notify();
}

}  // namespace vz
