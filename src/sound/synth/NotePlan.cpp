/*
 * Computes the decibel-to-amplitude table once, on first call.
 */
#include "sound/synth/NotePlan.h"

#include <cmath>

namespace vz {

const double* Attenuation() {
  static const struct Table {
    double amplitude[961];
    Table() {
      // 20 dB per factor of ten: i = 200 gives 0.1.
      for (int i = 0; i <= 960; ++i) amplitude[i] = std::pow(10.0, i / -200.0);
    }
  } table;
  return table.amplitude;
}

}  // namespace vz
