#pragma once
// The running sum 0, s, s + s, … of a positive double step s exactly as
// double additions round it, delivered as runs of terms that grow by one
// integer increment each, in units of 2^-shift.
//
// Between two powers of two, [2^e, 2^(e+1)), every double is a multiple of
// 2^(e-52), so each rounded addition of s adds the same number of those
// units (a tie rounds to even, which after one addition keeps that number
// the same too). A run therefore lasts until the sum reaches the next power
// of two, and a resampler can step through a note in integer arithmetic and
// still choose the very frames a double accumulator chooses.
#include <cstdint>

namespace vz {

class RoundedRunningSum {
 public:
  struct Run {
    uint64_t value;      // the run's first term × 2^shift
    uint64_t increment;  // from one term to the next, in the same units
    unsigned shift;      // at least 1
    uint64_t count;      // terms in the run, at least 1
    // The term `k` of the run rounded to the nearest integer, halves up, as
    // a double sum converted by (long)(term + 0.5) is.
    uint64_t Nearest(uint64_t k) const { return (value + k * increment + Half()) >> shift; }
    uint64_t Half() const { return uint64_t(1) << (shift - 1); }
  };

  explicit RoundedRunningSum(double step) : m_step(step), m_term(0.0) {}

  // The next run, of at most `limit` (at least 1) terms, and moves past it.
  Run Next(uint64_t limit);

 private:
  // One term on its own, where the sum is below 1 or an addition rounds a
  // tie away from an odd sum.
  Run Single();

  double m_step;
  double m_term;  // the first term not yet delivered
};

}  // namespace vz
