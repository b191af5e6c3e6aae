#pragma once
// One note's sound, generated range by range as rendering reaches it: the
// sustained part continues from where the previous range ended, and the
// release is generated whole when the note starts, because where its
// inaudible end is cut off decides how long the note sounds.
#include <cstdint>
#include <memory>

#include "sound/synth/MidiMemory.h"
#include "sound/synth/NotePlan.h"
#include "sound/synth/NoteResampler.h"
#include "sound/synth/ReadOnlyMapping.h"

namespace vz {

class NoteSound : private NoteResampler::Source {
 public:
  // `image` keeps the instrument set's file mapped for as long as the note
  // reads its wave, even when the set is detached meanwhile.
  NoteSound(const NotePlan& plan, std::shared_ptr<const ReadOnlyMapping> image);
  NoteSound(const NoteSound&) = delete;
  NoteSound& operator=(const NoteSound&) = delete;

  // Generates the release and makes room for ranges of `rangeFrames`; false
  // when the melody memory cannot hold them (the note is then silent).
  bool Start(uint64_t rangeFrames);
  // The release samples that sound after the note's frames (0 without an
  // envelope); known once started.
  uint64_t Tail() const { return m_tail; }
  // Samples [from, to) of the sound (sample k sounds k frames after the
  // note's start), valid until the next call; null when memory is short.
  const short* Samples(uint64_t from, uint64_t to);
  // Writes samples [from, to) to out.
  void Render(short* out, uint64_t from, uint64_t to);

 private:
  // Source frames of the wave with its loop repeated or skipped as the
  // note's length asks.
  const short* Frames(uint64_t from, uint64_t count) override;
  // Where source frame `from` lies in the wave, and how many frames follow
  // it there in order; silent: past the end of an unlooped wave.
  struct Stretch {
    uint64_t waveFrame, length;
    bool silent;
  };
  Stretch Locate(uint64_t from) const;
  // Output frames [from, to) of `resampler` into out, silence where no
  // source frame reaches.
  void Resample(NoteResampler* resampler, short* out, uint64_t from, uint64_t to);
  void Shape(short* out, uint64_t from, uint64_t to) const;
  bool GenerateRelease();
  bool Reserve(MidiBuffer<short>* buffer, uint64_t* capacity, uint64_t frames);
  // The most source frames the resampler reads for `outputFrames` positions.
  uint64_t SourceBound(uint64_t outputFrames) const;

  NotePlan m_plan;
  std::shared_ptr<const ReadOnlyMapping> m_image;
  uint64_t m_sustainedEnd;  // where the release begins
  // Release samples before even the wave's loudest sample has become
  // inaudible: every later one is quiet, after the tail, never played.
  uint64_t m_audibleRelease;
  uint64_t m_tail;
  NoteResampler m_resampler;
  uint64_t m_chunk;  // output frames resampled at a time
  MidiBuffer<short> m_release;  // m_audibleRelease samples from m_sustainedEnd
  MidiBuffer<short> m_output;
  uint64_t m_outputCapacity;
  MidiBuffer<short> m_source;   // the source frames the resampler reads at once
};

}  // namespace vz
