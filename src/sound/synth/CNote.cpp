/*
 * Holds one note's timing and brings its sound to life on demand. IsIncluded picks the notes for a
 * range, Prepare begins the sound if it has not begun, and Samples hands out its PCM. The stop
 * time is not fixed until GenerateTone has run, since the length cap and the release tail both
 * change it.
 */
#include "sound/synth/CNote.h"

#include "sound/synth/CPatchManager.h"

namespace vz {

CNote::CNote(unsigned char key, unsigned short bankKey, unsigned char program, unsigned long start,
             unsigned char velocity, unsigned char volume, unsigned char channel, unsigned char drum)
    : m_start(uint32_t(start)),
      m_stop(uint32_t(start)),
      m_key(key),
      m_velocity(velocity),
      m_releaseVelocity(0),
      m_volume(volume),
      m_bankKey(bankKey),
      m_program(program),
      m_finished(0),
      m_channel(channel),
      m_held(0),
      m_drum(drum) {}

CNote::~CNote() = default;

void CNote::SetStopTime(unsigned long time) { m_stop = uint32_t(time); }

void CNote::Close(unsigned long time, unsigned char releaseVelocity) {
  SetStopTime(time);
  m_releaseVelocity = releaseVelocity;
}

bool CNote::IsIncluded(unsigned long start, unsigned long end, unsigned char filter) {
  if (filter != 255 && m_channel != filter) return false;
  if (m_stop < start) m_finished = 1;
  return m_start <= end && start <= m_stop;
}

bool CNote::Prepare(CPatchManager& patches, unsigned long rangeFrames) {
  if (!Sounding()) GenerateTone(patches, rangeFrames);
  return Sounding();
}

const short* CNote::Samples(unsigned long from, unsigned long to) {
  // Sample 0 belongs to the note's start: with start 1000, time 1200 reads sample 200.
  if (m_block != nullptr) return m_block.get() + (from - m_start);
  return m_sound != nullptr ? m_sound->Samples(from - m_start, to - m_start) : nullptr;
}

void CNote::GenerateTone(CPatchManager& patches, unsigned long rangeFrames) {
  // This wraps when the stop lies before the start; the next test returns before the value is
  // used.
  uint32_t frames = m_stop - m_start;
  if (m_stop <= m_start) return;  // stopped at its start: nothing sounds
  if (frames > kMaxNoteFrames) {
    frames = kMaxNoteFrames;
    m_stop = m_start + frames;
  }
  std::unique_ptr<NoteSound> sound =
      patches.BeginNote(m_bankKey, m_program, m_key, m_velocity, m_volume, m_drum, frames);
  // Refused while memory is short: silent for now, tried again next range.
  if (sound == nullptr || !sound->Start(rangeFrames)) return;
  // Kept only after Start succeeded, so Sounding stays false after a refusal and the tail is added
  // just once.
  m_sound = std::move(sound);
  // The release tail sounds on after the nominal stop.
  uint64_t stop = uint64_t(m_stop) + m_sound->Tail();
  m_stop = stop > 4294967295u ? 4294967295u : uint32_t(stop);
}

}  // namespace vz
