#pragma once
// One note of a melody with fixed start and stop sample times (22050 Hz).
// Its sound is generated as rendering reaches it, one range at a time.
#include <cstdint>
#include <memory>

#include "sound/synth/MidiMemory.h"
#include "sound/synth/NoteSound.h"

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
  // A note-off: the note stops at `time`; the release velocity is kept with
  // the note but does not change its sound.
  void Close(unsigned long time, unsigned char releaseVelocity);
  // The pedal holds the note past its note-off.
  void Hold() { m_held = 1; }
  bool Held() const { return m_held != 0; }

  // Whether the note takes part in rendering [start, end) for `filter`
  // (255: every channel); marks the note finished once the range is past it.
  bool IsIncluded(unsigned long start, unsigned long end, unsigned char filter);
  bool Finished() const { return m_finished != 0; }
  // Begins the note's sound from `patches` on first use, with room for
  // ranges of `rangeFrames`; its release tail then extends the stop. False
  // when the note is silent.
  bool Prepare(CPatchManager& patches, unsigned long rangeFrames);
  // The note's PCM for times [from, to), inside [start, stop), valid until
  // the next call; null when the note is silent there.
  const short* Samples(unsigned long from, unsigned long to);
  // Whether the note's sound has begun (or a block was given).
  bool Sounding() const { return m_block != nullptr || m_sound != nullptr; }
  // A block built elsewhere to play instead (sample k sounds at time
  // start + k), and that block.
  void SetBlock(MidiBuffer<short> block) { m_block = std::move(block); }
  short* Block() const { return m_block.get(); }

  uint32_t Start() const { return m_start; }
  uint32_t Stop() const { return m_stop; }
  unsigned char Key() const { return m_key; }
  unsigned char Velocity() const { return m_velocity; }
  unsigned char Volume() const { return m_volume; }
  unsigned short BankKey() const { return m_bankKey; }
  unsigned char Program() const { return m_program; }
  unsigned char Channel() const { return m_channel; }
  unsigned char Drum() const { return m_drum; }

 private:
  void GenerateTone(CPatchManager& patches, unsigned long rangeFrames);

  uint32_t m_start;
  uint32_t m_stop;
  unsigned char m_key;
  MidiBuffer<short> m_block;
  std::unique_ptr<NoteSound> m_sound;
  unsigned char m_velocity;
  unsigned char m_releaseVelocity;
  unsigned char m_volume;
  unsigned short m_bankKey;
  unsigned char m_program;
  unsigned char m_finished;
  unsigned char m_channel;
  unsigned char m_held;
  unsigned char m_drum;
};

}  // namespace vz
