/*
 * Sorts instrument pointers into banks and finds them again for notes. AddInstrument creates a
 * bank on first use, while FindInstrument only reads and falls back step by step when a slot is
 * null.
 */
#include "sound/synth/InstrumentBanks.h"

namespace vz {

namespace {
constexpr unsigned long kDrumBit = 0x80000000ul;
}

CPatchBank* InstrumentBanks::FindBank(uint16_t bankKey) const {
  for (const std::unique_ptr<CPatchBank>& bank : m_banks)
    if (uint16_t(bank->BankKey()) == bankKey) return bank.get();
  return nullptr;
}

void InstrumentBanks::AddInstrument(unsigned long bank, unsigned long program,
                                    const unsigned char* instrument) {
  unsigned char slot = static_cast<unsigned char>(program & 0x7F);
  if (bank & kDrumBit) {
    if (m_drumBank == nullptr) m_drumBank = std::make_unique<CPatchBank>(0, true);
    m_drumBank->SetSlot(slot, instrument);
    return;
  }
  // The shift closes the gap between the two seven-bit halves: 0x7903 gives 3 + 15488 = 15491,
  // which is 121 × 128 + 3.
  uint32_t key = uint32_t((bank & 0x7F) + ((bank & 0x7F00) >> 1));
  CPatchBank* target = FindBank(uint16_t(key));
  if (target == nullptr) {
    m_banks.push_back(std::make_unique<CPatchBank>(key, false));
    target = m_banks.back().get();
    // The raw pointer survives growth of the vector, which moves the owning pointers but not the
    // banks.
    if ((bank & 0xFFFFFFFFul) == 0) m_bankZero = target;
  }
  target->SetSlot(slot, instrument);
}

const unsigned char* InstrumentBanks::FindInstrument(unsigned short bankKey, unsigned char program,
                                                     unsigned char drum) const {
  if (program > 127) return nullptr;
  const unsigned char* zero = m_bankZero != nullptr ? m_bankZero->Slot(program) : nullptr;
  // Drums try the requested program, then drum program 0, then the requested program in melodic
  // bank zero.
  if (drum) {
    if (m_drumBank != nullptr) {
      if (m_drumBank->Slot(program) != nullptr) return m_drumBank->Slot(program);
      if (m_drumBank->Slot(0) != nullptr) return m_drumBank->Slot(0);
    }
    return zero;
  }
  if (bankKey == 0) return zero;
  CPatchBank* bank = FindBank(bankKey);
  if (bank != nullptr && bank->Slot(program) != nullptr) return bank->Slot(program);
  return zero;
}

void InstrumentBanks::Clear() {
  m_banks.clear();
  // Must be reset together with m_banks, which owned its target.
  m_bankZero = nullptr;
  m_drumBank.reset();
}

}  // namespace vz
