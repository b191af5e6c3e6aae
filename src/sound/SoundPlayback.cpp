// Playback steps (output thread, alarm step) and the report of played stream
// buffers (engine's timer tick).
#include "sound/SoundObject.h"

#include <unistd.h>

#include <algorithm>

#include "sound/synth/CMidiDecomp.h"

namespace vz {

SoundObject::EngineBufferLock::EngineBufferLock(SoundObject& sound) : m_sound(sound) {
  ++m_sound.m_bufferWaiters;
  m_sound.m_bufferLock->Lock();
  --m_sound.m_bufferWaiters;
}

SoundObject::EngineBufferLock::~EngineBufferLock() { m_sound.m_bufferLock->Unlock(); }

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
    MPLock hold(*m_bufferLock);
    // Checked again under the lock: a caller that saw the object unpaused
    // just before a pause must not write a block pushed after it.
    if (!m_deviceOpen || m_paused) return 0;
    int kind = m_kind;
    if (kind == kStream) progressed = StepStream();
    if (kind == kMelody || kind == kMP3) progressed = StepEventSound(&finished);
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
  int index = m_readIndex;
  if (m_bufferState[index] != kFilled) return 0;
  if (m_device.FillSoundBuffer(m_buffers[index].block, m_buffers[index].length) == 0) return 0;
  m_bufferState[index] = kWritten;
  m_readIndex = (index + 1) % m_bufferCount;
  return 1;
}

// Decodes at most one buffer and writes at most one. The pass ends once every
// decoded buffer has been written and nothing remains to decode; after the
// last pass the kind becomes none and *finished is set.
int SoundObject::StepEventSound(bool* finished) {
  if (m_writeIndex != -1 && m_remainingSamples > 0 && DecodeBuffer(m_writeIndex)) {
    m_writeIndex = (m_writeIndex + 1) % m_bufferCount;
    if (m_writeIndex == m_readIndex) m_writeIndex = -1;  // ring full
  }
  if (m_writeIndex != m_readIndex) {
    int index = m_readIndex;
    if (m_device.FillSoundBuffer(m_buffers[index].block, m_buffers[index].length) == 0) return 0;
    if (m_writeIndex == -1) m_writeIndex = index;
    m_bufferState[index] = kFree;
    m_readIndex = (index + 1) % m_bufferCount;
    return 1;
  }
  if (m_remainingSamples > 0) return 0;
  m_loops = static_cast<int32_t>(static_cast<uint32_t>(m_loops) - 1);  // 0 wraps: ~endless
  if (m_loops != 0) {
    RestartPass();
    return 1;
  }
  m_kind = kNone;
  *finished = true;
  return 0;
}

// A decode that yields nothing ends the pass whatever the estimate says is
// left (a VBR or junk-tailed image would otherwise never end), and fills no
// buffer, so no stale block is written. Nor does an MP3 pass end while the
// decoder still delivers: the estimate takes every frame for the size of the
// first, and a VBR stream, whose first frame is usually its smallest, holds
// two or three times what it says; and it counts frames at the MP3's rate,
// while a stream resampled to a faster device delivers more.
bool SoundObject::DecodeBuffer(int index) {
  RingBuffer& target = m_buffers[index];
  long frames = 0;
  // A melody's pass ends on its exact last frame, so that the next pass of a
  // loop follows without a gap.
  if (m_kind == kMelody)
    frames = m_midiDecoder->Decompress(reinterpret_cast<short*>(target.block),
                                       std::min<long>(m_remainingSamples, kFramesPerBuffer));
  else if (m_decompressSound != nullptr && m_mp3Decoder != nullptr)
    frames = m_decompressSound(m_mp3Decoder, target.block, kFramesPerBuffer);
  if (frames <= 0) {
    m_remainingSamples = 0;
    return false;
  }
  if (frames > kFramesPerBuffer) frames = kFramesPerBuffer;
  target.length = static_cast<int32_t>(frames) * m_bytesPerFrame;
  m_remainingSamples -= static_cast<int32_t>(frames);
  if (m_kind == kMP3 && m_remainingSamples < 1) m_remainingSamples = 1;
  m_bufferState[index] = kFilled;
  return true;
}

// Reports run in ring order from the oldest block (the one the next push
// overwrites), and each buffer is freed before the engine hears of it: an
// engine that pushes its next block from inside streamBufferPlayed then
// always lands on the buffer just reported. Scanning from index 0 instead
// could hand it a buffer still waiting for its report, losing that report.
void SoundObject::Notify() {
  const int count = m_bufferCount;  // read once: a close may clear it meanwhile
  int start = m_writeIndex;
  if (start < 0) start = 0;
  for (int n = 0; n < count; ++n) {
    int i = (start + n) % count;
    if (m_bufferState[i] != kWritten || m_device.IsComplete() == 0) continue;
    m_bufferState[i] = kFree;
    VZ_Object* handle = nullptr;
    EI_SoundCallbacks* callbacks = EngineCallbacks(&handle);
    if (callbacks != nullptr && callbacks->streamBufferPlayed != nullptr)
      callbacks->streamBufferPlayed(handle);
  }
}

void SoundObject::TimerTick(unsigned long) {
  if (!m_paused) Notify();
}

}  // namespace vz
