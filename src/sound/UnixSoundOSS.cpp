#include "sound/UnixSoundOSS.h"

#include <pthread.h>

#include <atomic>
#include <memory>

#include "android/AudioTrack.h"
#include "android/log.h"
#include "sound/AudioTrackThread.h"

namespace vz {

namespace {

const int kFrameCount = 4800;
const int kRetryFrameCount = 6000;

// Process-wide device state, shared by every UnixSoundOSS.
struct DeviceState {
  // The device lock: guards `track` (every use, every write and every
  // replacement), so one instance never deletes the track under another's
  // write. Taken after a sound object's buffer lock, never before.
  pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
  std::unique_ptr<android::AudioTrack> track;
  std::unique_ptr<AudioTrackThread> thread;  // engine's thread only
  // The source of the latest successful open, until its device is destroyed:
  // the one the thread feeds, and the one whose device's pause, resume, close
  // and unload reach the track and the thread. Others must not stop another
  // instance's sound.
  std::atomic<PcmSource*> fed{nullptr};

  // At unload the thread must not outlive the code it runs; it goes before
  // the track it writes to.
  ~DeviceState() {
    if (thread != nullptr) thread->requestExitAndWait();
  }
};

DeviceState g_device;

class DeviceLock {
 public:
  DeviceLock() { pthread_mutex_lock(&g_device.lock); }
  ~DeviceLock() { pthread_mutex_unlock(&g_device.lock); }
  DeviceLock(const DeviceLock&) = delete;
  DeviceLock& operator=(const DeviceLock&) = delete;
};

// Replaces the track by a new one set up with `frameCount` frames; null and
// the set() status when that fails.
android::status_t NewTrack(int channelMask, int rate, int frameCount) {
  DeviceLock hold;
  g_device.track.reset();  // the old track goes before the new one is made
  g_device.track = std::make_unique<android::AudioTrack>();
  android::status_t status = g_device.track->set(
      android::AUDIO_STREAM_MUSIC, static_cast<uint32_t>(rate), android::AUDIO_FORMAT_PCM_16_BIT,
      channelMask, frameCount, 0, nullptr, nullptr, 0, nullptr, false, 0);
  if (status != android::NO_ERROR) g_device.track.reset();
  return status;
}

}  // namespace

// The owner's destructor has ended the thread and closed the track by now.
UnixSoundOSS::~UnixSoundOSS() {
  PcmSource* source = m_source;
  g_device.fed.compare_exchange_strong(source, nullptr);
}

int UnixSoundOSS::Load(const char*) { return 1; }

int UnixSoundOSS::OpenDevice(int channelMask, int bits, int rate, int, const char*) {
  android::status_t status = NewTrack(channelMask, rate, kFrameCount);
  if (status == android::BAD_VALUE) {
    __android_log_print(ANDROID_LOG_INFO, nullptr, "UnixSoundOSS: reset frameCount to %d",
                        kRetryFrameCount);
    status = NewTrack(channelMask, rate, kRetryFrameCount);
  }
  if (status != android::NO_ERROR) return 0;
  if (bits != 16) return 0;  // the track stays set up, unstarted, until the next open
  {
    DeviceLock hold;
    g_device.track->start();
  }
  g_device.fed = m_source;
  if (g_device.thread != nullptr) {
    g_device.thread->Wake();
  } else {
    auto thread = std::make_unique<AudioTrackThread>(g_device.fed);
    if (thread->run("sAudioThread", -16, 0) == android::NO_ERROR) {
      g_device.thread = std::move(thread);
    } else {
      __android_log_print(ANDROID_LOG_ERROR, nullptr, "UnixSoundOSS: cannot start sAudioThread");
    }
  }
  return 1;
}

int UnixSoundOSS::FillSoundBuffer(const char* data, int length) {
  if (data == nullptr) return 0;
  DeviceLock hold;
  if (g_device.track == nullptr) return 0;
  if (length == 0) return 1;
  ssize_t written = g_device.track->write(data, static_cast<size_t>(length));
  return written == length ? 1 : 0;
}

int UnixSoundOSS::IsComplete() { return 1; }

bool UnixSoundOSS::OwnsTrack() const { return g_device.fed == m_source; }

void UnixSoundOSS::Pause() {
  DeviceLock hold;
  if (g_device.track != nullptr && OwnsTrack()) g_device.track->pause();
}

void UnixSoundOSS::Resume() {
  DeviceLock hold;
  if (g_device.track != nullptr && OwnsTrack()) g_device.track->start();
}

int UnixSoundOSS::CloseDevice() {
  DeviceLock hold;
  if (g_device.track == nullptr || !OwnsTrack()) return 1;
  g_device.track->flush();
  // A debug line, but the engine's log relies on it: keep it.
  __android_log_print(ANDROID_LOG_DEBUG, nullptr,
                      "---------------------------------------------------------------> call "
                      "AudioTrack stop()");
  g_device.track->stop();
  return 1;
}

// While the thread feeds another instance's source, that instance still
// needs it, and this device's source is never called from it.
void UnixSoundOSS::Unload() {
  if (g_device.thread == nullptr || !OwnsTrack()) return;
  g_device.thread->requestExitAndWait();
  g_device.thread.reset();
}

android::AudioTrack* UnixSoundOSS::Track() {
  DeviceLock hold;
  return g_device.track.get();
}

bool UnixSoundOSS::HasFeederThread() { return g_device.thread != nullptr; }

// With no track there is nothing to attenuate: full volume, which is also
// what the next track starts with.
float GetVolume() {
  DeviceLock hold;
  if (g_device.track == nullptr) return 1.0f;
  float left = 0.0f, right = 0.0f;
  g_device.track->getVolume(&left, &right);
  return left;
}

void SetVolume(float volume) {
  DeviceLock hold;
  if (g_device.track != nullptr) g_device.track->setVolume(volume, volume);
}

}  // namespace vz
