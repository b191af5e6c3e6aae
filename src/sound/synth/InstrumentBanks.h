#pragma once
// The instrument index of the attached DLS set: its instruments entered into
// banks by their DLS bank value and program. Melodic banks are keyed by
// MSB × 128 + LSB of the bank value; every drum instrument goes to the one
// drum bank.
#include <cstdint>
#include <memory>
#include <vector>

#include "sound/synth/CPatchBank.h"

namespace vz {

// Read and written only under CPatchManager's lock (while a set is attached
// or a note is built).
class InstrumentBanks {
 public:
  // Enters `instrument` under its DLS `bank` value and `program`; a later
  // instrument of the same bank and program replaces the earlier.
  void AddInstrument(unsigned long bank, unsigned long program, const unsigned char* instrument);
  // The instrument for a note, falling back to bank zero (and, for drums, to
  // the drum bank's program 0); null when there is none.
  const unsigned char* FindInstrument(unsigned short bankKey, unsigned char program,
                                      unsigned char drum) const;
  // Forgets every bank, for attaching another set.
  void Clear();

  // The melodic banks in the order they were first met, and the drum bank
  // (null when the set has no drum instrument).
  const std::vector<std::unique_ptr<CPatchBank>>& MelodicBanks() const { return m_banks; }
  const CPatchBank* DrumBank() const { return m_drumBank.get(); }

 private:
  CPatchBank* FindBank(uint16_t bankKey) const;

  std::vector<std::unique_ptr<CPatchBank>> m_banks;
  const CPatchBank* m_bankZero = nullptr;  // one of m_banks
  std::unique_ptr<CPatchBank> m_drumBank;
};

}  // namespace vz
