#pragma once
// What a note's block is built from: the instrument region that covers the
// note, with its envelope, and the wave the region plays.
#include <cstdint>

namespace vz {

// What a note needs of its instrument.
struct CSampleInfo {
  uint32_t m_waveIndex;
  uint16_t m_unityNote;
  int16_t m_fineTune;  // cents
  uint32_t m_loopStart;
  uint32_t m_loopLength;  // 0: no loop
  unsigned char m_drum;  // the note's drum flag; the generator does not read it
  unsigned char m_hasArticulation;
  // DLS envelope: times in absolute time cents, sustain in 0.1 % × 65536.
  int32_t m_attackTime;
  int32_t m_decayTime;
  int32_t m_sustainLevel;
  int32_t m_releaseTime;
  int32_t m_keyToDecay;
  int32_t m_velocityToAttack;
};

// One wave of the pool, pointing into the image.
struct CWaveEntry {
  const unsigned char* m_samples;
  uint32_t m_frames;
  uint32_t m_sampleRate;
  uint16_t m_bitsPerSample;
  // The largest magnitude of its samples as 16-bit values, measured when a
  // note first plays the wave; until then full scale, which bounds any.
  int32_t m_peak;
  bool m_peakMeasured;
};

}  // namespace vz
