#include "sound/synth/CPatchManager.h"

#include <cmath>
#include <mutex>

#include "sound/synth/MidiMemory.h"

namespace {
constexpr uint32_t kInitialScratchSize = 0x100000;
}

CPatchManager* CPatchManager::GetInstance() {
  static CPatchManager* instance = new CPatchManager();
  return instance;
}

CPatchManager::CPatchManager()
    : m_imageStart(nullptr),
      m_imageEnd(nullptr),
      m_waveTable(nullptr),
      m_scratch(static_cast<short*>(MIDI_Malloc(int(kInitialScratchSize)))),
      m_scratchSize(m_scratch != nullptr ? kInitialScratchSize : 0),
      m_waveCount(0) {
  for (int i = 0; i <= 960; ++i) m_atten[i] = std::pow(10.0, i / -200.0);
  OpenPatchsetFile();
}

const CWaveEntry* CPatchManager::Wave(uint32_t index) const {
  return index < m_waveCount ? &m_waveTable[index] : nullptr;
}

short* CPatchManager::GetPatch(unsigned short bankKey, unsigned char program, unsigned char key,
                               unsigned char velocity, unsigned char volume, unsigned char drum,
                               unsigned long frames, unsigned long* extra) {
  *extra = 0;
  return nullptr;
}

int CPatchManager::OpenPatchsetFile() { return 0; }
