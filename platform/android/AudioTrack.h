#pragma once
// Stand-in for android::AudioTrack: a 16-bit PCM output track whose buffer of
// `frameCount` frames drains in real time while started. A blocking write
// waits for room, so it takes as long as the samples last; with the setting
// VZ_AUDIO_FAST=1 the buffer drains at once (tests, offline rendering). The
// samples go to the sink that VZ_AUDIO_OUT names (see AudioSink.h).
#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "android/AudioSink.h"
#include "android/Errors.h"

namespace android {

enum {
  AUDIO_STREAM_MUSIC = 3,
  AUDIO_FORMAT_PCM_16_BIT = 1,
  AUDIO_FORMAT_PCM_8_BIT = 2,
  AUDIO_CHANNEL_OUT_MONO = 4,
  AUDIO_CHANNEL_OUT_STEREO = 12,
};

class AudioTrack {
 public:
  typedef void (*callback_t)(int event, void* user, void* info);

  AudioTrack();
  ~AudioTrack();
  AudioTrack(const AudioTrack&) = delete;
  AudioTrack& operator=(const AudioTrack&) = delete;

  // BAD_VALUE for a format other than 16-bit PCM, a channel mask other than
  // mono or stereo, a rate above 96000 Hz or a frame count of 0;
  // INVALID_OPERATION when already set. Rate 0 takes the output's 44100 Hz.
  // Callbacks and shared buffers are not supported (cbf and sharedBuffer must
  // be null).
  status_t set(int streamType, uint32_t sampleRate, int format, int channelMask, int frameCount,
               uint32_t flags, callback_t cbf, void* user, int notificationFrames,
               const void* sharedBuffer, bool threadCanCallJava, int sessionId);
  void start();
  void stop();   // stops draining; the buffered frames stay until flush
  void pause();  // stops draining
  void flush();  // drops the buffered frames
  // Copies whole frames into the buffer, waiting for room while started.
  // Returns the bytes taken; a stopped or paused track with a full buffer
  // takes what fits and returns at once. NO_INIT before a successful set.
  ssize_t write(const void* buffer, size_t bytes);
  void getVolume(float* left, float* right);
  status_t setVolume(float left, float right);

  // What a test may want to know about the track.
  uint32_t sampleRate() const;
  int channelCount() const;
  int frameCount() const;
  bool isPlaying() const;
  // Times the buffer ran empty while started with more data still to come
  // (counted when that data arrives); not counted with VZ_AUDIO_FAST=1.
  uint32_t underrunCount() const;

  // Test knob: the next set() of any track returns `status` once.
  static void FailNextSet(status_t status);

 private:
  typedef std::chrono::steady_clock Clock;

  void DrainLocked(Clock::time_point now);
  void EmitLocked(const int16_t* samples, size_t frames);

  mutable std::mutex m_lock;  // guards every field below
  std::condition_variable m_changed;  // start, stop, pause, flush
  std::unique_ptr<vz::audio::Sink> m_sink;  // null until set() succeeds
  bool m_fast;
  uint32_t m_rate;
  int m_channels;
  int m_frameCount;
  bool m_playing;
  int m_buffered;         // frames in the buffer not yet played
  Clock::time_point m_drainOrigin;  // when the current stretch of draining began
  int64_t m_drainedSinceOrigin;
  bool m_primed;   // written to since start or flush: running dry is then an underrun
  bool m_ranDry;   // the buffer emptied while started and primed
  uint32_t m_underruns;
  float m_volume[2];
  std::vector<int16_t> m_scaled;  // volume-scaled copy of a write
};

}  // namespace android
