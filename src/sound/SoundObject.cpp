#include "sound/SoundObject.h"

#include <dlfcn.h>

#include <cstring>
#include <new>

#include "sound/MP3Header.h"
#include "sound/SoundTiming.h"
#include "sound/synth/CMidiDecomp.h"

namespace vz {

namespace {

const unsigned long kMP3DecoderFlags = 0x01010001;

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

}  // namespace

SoundObject::SoundObject()
    : m_bufferLock(new MPCriticalSection(false)),
      m_stateLock(false),
      m_bufferWaiters(0),
      m_paused(false),
      m_host(nullptr),
      m_remainingSamples(0),
      m_deviceOpen(false),
      m_kind(kNone),
      m_midiDecoder(nullptr),
      m_sound{0, nullptr, 0},
      m_loops(0),
      m_soundSerial(0),
      m_bufferBytes(16384),
      m_readIndex(0),
      m_writeIndex(0),
      m_bufferCount(0),
      m_bytesPerFrame(4),
      m_streamFormat{3, 2, 2},
      m_deviceFormat{0, 0, 0},
      m_bufferInfo{16384, kBufferCount, 0, nullptr},
      m_createDecompressor(nullptr),
      m_decompressSound(nullptr),
      m_setupDecompressor(nullptr),
      m_destroyDecompressor(nullptr),
      m_mp3Decoder(nullptr),
      m_mp3Samples(0),
      m_mp3SampleRate(0),
      m_mp3Data(nullptr),
      m_mp3Length(0),
      m_soundLibrary(nullptr),
      m_device(this) {
  for (int i = 0; i < kBufferCount; ++i) {
    m_buffers[i] = RingBuffer{nullptr, 0};
    m_bufferState[i] = kFree;
  }
  vz::sound::RegisterAlarmTarget(this);
}

// The output thread goes first: nothing it may still use is released before.
SoundObject::~SoundObject() {
  vz::sound::UnregisterAlarmTarget(this);
  m_device.Unload();
  ClosePlatformSound();
  delete m_midiDecoder;
  if (m_mp3Decoder != nullptr && m_destroyDecompressor != nullptr)
    m_destroyDecompressor(m_mp3Decoder);
  if (m_soundLibrary != nullptr) dlclose(m_soundLibrary);
  delete[] m_bufferInfo.values;
  delete m_bufferLock;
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
  for (int i = 0; i < kBufferCount; ++i) {
    m_buffers[i].block = new (std::nothrow) char[m_bufferBytes];
    if (m_buffers[i].block == nullptr) {
      ReleaseDevice();
      return 0;
    }
    m_buffers[i].length = 0;
    m_bufferState[i] = kFree;
  }
  m_bufferCount = kBufferCount;
  m_deviceFormat = format;
  m_writeIndex = m_readIndex = 0;
  m_deviceOpen = true;
  return 1;
}

// Closes the device and frees the ring, under both locks.
void SoundObject::ReleaseDevice() {
  MPLock state(m_stateLock);
  EngineBufferLock buffers(*this);
  m_deviceOpen = false;
  m_device.CloseDevice();
  for (int i = 0; i < kBufferCount; ++i) {
    delete[] m_buffers[i].block;
    m_buffers[i] = RingBuffer{nullptr, 0};
    m_bufferState[i] = kFree;
  }
  m_bufferCount = 0;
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
  if (HasTag(data, length, "LXSR")) {
    m_loops = static_cast<int32_t>(loops);
    return 1;
  }
  bool melody = HasTag(data, length, "MThd") || HasTag(data, length, "melo");
  int started = melody ? StartMelody(data, length) : StartMP3(data, length);
  if (started != 1) return started;
  m_writeIndex = m_readIndex = 0;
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
  delete m_midiDecoder;
  m_midiDecoder = new (std::nothrow) CMidiDecomp(*CPatchManager::GetInstance());
  if (m_midiDecoder == nullptr) {
    m_kind = kNone;
    return 0;
  }
  RestartPass();
  return 1;
}

int SoundObject::StartMP3(const void* data, unsigned long length) {
  m_mp3Samples = 0;
  m_mp3SampleRate = 0;
  m_kind = kMP3;
  m_mp3Data = data;
  m_mp3Length = static_cast<uint32_t>(length);
  int channels = 1;
  unsigned long samples = 0;
  if (GetMP3SoundInfo(data, length, &samples, &m_mp3SampleRate, &channels) == 0) {
    m_kind = kNone;
    return -2;
  }
  m_mp3Samples = static_cast<uint32_t>(samples);
  EI_StreamSoundInfo format = m_streamFormat;
  format.rateCode = CodeOfRate(m_mp3SampleRate, m_streamFormat.rateCode);
  format.sampleSizeCode = 2;
  format.channels = channels == 1 ? 1 : 2;
  // Without a device there are no blocks to decode into.
  if (InitializePlatformSound(format) == 0) {
    m_kind = kNone;
    return 0;
  }
  if (m_mp3Decoder != nullptr && m_destroyDecompressor != nullptr)
    m_destroyDecompressor(m_mp3Decoder);
  m_mp3Decoder = CreateSoundDecompressor(&format, kMP3DecoderFlags);
  if (m_mp3Decoder == nullptr) {
    m_kind = kNone;
    return 0;
  }
  RestartPass();
  return 1;
}

void SoundObject::RestartPass() {
  if (m_kind == kMelody) {
    m_midiDecoder->SetChannelFilter(255);
    m_midiDecoder->Setup(&m_sound, false);
    m_remainingSamples = static_cast<int32_t>(m_sound.m_totalFrames);
    return;
  }
  m_remainingSamples = static_cast<int32_t>(m_mp3Samples);
  EI_StreamSoundDecompressorInfo info = {m_mp3Data, m_mp3Length, 0, 1};
  if (m_setupDecompressor != nullptr) m_setupDecompressor(m_mp3Decoder, &info);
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
// taken for stream blocks (and its write index may be parked at -1).
int SoundObject::OpenStreamSoundDevice() {
  MPLock state(m_stateLock);
  if (m_kind == kMelody || m_kind == kMP3) ClosePlatformSound();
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
  if (!m_deviceOpen || block == nullptr || m_writeIndex < 0) return 1;
  RingBuffer& target = m_buffers[m_writeIndex];
  std::memcpy(target.block, block, static_cast<size_t>(m_bufferBytes));
  target.length = m_bufferBytes;
  m_bufferState[m_writeIndex] = kFilled;
  m_writeIndex = (m_writeIndex + 1) % kBufferCount;
  return 1;
}

void SoundObject::UpdateStreamSoundInfo(int count, unsigned long* values) {
  if (count < 0) count = 0;
  if (count > 0xFFFF) count = 0xFFFF;
  m_bufferInfo.valueCount = static_cast<uint16_t>(count);
  if (count == 0) return;
  uint32_t* copy = new (std::nothrow) uint32_t[count]();
  if (copy == nullptr) {
    m_bufferInfo.valueCount = 0;
    return;
  }
  for (int i = 0; values != nullptr && i < count; ++i) copy[i] = static_cast<uint32_t>(values[i]);
  delete[] m_bufferInfo.values;
  m_bufferInfo.values = copy;
}

void SoundObject::UpdateSoundInfo(int count, unsigned long* values) {
  UpdateStreamSoundInfo(count, values);
  VZ_Object* handle = nullptr;
  EI_SoundCallbacks* callbacks = EngineCallbacks(&handle);
  if (callbacks != nullptr && callbacks->soundInfoChanged != nullptr)
    callbacks->soundInfoChanged(handle, &m_streamFormat, &m_bufferInfo);
}

EI_SoundCallbacks* SoundObject::EngineCallbacks(VZ_Object** handle) {
  *handle = m_host != nullptr ? m_host->getPlayerObject() : nullptr;
  if (*handle == nullptr || (*handle)->engine == nullptr) return nullptr;
  return (*handle)->engine->soundCallbacks;
}

void SoundObject::ReportStatus(int finished) {
  VZ_Object* handle = nullptr;
  EI_SoundCallbacks* callbacks = EngineCallbacks(&handle);
  if (callbacks != nullptr && callbacks->soundStatus != nullptr)
    callbacks->soundStatus(handle, finished);
}

}  // namespace vz
