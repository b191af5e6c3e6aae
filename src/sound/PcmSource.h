#pragma once

namespace vz {

// What an output device feeds from: the device's thread and the alarm step
// ask it for one playback step at a time, and skip it while it is paused.
class PcmSource {
 public:
  virtual ~PcmSource() = default;

  virtual bool IsPaused() const = 0;
  // One playback step. 1 when the step wrote a block or began a new pass, so
  // the caller goes on at once; 0 when there was nothing to do.
  virtual int FillSoundBuffer() = 0;
};

}  // namespace vz
