// The end of a parsed song: notes left open, and the release of the last
// notes, which may sound past the last event.
#include <algorithm>

#include "sound/synth/CMidiDecomp.h"
#include "sound/synth/CPatchManager.h"

namespace vz {

namespace {

uint32_t SaturatedSum(uint32_t a, uint64_t b) {
  uint64_t sum = uint64_t(a) + b;
  return sum > 4294967295u ? 4294967295u : uint32_t(sum);
}

CNoteShape ShapeOf(const CNote& note, uint32_t frames) {
  return CPatchManager::GetInstance()->NoteShape(note.m_bankKey, note.m_program, note.m_key,
                                                 note.m_velocity, note.m_volume, note.m_drum, frames);
}

}  // namespace

// A note never stopped (a drum hit without note-off, a pedal never lifted)
// sounds from its start: an unlooped wave plays out, a looped one is held to
// the end of the last event and released there. The song then lasts until
// the later of its last event and the end of the last audible release, a
// tail of at most kMaxReleaseTail.
void CMidiDecomp::FinishSong() {
  m_renderer.ForgetOpenNotes();
  for (const CNoteHolder* cell = m_renderer.Head(); cell != nullptr; cell = cell->m_next)
    RaiseEndSample(cell->m_closed ? cell->m_note->m_stop : cell->m_note->m_start);
  const uint32_t lastEvent = m_endSample;
  for (CNoteHolder* cell = m_renderer.Head(); cell != nullptr; cell = cell->m_next) {
    CNote& note = *cell->m_note;
    bool open = cell->m_closed == 0;
    // Only the notes whose release could reach past the last event matter.
    if (!open && SaturatedSum(note.m_stop, kMaxReleaseTail) <= lastEvent) continue;
    uint32_t frames = (open ? lastEvent : note.m_stop) - note.m_start;
    CNoteShape shape = ShapeOf(note, frames);
    if (open) {
      if (shape.sounds && !shape.looped && shape.waveFrames < frames) {
        frames = uint32_t(shape.waveFrames);
        shape = ShapeOf(note, frames);
      }
      note.SetStopTime(note.m_start + frames);
      cell->m_closed = 1;
    }
    if (shape.sounds)
      RaiseEndSample(SaturatedSum(note.m_stop, std::min<uint64_t>(shape.releaseFrames, kMaxReleaseTail)));
  }
}

}  // namespace vz
