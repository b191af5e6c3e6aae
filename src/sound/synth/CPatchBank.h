#pragma once
// Instrument banks of the attached DLS set: 128 program slots each, pointing
// at "ins " lists in the image. Melodic banks are keyed by MSB × 128 + LSB of
// the DLS bank value; every drum instrument goes to the one drum bank.
#include <cstdint>

namespace vz {

// The bank lists are read and written only under CPatchManager's lock (while
// a set is attached or a note is built).
class CPatchBank {
 public:
  // Enters `instrument` under its DLS `bank` value and `program`; a later
  // instrument of the same bank and program replaces the earlier. Returns 1.
  static int AddInstrument(unsigned long bank, unsigned long program,
                           const unsigned char* instrument);
  // The instrument for a note, falling back to bank zero (and, for drums, to
  // the drum bank's program 0); null when there is none.
  static const unsigned char* FindInstrument(unsigned short bankKey, unsigned char program,
                                             unsigned char drum);
  // Forgets every bank, for attaching another set.
  static void ReleaseAll();

  static CPatchBank* s_pBanks;  // melodic banks, newest first
  static CPatchBank* s_pBankZero;
  static CPatchBank* s_pDrumBank;

  uint32_t m_drum;
  const unsigned char* m_slots[128];
  uint32_t m_bankKey;
  CPatchBank* m_next;

 private:
  explicit CPatchBank(uint32_t drum, uint32_t bankKey);
  static CPatchBank* FindBank(uint16_t bankKey);
};

}  // namespace vz
