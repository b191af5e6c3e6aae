#include "sound/synth/RoundedRunningSum.h"

#include <cmath>

namespace vz {

namespace {

constexpr uint64_t kMantissaEnd = uint64_t(1) << 53;  // a double's 53 significant bits

}  // namespace

RoundedRunningSum::Run RoundedRunningSum::Single() {
  // Below 1 a term is not a whole number of the units below; it is kept as
  // its rounded value, doubled, with shift 1.
  Run run{uint64_t(m_term + 0.5) << 1, 0, 1, 1};
  m_term += m_step;
  return run;
}

RoundedRunningSum::Run RoundedRunningSum::Next(uint64_t limit) {
  // Terms from 2^51 on have no fractional bits to step in; resampled notes
  // never come near them, and they are taken one at a time.
  if (!(m_term >= 1.0) || m_term >= 0x1p51) return Single();
  unsigned shift = unsigned(52 - std::ilogb(m_term));
  uint64_t value = uint64_t(std::ldexp(m_term, int(shift)));  // exact, in [2^52, 2^53)
  double scaledStep = std::ldexp(m_step, int(shift));
  if (!(scaledStep < double(kMantissaEnd))) return Single();
  double whole = std::floor(scaledStep);
  double fraction = scaledStep - whole;  // exact: both lie within one power of two
  uint64_t increment = uint64_t(whole);
  if (fraction > 0.5) {
    ++increment;
  } else if (fraction == 0.5) {
    // A tie rounds to the even neighbour: from an even sum that is a fixed
    // step, from an odd one the first addition differs.
    if (value & 1) return Single();
    increment += increment & 1;
  }
  uint64_t count = increment == 0 ? limit : (kMantissaEnd - value + increment - 1) / increment;
  if (count > limit) count = limit;
  uint64_t next = value + count * increment;
  if (next < kMantissaEnd)
    m_term = std::ldexp(double(next), -int(shift));
  else  // the next term lies beyond the power of two: one real double addition
    m_term = std::ldexp(double(next - increment), -int(shift)) + m_step;
  return Run{value, increment, shift, count};
}

}  // namespace vz
