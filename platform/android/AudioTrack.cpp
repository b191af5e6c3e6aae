#include "android/AudioTrack.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "android/StandInSettings.h"

namespace android {
namespace {

std::atomic<status_t> g_failNextSet(NO_ERROR);

const uint32_t kOutputRate = 44100;
const uint32_t kMaxRate = 96000;

}  // namespace

AudioTrack::AudioTrack()
    : m_fast(false),
      m_rate(0),
      m_channels(0),
      m_frameCount(0),
      m_playing(false),
      m_buffered(0),
      m_drainedSinceOrigin(0),
      m_primed(false),
      m_ranDry(false),
      m_underruns(0),
      m_volume{1.0f, 1.0f} {}

AudioTrack::~AudioTrack() {
  std::lock_guard<std::mutex> hold(m_lock);
  if (m_sink) m_sink->Complete();
}

void AudioTrack::FailNextSet(status_t status) { g_failNextSet = status; }

status_t AudioTrack::set(int, uint32_t sampleRate, int format, int channelMask, int frameCount,
                         uint32_t, callback_t cbf, void*, int, const void* sharedBuffer, bool,
                         int) {
  status_t forced = g_failNextSet.exchange(NO_ERROR);
  if (forced != NO_ERROR) return forced;
  std::lock_guard<std::mutex> hold(m_lock);
  if (m_sink) return INVALID_OPERATION;
  if (format != AUDIO_FORMAT_PCM_16_BIT) return BAD_VALUE;
  if (channelMask != AUDIO_CHANNEL_OUT_MONO && channelMask != AUDIO_CHANNEL_OUT_STEREO)
    return BAD_VALUE;
  if (sampleRate > kMaxRate || frameCount <= 0) return BAD_VALUE;
  if (cbf != nullptr || sharedBuffer != nullptr) return INVALID_OPERATION;

  m_rate = sampleRate != 0 ? sampleRate : kOutputRate;
  m_channels = channelMask == AUDIO_CHANNEL_OUT_MONO ? 1 : 2;
  m_frameCount = frameCount;
  m_fast = vz::standin::SettingInt("VZ_AUDIO_FAST", 0) == 1;
  m_sink = vz::audio::OpenSink(vz::standin::Setting("VZ_AUDIO_OUT"), m_rate, m_channels);
  return NO_ERROR;
}

void AudioTrack::start() {
  std::lock_guard<std::mutex> hold(m_lock);
  if (!m_sink || m_playing) return;
  m_playing = true;
  m_drainOrigin = Clock::now();
  m_drainedSinceOrigin = 0;
  m_changed.notify_all();
}

void AudioTrack::stop() {
  std::lock_guard<std::mutex> hold(m_lock);
  DrainLocked(Clock::now());
  m_playing = false;
  m_primed = false;
  m_ranDry = false;
  if (m_sink) m_sink->Complete();
  m_changed.notify_all();
}

void AudioTrack::pause() {
  std::lock_guard<std::mutex> hold(m_lock);
  DrainLocked(Clock::now());
  m_playing = false;
  m_changed.notify_all();
}

void AudioTrack::flush() {
  std::lock_guard<std::mutex> hold(m_lock);
  m_buffered = 0;
  m_primed = false;
  m_ranDry = false;
  m_drainOrigin = Clock::now();
  m_drainedSinceOrigin = 0;
  if (m_sink) {
    m_sink->Discard();
    m_sink->Complete();
  }
  m_changed.notify_all();
}

// Moves the play position to `now`: the frames that lasted since the origin
// have left the buffer. Running out early means the buffer went dry.
void AudioTrack::DrainLocked(Clock::time_point now) {
  if (!m_playing) return;
  if (m_fast) {
    m_buffered = 0;
    return;
  }
  int64_t elapsedUs =
      std::chrono::duration_cast<std::chrono::microseconds>(now - m_drainOrigin).count();
  int64_t played = elapsedUs * m_rate / 1000000 - m_drainedSinceOrigin;
  if (played < m_buffered) {
    m_buffered -= static_cast<int>(played);
    m_drainedSinceOrigin += played;
    return;
  }
  if (played > m_buffered && m_primed) m_ranDry = true;
  // Draining resumes from here when new frames arrive.
  m_buffered = 0;
  m_drainOrigin = now;
  m_drainedSinceOrigin = 0;
}

void AudioTrack::EmitLocked(const int16_t* samples, size_t frames) {
  if (m_volume[0] == 1.0f && m_volume[1] == 1.0f) {
    m_sink->Write(samples, frames);
    return;
  }
  size_t count = frames * static_cast<size_t>(m_channels);
  m_scaled.resize(count);
  for (size_t i = 0; i < count; ++i)
    m_scaled[i] = static_cast<int16_t>(samples[i] * m_volume[m_channels == 2 ? i % 2 : 0]);
  m_sink->Write(m_scaled.data(), frames);
}

ssize_t AudioTrack::write(const void* buffer, size_t bytes) {
  std::unique_lock<std::mutex> hold(m_lock);
  if (!m_sink) return NO_INIT;
  const size_t frameBytes = static_cast<size_t>(m_channels) * 2;
  const int16_t* samples = static_cast<const int16_t*>(buffer);
  size_t frames = bytes / frameBytes;
  size_t done = 0;

  DrainLocked(Clock::now());
  if (m_ranDry && !m_fast) ++m_underruns;
  m_ranDry = false;
  m_primed = true;
  // The play position moves on only after a wait: draining again before the
  // first frames are in would take the moments spent here for a dry buffer.
  while (done < frames) {
    size_t room = static_cast<size_t>(m_frameCount - m_buffered);
    if (room > 0) {
      size_t n = std::min(room, frames - done);
      EmitLocked(samples + done * static_cast<size_t>(m_channels), n);
      m_buffered += static_cast<int>(n);
      done += n;
      continue;
    }
    if (!m_playing) break;
    // A fast track plays what it holds at once; a real-time one waits until
    // the frames still to come (at most a buffer's worth) fit.
    if (!m_fast) {
      size_t wanted = std::min(frames - done, static_cast<size_t>(m_frameCount));
      int64_t waitUs = static_cast<int64_t>(wanted) * 1000000 / m_rate + 1;
      m_changed.wait_for(hold, std::chrono::microseconds(waitUs));
    }
    DrainLocked(Clock::now());
  }
  return static_cast<ssize_t>(done * frameBytes);
}

void AudioTrack::getVolume(float* left, float* right) {
  std::lock_guard<std::mutex> hold(m_lock);
  if (left != nullptr) *left = m_volume[0];
  if (right != nullptr) *right = m_volume[1];
}

status_t AudioTrack::setVolume(float left, float right) {
  if (!(left >= 0.0f && left <= 1.0f) || !(right >= 0.0f && right <= 1.0f)) return BAD_VALUE;
  std::lock_guard<std::mutex> hold(m_lock);
  m_volume[0] = left;
  m_volume[1] = right;
  return NO_ERROR;
}

uint32_t AudioTrack::sampleRate() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_rate;
}

int AudioTrack::channelCount() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_channels;
}

int AudioTrack::frameCount() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_frameCount;
}

bool AudioTrack::isPlaying() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_playing;
}

uint32_t AudioTrack::underrunCount() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_underruns;
}

}  // namespace android
