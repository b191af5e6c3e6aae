#pragma once
// The DLS (level 1) instrument set: one RIFF image mapped read-only from its
// file, its instruments indexed into banks and its wave pool into a table.
// A note's block is built by the sample generator from the region of the
// instrument that covers the note.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "sound/synth/InstrumentBanks.h"
#include "sound/synth/MidiMemory.h"
#include "sound/synth/ReadOnlyMapping.h"
#include "sound/synth/SampleGenerator.h"
#include "sound/synth/SampleInfo.h"

namespace vz {

class DlsChunks;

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
  const unsigned char* FindInstrument(unsigned short bankKey, unsigned char program,
                                      unsigned char drum);
  int FindRegion(const unsigned char* instrument, unsigned char key, unsigned char velocity,
                 CSampleInfo* info);
  int FindArticulation(const unsigned char* instrument, CSampleInfo* info);

  // One note's block of frames + *extra samples at 22050 Hz, or null when
  // the note is silent. Takes the lock; GetSamples is its last step,
  // building from the wave `info` names, and follows the rule above
  // (`program` is not used).
  MidiBuffer<short> GetPatch(unsigned short bankKey, unsigned char program, unsigned char key,
                             unsigned char velocity, unsigned char volume, unsigned char drum,
                             unsigned long frames, unsigned long* extra);
  MidiBuffer<short> GetSamples(CSampleInfo* info, unsigned char program, unsigned char key,
                               unsigned char velocity, unsigned char volume, unsigned long frames,
                               unsigned long* extra);
  // The same note's sound, to be generated as rendering reaches it; null
  // when the note is silent. Takes the lock. The sound keeps the set's file
  // mapped for as long as it lives, even if the set is detached meanwhile.
  std::unique_ptr<NoteSound> BeginNote(unsigned short bankKey, unsigned char program,
                                       unsigned char key, unsigned char velocity,
                                       unsigned char volume, unsigned char drum, unsigned long frames);
  // The shape of the note GetPatch would build for these arguments, without
  // building it. Takes the lock.
  CNoteShape NoteShape(unsigned short bankKey, unsigned char program, unsigned char key,
                       unsigned char velocity, unsigned char volume, unsigned char drum,
                       unsigned long frames);

  // The attached set's index and wave pool; read them only while no other
  // thread attaches a set.
  const InstrumentBanks& Instruments() const { return m_instruments; }
  uint32_t WaveCount() const { return m_waveCount; }
  const CWaveEntry* Wave(uint32_t index) const;
  // The same wave with its peak measured (once per wave); under the lock.
  const CWaveEntry* MeasuredWave(uint32_t index);

 private:
  CPatchManager();
  ~CPatchManager();
  CPatchManager(const CPatchManager&) = delete;
  CPatchManager& operator=(const CPatchManager&) = delete;
  void DetachImage();
  // Index the attached image: its instruments into banks, its wave pool into
  // the wave table; 0 when the image holds no RIFF.
  int PreloadInstruments();
  int PreloadSamples();
  // The instrument region and envelope of a note; false when none covers it.
  bool LookUp(unsigned short bankKey, unsigned char program, unsigned char key,
              unsigned char velocity, unsigned char drum, CSampleInfo* info);
  // One log line when the attached set holds no instrument this synthesizer
  // can play (a DLS level-2 set, whose regions it does not read).
  void ReportUnmappableSet(const std::string& path);
  CWaveEntry ReadWave(const DlsChunks& dls, const unsigned char* wave, uint32_t length) const;
  // Called with the count of waves walked so far: keeps what the walk over
  // the wave pool leaves resident small.
  void ForgetPagesNowAndThen(uint32_t waves);

  // The set's file; waves are read in place, by notes still sounding after
  // the set is detached too.
  std::shared_ptr<ReadOnlyMapping> m_image;
  const unsigned char* m_imageStart;  // null: no set attached
  const unsigned char* m_imageEnd;
  InstrumentBanks m_instruments;
  MidiBuffer<CWaveEntry> m_waveTable;  // m_waveCount entries
  uint32_t m_waveCount;
  SampleGenerator m_generator;
  // Guards every field above: notes of two melodies may be built at once by
  // two output threads, and a set may be reattached meanwhile.
  std::mutex m_lock;
};

}  // namespace vz
