#pragma once
// One note of a melody with fixed start and stop sample times (22050 Hz).
// Its sound is built once, as a whole block, the first time it is rendered.
#include <cstdint>

#include "sound/synth/MidiMemory.h"

namespace vz {

class CPatchManager;

class CNote {
 public:
  CNote(unsigned char key, unsigned short bankKey, unsigned char program, unsigned long start,
        unsigned char velocity, unsigned char volume, unsigned char channel, unsigned char drum);
  ~CNote();
  CNote(const CNote&) = delete;
  CNote& operator=(const CNote&) = delete;

  void SetStopTime(unsigned long time);
  // Whether the note takes part in rendering [start, end) for `filter`
  // (255: every channel); marks the note finished once the range is past it.
  bool IsIncluded(unsigned long start, unsigned long end, unsigned char filter);
  // The note's PCM (sample k sounds at time start + k), built from
  // `patches` on first use; null when the note is silent.
  short* GetBuffer(CPatchManager& patches);
  void GenerateTone(CPatchManager& patches);

  uint32_t m_start;
  uint32_t m_stop;
  unsigned char m_key;
  MidiBuffer<short> m_block;
  unsigned char m_velocity;
  unsigned char m_releaseVelocity;  // recorded when the note stops; not used for sound
  unsigned char m_volume;
  unsigned short m_bankKey;
  unsigned char m_program;
  unsigned char m_finished;
  unsigned char m_channel;
  unsigned char m_held;
  unsigned char m_drum;
};

}  // namespace vz
