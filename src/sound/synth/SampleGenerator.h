#pragma once
// Building one note's PCM block: the region's wave, its loop repeated as long
// as the note needs, nearest-neighbour resampling to the note's pitch at
// 22050 Hz, then the gain and either a fade or the DLS envelope.
#include <cstdint>

#include "sound/synth/MidiMemory.h"
#include "sound/synth/SampleInfo.h"

namespace vz {

// The longest block a note may have: ten minutes of samples. A longer note is
// cut to this length.
constexpr uint32_t kMaxNoteFrames = 10u * 60u * 22050u;

// What the sequencer needs to know of a note's sound before it is built:
// how long the note can be heard at most, so that the song's end covers it.
struct CNoteShape {
  bool sounds;                // an instrument covers the note and it is not muted
  bool looped;                // the wave loops: it sounds as long as the note is held
  uint64_t waveFrames;        // unlooped: the frames the wave lasts at the note's pitch
  uint64_t releaseFrames;     // the audible part of the release after the note's frames
};

// One generator builds one note at a time: its scratch area is shared by
// every note, so the caller serialises the calls.
class SampleGenerator {
 public:
  SampleGenerator();

  // A block of frames + *extra samples for a note of `key` played from
  // `wave` as `info` describes, or null when the note is silent; *extra is
  // the release that still sounds after the note's frames.
  MidiBuffer<short> Generate(const CWaveEntry* wave, const CSampleInfo& info, unsigned char key,
                             unsigned char velocity, unsigned char volume, unsigned long frames,
                             unsigned long* extra);
  // The shape of the block Generate would build, without building it.
  CNoteShape Shape(const CWaveEntry* wave, const CSampleInfo& info, unsigned char key,
                   unsigned char velocity, unsigned char volume, unsigned long frames) const;

 private:
  struct NotePlan;
  // Works out the block of a note; false when the note is silent.
  bool PlanNote(const CWaveEntry* wave, const CSampleInfo& info, unsigned char key,
                unsigned char velocity, unsigned char volume, unsigned long frames,
                NotePlan* plan) const;
  // Grows the scratch area to hold `frames` source frames; false when it
  // cannot.
  bool ReserveScratch(uint64_t frames);

  MidiBuffer<short> m_scratch;  // the source frames of the note being built
  uint32_t m_scratchSize;       // bytes
  double m_atten[961];          // amplitude of i tenths of a decibel of attenuation
};

}  // namespace vz
