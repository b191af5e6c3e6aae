#include "sound/synth/Resample.h"

#include <cstdint>

#include "sound/synth/RoundedRunningSum.h"

namespace vz {

namespace {

// Fills positions [first, stop) of one run with the last term k of the run
// that lands at or before each position j: value + k × increment + half <
// (j + 1) × 2^shift. Moving on by one position adds 2^shift, a whole
// number of terms and a remainder carried along. Four positions are
// stepped side by side, each by four positions at a time: one carried
// remainder alone would make every position wait for the last one.
void StepPositions(const RoundedRunningSum::Run& run, const short* source, short* destination,
                   uint64_t first, uint64_t stop) {
  constexpr unsigned kLanes = 4;
  const uint64_t unit = uint64_t(1) << run.shift, increment = run.increment;
  const uint64_t terms = (kLanes * unit) / increment, rest = (kLanes * unit) % increment;
  uint64_t k[kLanes], carried[kLanes];
  for (unsigned lane = 0; lane < kLanes; ++lane) {
    uint64_t below = (first + lane + 1) * unit - run.Half() - run.value - 1;
    k[lane] = below / increment;
    carried[lane] = below % increment;
  }
  uint64_t j = first;
  for (; j + kLanes <= stop; j += kLanes) {
    for (unsigned lane = 0; lane < kLanes; ++lane) {
      destination[j + lane] = source[k[lane]];
      // Without a branch: the carries follow no pattern a predictor learns.
      carried[lane] += rest;
      uint64_t carry = carried[lane] >= increment ? 1 : 0;
      k[lane] += terms + carry;
      carried[lane] -= increment & (0 - carry);
    }
  }
  for (unsigned lane = 0; j < stop; ++j, ++lane) destination[j] = source[k[lane]];
}

}  // namespace

unsigned long Upsample(const short* source, short* destination, unsigned long sourceCount,
                       unsigned long destinationCount, double ratio, unsigned long written) {
  if (sourceCount == 0 || destinationCount == 0) return 0;
  const uint64_t last = destinationCount - 1;
  // The position of source frame i is the i-th term of the running sum of
  // ratio; each output position takes the last frame that lands on it.
  RoundedRunningSum positions(ratio);
  uint64_t reached = 0;
  for (uint64_t frame = 0; frame < sourceCount;) {
    RoundedRunningSum::Run run = positions.Next(sourceCount - frame);
    uint64_t first = run.Nearest(0);
    if (first >= written) break;  // the frames left land where nothing is wanted
    uint64_t end = run.Nearest(run.count - 1);
    uint64_t stop = end < last ? end : last;
    uint64_t stepped = stop < written ? stop : written;
    if (first < stepped) StepPositions(run, source + frame, destination, first, stepped);
    if (stop >= written) return static_cast<unsigned long>(written);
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

}  // namespace vz
