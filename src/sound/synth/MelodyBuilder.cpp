#include "sound/synth/MelodyBuilder.h"

#include <algorithm>
#include <memory>

#include "sound/synth/CMidiRenderer.h"
#include "sound/synth/CPatchManager.h"

namespace vz {

std::atomic<unsigned char> MelodyBuilder::drumChannel{9};

namespace {

uint32_t SaturatedSum(uint32_t a, uint64_t b) {
  uint64_t sum = uint64_t(a) + b;
  return sum > 4294967295u ? 4294967295u : uint32_t(sum);
}

CNoteShape ShapeOf(CPatchManager& patches, const CNote& note, uint32_t frames) {
  return patches.NoteShape(note.BankKey(), note.Program(), note.Key(), note.Velocity(), note.Volume(),
                           note.Drum(), frames);
}

}  // namespace

MelodyBuilder::MelodyBuilder(CTempoMap& tempoMap, CMidiRenderer& renderer, CPatchManager& patches,
                             bool collectingTempo)
    : m_tempoMap(tempoMap), m_renderer(renderer), m_patches(patches), m_collectingTempo(collectingTempo) {}

void MelodyBuilder::SetInitialRate(CTempoRate rate) {
  if (m_collectingTempo) m_tempoMap.SetInitialRate(rate);
}

void MelodyBuilder::AddTempo(uint64_t tick, CTempoRate rate) {
  if (m_collectingTempo) m_tempoMap.AddEvent(tick, rate);
}

void MelodyBuilder::StartNote(uint64_t tick, unsigned char key, unsigned char channel,
                              unsigned char velocity, uint16_t bank, unsigned char program,
                              unsigned char volume) {
  if (m_collectingTempo) return;
  m_renderer.AddNote(std::make_unique<CNote>(key, bank, program, SampleOf(tick), velocity, volume, channel,
                                             channel == drumChannel.load()));
}

void MelodyBuilder::StopNote(uint64_t tick, unsigned char key, unsigned char channel,
                             unsigned char velocity, unsigned char sustained) {
  if (m_collectingTempo) return;
  m_renderer.FindAndCloseNote(key, channel, SampleOf(tick), velocity, sustained);
}

void MelodyBuilder::CloseHeldNotes(uint64_t tick, unsigned char channel) {
  // The first pass holds no notes.
  if (m_collectingTempo) return;
  m_renderer.CloseHeldNotes(channel, SampleOf(tick));
}

void MelodyBuilder::EndTrack(uint64_t tick) {
  if (!m_collectingTempo) RaiseEndSample(SampleOf(tick));
}

uint32_t MelodyBuilder::SampleOf(uint64_t tick) {
  uint64_t sample = m_tempoMap.SampleAt(tick);
  return sample > 4294967295u ? 4294967295u : uint32_t(sample);
}

void MelodyBuilder::RaiseEndSample(uint32_t sample) {
  if (sample > m_endSample) m_endSample = sample;
}

// A note never stopped (a drum hit without note-off, a pedal never lifted)
// sounds from its start: an unlooped wave plays out, a looped one is held to
// the end of the last event and released there. The song then lasts until
// the later of its last event and the end of the last audible release, a
// tail of at most kMaxReleaseTail.
void MelodyBuilder::FinishSong() {
  m_renderer.ForgetOpenNotes();
  for (const CNoteHolder& cell : m_renderer.Notes())
    RaiseEndSample(cell.m_closed ? cell.m_note->Stop() : cell.m_note->Start());
  const uint32_t lastEvent = m_endSample;
  for (CNoteHolder& cell : m_renderer.Notes()) {
    CNote& note = *cell.m_note;
    bool open = cell.m_closed == 0;
    // Only the notes whose release could reach past the last event matter.
    if (!open && SaturatedSum(note.Stop(), kMaxReleaseTail) <= lastEvent) continue;
    uint32_t frames = (open ? lastEvent : note.Stop()) - note.Start();
    CNoteShape shape = ShapeOf(m_patches, note, frames);
    if (open) {
      if (shape.sounds && !shape.looped && shape.waveFrames < frames) {
        frames = uint32_t(shape.waveFrames);
        shape = ShapeOf(m_patches, note, frames);
      }
      m_renderer.CloseOpenNote(cell, note.Start() + frames);
    }
    if (shape.sounds)
      RaiseEndSample(SaturatedSum(note.Stop(), std::min<uint64_t>(shape.releaseFrames, kMaxReleaseTail)));
  }
}

}  // namespace vz
