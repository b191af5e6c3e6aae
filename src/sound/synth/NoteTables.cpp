#include "sound/synth/NoteTables.h"

#include <cmath>
#include <mutex>

namespace vz {

uint32_t NoteTables::freqMap[128];
double NoteTables::volTable[128];

namespace {

constexpr double kSemitone = 1.0594630943592953;

void BuildTables() {
  for (int v = 0; v < 128; ++v) NoteTables::volTable[v] = std::pow(2.0, 6.0 * (v / 127.0 - 1.0));
  // Level 0 (a channel's volume or expression at 0) is silence, not the
  // curve's 36 dB below full.
  NoteTables::volTable[0] = 0;
  // Each key continues from the unrounded frequency of its neighbour.
  double f = 440.0;
  NoteTables::freqMap[69] = 440000;
  for (int k = 70; k < 128; ++k) {
    f *= kSemitone;
    NoteTables::freqMap[k] = static_cast<uint32_t>(f * 1000.0 + 0.5);
  }
  f = 440.0;
  for (int k = 68; k >= 0; --k) {
    f /= kSemitone;
    NoteTables::freqMap[k] = static_cast<uint32_t>(f * 1000.0 + 0.5);
  }
}

}  // namespace

void NoteTables::EnsureBuilt() {
  static std::once_flag tablesBuilt;
  std::call_once(tablesBuilt, BuildTables);
}

}  // namespace vz
