#pragma once
// The DLS (level 1) instrument set: one RIFF image mapped read-only from its
// file, its instruments indexed into banks and its wave pool into a table,
// and the building of one note's PCM block from the instrument that covers
// it.
#include <cstdint>
#include <mutex>
#include <string>

#include "sound/synth/ReadOnlyMapping.h"

namespace vz {

class DlsChunks;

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
};

// What the sequencer needs to know of a note's sound before it is built:
// how long the note can be heard at most, so that the song's end covers it.
struct CNoteShape {
  bool sounds;                // an instrument covers the note and it is not muted
  bool looped;                // the wave loops: it sounds as long as the note is held
  uint64_t waveFrames;        // unlooped: the frames the wave lasts at the note's pitch
  uint64_t releaseFrames;     // the audible part of the release after the note's frames
};

class CPatchManager {
 public:
  // The process-wide manager, created on first use. It is released when the
  // library is unloaded or the process ends, so that unloading the library
  // does not leave the instrument set behind.
  static CPatchManager* GetInstance();

  // Attaches the DLS file named by the setting VZ_DLS (default: the player
  // data directory's instruments.dls) and indexes it. Without a readable file
  // every note is silent. Returns 1 when a set is attached.
  int OpenPatchsetFile();
  // Detaches the set and forgets its index.
  int ClosePatchsetFile();

  // The steps of GetPatch, public for inspection: they read the attached set
  // without taking the lock, so call them only while no other thread attaches
  // a set or builds a note.
  int PreloadInstruments();
  int PreloadSamples();
  const unsigned char* FindInstrument(unsigned short bankKey, unsigned char program,
                                      unsigned char drum);
  int FindRegion(const unsigned char* instrument, unsigned char key, unsigned char velocity,
                 CSampleInfo* info);
  int FindArticulation(const unsigned char* instrument, CSampleInfo* info);

  // One note's block of frames + *extra samples at 22050 Hz (MIDI_Malloc,
  // owned by the caller), or null when the note is silent. Takes the lock;
  // GetSamples is its last step and follows the rule above.
  short* GetPatch(unsigned short bankKey, unsigned char program, unsigned char key,
                  unsigned char velocity, unsigned char volume, unsigned char drum,
                  unsigned long frames, unsigned long* extra);
  short* GetSamples(CSampleInfo* info, unsigned char program, unsigned char key,
                    unsigned char velocity, unsigned char volume, unsigned long frames,
                    unsigned long* extra);
  // The shape of the note GetPatch would build for these arguments, without
  // building it. Takes the lock.
  CNoteShape NoteShape(unsigned short bankKey, unsigned char program, unsigned char key,
                       unsigned char velocity, unsigned char volume, unsigned char drum,
                       unsigned long frames);

  uint32_t WaveCount() const { return m_waveCount; }
  const CWaveEntry* Wave(uint32_t index) const;

 private:
  CPatchManager();
  ~CPatchManager();
  CPatchManager(const CPatchManager&) = delete;
  CPatchManager& operator=(const CPatchManager&) = delete;
  struct NotePlan;
  void DetachImage();
  // The instrument region and envelope of a note; false when none covers it.
  bool LookUp(unsigned short bankKey, unsigned char program, unsigned char key,
              unsigned char velocity, unsigned char drum, CSampleInfo* info);
  // Works out the block of a note; false when the note is silent.
  bool PlanNote(const CSampleInfo& info, unsigned char key, unsigned char velocity,
                unsigned char volume, unsigned long frames, NotePlan* plan) const;
  CNoteShape ShapeOf(const CSampleInfo& info, unsigned char key, unsigned char velocity,
                     unsigned char volume, unsigned long frames) const;
  // One log line when the attached set holds no instrument this synthesizer
  // can play (a DLS level-2 set, whose regions it does not read).
  void ReportUnmappableSet(const std::string& path);
  CWaveEntry ReadWave(const DlsChunks& dls, const unsigned char* wave, uint32_t length) const;
  // Called with the count of waves walked so far: keeps what the walk over
  // the wave pool leaves resident small.
  void ForgetPagesNowAndThen(uint32_t waves);
  // Grows the scratch area to hold `frames` source frames; false when it
  // cannot.
  bool ReserveScratch(uint64_t frames);

  ReadOnlyMapping m_image;  // the set's file; waves are read in place
  const unsigned char* m_imageStart;  // null: no set attached
  const unsigned char* m_imageEnd;
  CWaveEntry* m_waveTable;  // MIDI_Malloc, m_waveCount entries
  short* m_scratch;         // the generator's work area (MIDI_Malloc)
  uint32_t m_scratchSize;   // bytes
  double m_atten[961];      // amplitude of i tenths of a decibel of attenuation
  uint32_t m_waveCount;
  // Guards every field above but m_atten: notes of two melodies may be built
  // at once by two output threads, and a set may be reattached meanwhile.
  std::mutex m_lock;
};

}  // namespace vz
