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

short* CNote::GetBuffer(CPatchManager& patches) {
  if (m_block == nullptr) GenerateTone(patches);
  return m_block.get();
}

void CNote::GenerateTone(CPatchManager& patches) {
  uint32_t frames = m_stop - m_start;
  if (m_stop <= m_start) return;  // stopped at its start: nothing sounds
  if (frames > kMaxNoteFrames) {
    frames = kMaxNoteFrames;
    m_stop = m_start + frames;
  }
  unsigned long extra = 0;
  m_block = patches.GetPatch(m_bankKey, m_program, m_key, m_velocity, m_volume, m_drum, frames, &extra);
  if (m_block == nullptr) return;
  // The release tail sounds on after the nominal stop.
  uint64_t stop = uint64_t(m_stop) + extra;
  m_stop = stop > 4294967295u ? 4294967295u : uint32_t(stop);
}

}  // namespace vz
