#pragma once
// The two tables every note is built from: note frequencies in millihertz by
// key, and gain by 0..127 level. Built once and kept for the life of the
// process.
#include <cstdint>

namespace vz {

class NoteTables {
 public:
  static uint32_t freqMap[128];
  static double volTable[128];
  // Builds both tables the first time it is called; the instrument set's
  // note generator does before it reads them.
  static void EnsureBuilt();
};

}  // namespace vz
