/*
 * Files instrument pointers by bank and program, and finds them again with fallbacks. Melodic
 * banks form a linked list that AddInstrument extends on demand; the drum bank stands outside it.
 * The lists are static, so all users share them.
 */
#include "sound/synth/CPatchBank.h"

namespace vz {

CPatchBank* CPatchBank::s_pBanks = nullptr;
CPatchBank* CPatchBank::s_pBankZero = nullptr;
CPatchBank* CPatchBank::s_pDrumBank = nullptr;

namespace {
constexpr unsigned long kDrumBit = 0x80000000ul;
}

CPatchBank::CPatchBank(uint32_t drum, uint32_t bankKey)
    : m_drum(drum), m_slots(), m_bankKey(bankKey), m_next(nullptr) {}

CPatchBank* CPatchBank::FindBank(uint16_t bankKey) {
  for (CPatchBank* bank = s_pBanks; bank != nullptr; bank = bank->m_next)
    if (uint16_t(bank->m_bankKey) == bankKey) return bank;
  return nullptr;
}

int CPatchBank::AddInstrument(unsigned long bank, unsigned long program,
                              const unsigned char* instrument) {
  program &= 0x7F;
  if (bank & kDrumBit) {
    if (s_pDrumBank == nullptr) s_pDrumBank = new CPatchBank(1, 0);
    s_pDrumBank->m_slots[program] = instrument;
    return 1;
  }
  // Packs two seven-bit halves into one key: bank 0x0102 gives 2 + 128 = 130.
  uint32_t key = uint32_t((bank & 0x7F) + ((bank & 0x7F00) >> 1));
  CPatchBank* target = FindBank(uint16_t(key));
  if (target == nullptr) {
    target = new CPatchBank(0, key);
    target->m_next = s_pBanks;
    s_pBanks = target;
    if ((bank & 0xFFFFFFFFul) == 0) s_pBankZero = target;
  }
  target->m_slots[program] = instrument;
  return 1;
}

const unsigned char* CPatchBank::FindInstrument(unsigned short bankKey, unsigned char program,
                                                unsigned char drum) {
  if (program > 127) return nullptr;
  const unsigned char* zero = s_pBankZero != nullptr ? s_pBankZero->m_slots[program] : nullptr;
  // Drums try the program's own slot, then the drum bank's slot 0, then bank zero's slot for the
  // program.
  if (drum) {
    if (s_pDrumBank != nullptr) {
      if (s_pDrumBank->m_slots[program] != nullptr) return s_pDrumBank->m_slots[program];
      if (s_pDrumBank->m_slots[0] != nullptr) return s_pDrumBank->m_slots[0];
    }
    return zero;
  }
  if (bankKey == 0) return zero;
  CPatchBank* bank = FindBank(bankKey);
  if (bank != nullptr && bank->m_slots[program] != nullptr) return bank->m_slots[program];
  // A missing bank and an empty slot both fall back to bank zero, which may be null too.
  return zero;
}

void CPatchBank::ReleaseAll() {
  while (s_pBanks != nullptr) {
    CPatchBank* next = s_pBanks->m_next;
    delete s_pBanks;
    s_pBanks = next;
  }
  delete s_pDrumBank;
  // Bank zero was a member of the list, so the loop has already deleted it; only the pointer is
  // cleared.
  s_pBankZero = nullptr;
  s_pDrumBank = nullptr;
}

}  // namespace vz
