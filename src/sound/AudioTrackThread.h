#pragma once
// The output thread of the sound devices, "sAudioThread": calls the fed
// source's FillSoundBuffer in a loop. After a step that wrote a block it goes
// straight on (the blocking write paces the loop); only a step with nothing
// to write waits, so 44.1 kHz sound, whose 4096-frame block lasts 93 ms,
// never waits 150 ms between blocks. The wait ends early when a device opens
// or an exit is requested, so neither a new sound nor the end of one waits
// out the idle pace.
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "android/Thread.h"
#include "sound/PcmSource.h"

namespace vz {

class AudioTrackThread : public android::Thread {
 public:
  // `fed` names the source to feed, null for none; it is read afresh for
  // every step and must outlive the thread.
  explicit AudioTrackThread(const std::atomic<PcmSource*>& fed);

  android::status_t readyToRun() override;
  void requestExit() override;
  // Ends an idle wait at once.
  void Wake();

 private:
  bool threadLoop() override;
  void WaitIdle();

  const std::atomic<PcmSource*>& m_fed;
  std::mutex m_wakeLock;
  std::condition_variable m_wakeUp;
  bool m_woken = false;  // guarded by m_wakeLock
};

}  // namespace vz
