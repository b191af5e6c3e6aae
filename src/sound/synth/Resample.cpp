#include "sound/synth/Resample.h"

#include <cstdint>

#include "sound/synth/RoundedRunningSum.h"

unsigned long Upsample(const short* source, short* destination, unsigned long sourceCount,
                       unsigned long destinationCount, double ratio) {
  if (sourceCount == 0 || destinationCount == 0) return 0;
  const uint64_t last = destinationCount - 1;
  // The position of source frame i is the i-th term of the running sum of
  // ratio; each output position takes the last frame that lands on it.
  RoundedRunningSum positions(ratio);
  uint64_t reached = 0;
  for (uint64_t frame = 0; frame < sourceCount;) {
    RoundedRunningSum::Run run = positions.Next(sourceCount - frame);
    uint64_t first = run.Nearest(0);
    uint64_t end = run.Nearest(run.count - 1);
    uint64_t stop = end < last ? end : last;
    if (first < stop) {
      // The last term k of the run that lands at or before position j:
      // value + k × increment + half < (j + 1) × 2^shift. Each next
      // position adds 2^shift, i.e. a whole number of terms and a
      // remainder carried along.
      const uint64_t unit = uint64_t(1) << run.shift;
      const uint64_t terms = unit / run.increment, rest = unit % run.increment;
      uint64_t below = (first + 1) * unit - run.Half() - run.value - 1;
      uint64_t k = below / run.increment, carried = below % run.increment;
      for (uint64_t j = first; j < stop; ++j) {
        destination[j] = source[frame + k];
        k += terms;
        carried += rest;
        if (carried >= run.increment) {
          carried -= run.increment;
          ++k;
        }
      }
    }
    // The run's last frame lands at `stop` (clamped to the last position);
    // a later run may land there again and overwrite it.
    destination[stop] = source[frame + run.count - 1];
    reached = stop + 1;
    frame += run.count;
  }
  return static_cast<unsigned long>(reached);
}

void Downsample(const short* source, short* destination, unsigned long sourceCount,
                unsigned long destinationCount, double ratio) {
  if (sourceCount == 0 || destinationCount == 0) return;
  const uint64_t last = sourceCount - 1;
  // Output frame j takes the source frame nearest the j-th term of the
  // running sum of 1 / ratio.
  RoundedRunningSum positions(1.0 / ratio);
  for (uint64_t j = 0; j < destinationCount;) {
    RoundedRunningSum::Run run = positions.Next(destinationCount - j);
    uint64_t at = run.value + run.Half();
    short* out = destination + j;
    for (uint64_t k = 0; k < run.count; ++k, at += run.increment) {
      uint64_t frame = at >> run.shift;
      out[k] = source[frame < last ? frame : last];
    }
    j += run.count;
  }
}
