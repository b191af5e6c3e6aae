#include "sound/AudioTrackThread.h"

#include <chrono>

namespace vz {

namespace {

const std::chrono::milliseconds kIdleWait(150);

}  // namespace

AudioTrackThread::AudioTrackThread(const std::atomic<PcmSource*>& fed)
    : android::Thread(true), m_fed(fed) {}

android::status_t AudioTrackThread::readyToRun() { return android::NO_ERROR; }

void AudioTrackThread::requestExit() {
  android::Thread::requestExit();
  Wake();
}

void AudioTrackThread::Wake() {
  std::lock_guard<std::mutex> hold(m_wakeLock);
  m_woken = true;
  m_wakeUp.notify_one();
}

bool AudioTrackThread::threadLoop() {
  while (!exitPending()) {
    PcmSource* fed = m_fed;
    bool wrote = fed != nullptr && !fed->IsPaused() && fed->FillSoundBuffer() != 0;
    if (!wrote && !exitPending()) WaitIdle();
  }
  return true;
}

void AudioTrackThread::WaitIdle() {
  std::unique_lock<std::mutex> hold(m_wakeLock);
  m_wakeUp.wait_for(hold, kIdleWait, [this] { return m_woken; });
  m_woken = false;
}

}  // namespace vz
