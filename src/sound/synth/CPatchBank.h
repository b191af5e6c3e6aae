#pragma once
// One instrument bank of the attached DLS set: 128 program slots, each
// pointing at an "ins " list in the image or null.
#include <cstdint>

namespace vz {

class CPatchBank {
 public:
  // A melodic bank under `bankKey` (MSB × 128 + LSB of the DLS bank value),
  // or the drum bank.
  CPatchBank(uint32_t bankKey, bool drum) : m_drum(drum), m_slots(), m_bankKey(bankKey) {}

  bool IsDrum() const { return m_drum; }
  uint32_t BankKey() const { return m_bankKey; }
  const unsigned char* Slot(unsigned char program) const { return m_slots[program & 0x7F]; }
  void SetSlot(unsigned char program, const unsigned char* instrument) { m_slots[program & 0x7F] = instrument; }

 private:
  bool m_drum;
  const unsigned char* m_slots[128];
  uint32_t m_bankKey;
};

}  // namespace vz
