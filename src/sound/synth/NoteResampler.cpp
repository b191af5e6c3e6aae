#include "sound/synth/NoteResampler.h"

#include <algorithm>

namespace vz {

namespace {

// Fills positions [first, stop) of one run with the last term k of the run
// that lands at or before each position j: value + k × increment + half <
// (j + 1) × 2^shift. Moving on by one position adds 2^shift, a whole
// number of terms and a remainder carried along. Three positions are
// stepped side by side, each by three positions at a time: one carried
// remainder alone would make every position wait for the last one, and
// with four the counters no longer fit the registers of x86-64.
// source[0] is term `firstTerm` of the run, out[0] is position `outBase`.
void StepPositions(const RoundedRunningSum::Run& run, const short* source, uint64_t firstTerm,
                   short* out, uint64_t outBase, uint64_t first, uint64_t stop) {
  constexpr unsigned kLanes = 3;
  const uint64_t unit = uint64_t(1) << run.shift, increment = run.increment;
  const uint64_t terms = (kLanes * unit) / increment, rest = (kLanes * unit) % increment;
  uint64_t k[kLanes], carried[kLanes];
  for (unsigned lane = 0; lane < kLanes; ++lane) {
    uint64_t below = (first + lane + 1) * unit - run.Half() - run.value - 1;
    k[lane] = below / increment - firstTerm;
    carried[lane] = below % increment;
  }
  short* destination = out - outBase;
  uint64_t j = first;
  for (; j + kLanes <= stop; j += kLanes) {
    // Unrolled, the lanes' counters stay in registers instead of making
    // each step wait for the previous one's store.
#pragma GCC unroll 3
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

// The last term of `run` that lands at or before position j (j at least
// the run's first position).
uint64_t LastTermAt(const RoundedRunningSum::Run& run, uint64_t j) {
  return ((j + 1) * (uint64_t(1) << run.shift) - run.Half() - run.value - 1) / run.increment;
}

}  // namespace

NoteResampler::NoteResampler(double ratio, uint64_t sourceCount, uint64_t destinationCount)
    : m_ratio(ratio),
      m_sourceCount(sourceCount),
      m_destinationCount(destinationCount),
      m_sum(ratio < 1 ? ratio : 1.0 / ratio) {
  Restart();
}

void NoteResampler::Restart() {
  m_sum = RoundedRunningSum(m_ratio < 1 ? m_ratio : 1.0 / m_ratio);
  m_run = RoundedRunningSum::Run{0, 0, 1, 0};
  m_haveRun = false;
  m_runBase = 0;
  m_runDone = 0;
  m_next = 0;
  m_reached = 0;
}

uint64_t NoteResampler::Fill(Source& source, short* out, uint64_t from, uint64_t to) {
  if (m_sourceCount == 0 || m_destinationCount == 0 || from >= to) return from;
  if (from < m_next) Restart();
  uint64_t written = m_ratio < 1 ? FillFromFewerFrames(source, out, from, to)
                                 : FillFromMoreFrames(source, out, from, to);
  m_next = to;
  return written;
}

uint64_t NoteResampler::FillFromFewerFrames(Source& source, short* out, uint64_t from, uint64_t to) {
  // The position of source frame i is the i-th term of the running sum of
  // the ratio; each output position takes the last frame that lands on it.
  const uint64_t last = m_destinationCount - 1;
  for (;;) {
    if (!m_haveRun) {
      if (m_runBase >= m_sourceCount) break;
      m_run = m_sum.Next(m_sourceCount - m_runBase);
      m_haveRun = true;
    }
    uint64_t first = m_run.Nearest(0);
    if (first >= to) break;  // the run lands after this range: kept for the next
    uint64_t stop = std::min(m_run.Nearest(m_run.count - 1), last);
    uint64_t low = std::max(first, from), high = std::min(stop, to);
    if (low < high) {
      uint64_t firstTerm = LastTermAt(m_run, low), lastTerm = LastTermAt(m_run, high - 1);
      const short* frames = source.Frames(m_runBase + firstTerm, lastTerm - firstTerm + 1);
      StepPositions(m_run, frames, firstTerm, out, from, low, high);
    }
    if (stop >= to) {  // the run goes on past this range
      m_reached = to;
      break;
    }
    // The run's last frame lands at `stop` (clamped to the last position);
    // the next run may land there again and overwrite it.
    if (stop >= from) out[stop - from] = *source.Frames(m_runBase + m_run.count - 1, 1);
    m_reached = stop + 1;
    m_runBase += m_run.count;
    m_haveRun = false;
  }
  return std::min(std::max(m_reached, from), to);
}

uint64_t NoteResampler::FillFromMoreFrames(Source& source, short* out, uint64_t from, uint64_t to) {
  // Output frame j takes the source frame nearest the j-th term of the
  // running sum of 1 / ratio.
  const uint64_t last = m_sourceCount - 1;
  uint64_t j = m_next;
  while (j < to) {
    if (!m_haveRun) {
      m_run = m_sum.Next(m_destinationCount > j ? m_destinationCount - j : 1);
      m_runDone = 0;
      m_haveRun = true;
    }
    uint64_t count = std::min(m_run.count - m_runDone, to - j);
    if (j + count > from) {
      uint64_t skipped = from > j ? from - j : 0;
      uint64_t firstTerm = m_runDone + skipped, endTerm = m_runDone + count;
      uint64_t at = m_run.value + firstTerm * m_run.increment + m_run.Half();
      uint64_t lowest = std::min(at >> m_run.shift, last);
      uint64_t highest = std::min((at + (endTerm - 1 - firstTerm) * m_run.increment) >> m_run.shift, last);
      const short* frames = source.Frames(lowest, highest - lowest + 1);
      short* target = out + (j + skipped - from);
      for (uint64_t k = firstTerm; k < endTerm; ++k, at += m_run.increment) {
        uint64_t frame = at >> m_run.shift;
        *target++ = frames[(frame < last ? frame : last) - lowest];
      }
    }
    m_runDone += count;
    j += count;
    if (m_runDone == m_run.count) m_haveRun = false;
  }
  return to;
}

}  // namespace vz
