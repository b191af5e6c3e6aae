#pragma once
// Nearest-neighbour resampling of 16-bit PCM by `ratio` output frames per
// source frame, produced range by range: each call continues where the
// previous one ended, choosing exactly the frames that resampling the whole
// run in one go would choose.
#include <cstdint>

#include "sound/synth/RoundedRunningSum.h"

namespace vz {

class NoteResampler {
 public:
  // Where the resampler reads its source frames.
  class Source {
   public:
    virtual ~Source() = default;
    // Frames [from, from + count) of the source, all below its frame count;
    // valid until the next call.
    virtual const short* Frames(uint64_t from, uint64_t count) = 0;
  };

  // ratio < 1: every source frame lands at its nearest output position
  // (limited to destinationCount − 1) and later frames overwrite earlier
  // ones there. ratio >= 1: every output frame takes its nearest source
  // frame (limited to the last one).
  NoteResampler(double ratio, uint64_t sourceCount, uint64_t destinationCount);

  // Writes output positions [from, to) to out (out[0] is position `from`)
  // and returns the end of those written; the positions from there to `to`
  // are reached by no source frame. Positions skipped since the previous
  // call cost no source reads; a range before the previous one starts over.
  // With ratio < 1, `to` may lie past the last position: the frames that
  // land beyond it then overwrite the last position, as frames landing
  // there do; only positions below destinationCount are written.
  uint64_t Fill(Source& source, short* out, uint64_t from, uint64_t to);

 private:
  void Restart();
  uint64_t FillFromFewerFrames(Source& source, short* out, uint64_t from, uint64_t to);
  uint64_t FillFromMoreFrames(Source& source, short* out, uint64_t from, uint64_t to);

  double m_ratio;
  uint64_t m_sourceCount;
  uint64_t m_destinationCount;
  RoundedRunningSum m_sum;  // of the frame positions (ratio < 1) or source positions
  RoundedRunningSum::Run m_run;
  bool m_haveRun;     // m_run still has terms to deliver
  uint64_t m_runBase; // ratio < 1: the source frame of the run's first term
  uint64_t m_runDone; // ratio >= 1: the run's terms already delivered
  uint64_t m_next;    // the first output position not produced yet
  uint64_t m_reached; // ratio < 1: the end of the positions source frames reached
};

}  // namespace vz
