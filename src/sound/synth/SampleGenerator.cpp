#include "sound/synth/SampleGenerator.h"

#include <algorithm>
#include <cmath>

#include "sound/synth/MidiMemory.h"
#include "sound/synth/NoteTables.h"
#include "sound/synth/NoteSound.h"

namespace vz {

namespace {

constexpr double kRate = 22050.0;
constexpr double kTimeCentsPerOctave = 78643200.0;  // 1200 × 65536
constexpr double kFullSustain = 65536000.0;          // 100 % in 0.1 % × 65536

// A sample count from a non-negative double, truncated; absurd values from
// extreme DLS data stay far above any note length instead of overflowing.
uint64_t ToCount(double samples) { return samples >= 1e15 ? uint64_t(1e15) : uint64_t(samples); }

double Seconds(double timeCents) { return std::pow(2.0, timeCents / kTimeCentsPerOctave); }

Envelope FitEnvelope(const CSampleInfo& info, unsigned key, unsigned velocity, uint64_t length,
                     double g) {
  Envelope e{};
  // A level outside 0..100 % would amplify past the 16-bit range.
  e.sus = std::min(std::max(double(info.m_sustainLevel), 0.0), kFullSustain) / kFullSustain;
  double susDb = e.sus != 0 ? 20 * std::log10(e.sus) : -96;
  double depth = e.sus != 0 ? std::fabs(susDb / 96) : 1;
  double attackCents = info.m_attackTime + double(info.m_velocityToAttack) * velocity / 128;
  uint64_t attack = attackCents == 0 ? 0 : ToCount(Seconds(attackCents) * kRate);
  double decaySeconds = Seconds(info.m_decayTime + double(info.m_keyToDecay) * key / 128);
  e.fullDecay = ToCount(decaySeconds * kRate);
  uint64_t decay = ToCount(decaySeconds * depth * kRate);
  double levelAtOff = susDb;
  if (length >= attack + decay) {
    e.sustain = length - attack - decay;
  } else if (length < attack) {
    attack = length;
    decay = 0;
  } else {
    decay = length - attack;
    double x = 1 - ((length - attack) / kRate) / decaySeconds;
    levelAtOff = x == 0 ? -96 : 20 * std::log10(x);
    // The estimate above takes the decay as linear in amplitude, but the
    // decay is shaped linear in decibels and is quieter: the release starts
    // where the shaped decay has come to, never above it.
    uint64_t reachedIndex = e.fullDecay == 0 ? 960 : std::min<uint64_t>(960, decay * 960 / e.fullDecay);
    levelAtOff = std::min(levelAtOff, -double(reachedIndex) / 10);
  }
  e.attack = attack;
  e.decay = decay;
  e.releaseFrom = std::min(1.0, std::pow(10.0, levelAtOff / 20));
  double gainDb = g == 0 ? -96 : 20 * std::log10(g);
  double releaseSeconds = Seconds(info.m_releaseTime);
  e.fullRelease = ToCount(releaseSeconds * kRate);
  e.release = ToCount(releaseSeconds * std::fabs(levelAtOff + gainDb + 76) / 96 * kRate);
  return e;
}

// Output frames per source frame. The fine tune enters as 2 − 2^(cents/1200)
// times the unity frequency, not as the reciprocal of 2^(cents/1200): the
// engine's melodies are tuned to that, so it is kept.
double PitchRatio(const CSampleInfo& info, unsigned key, uint32_t rate) {
  double unity = NoteTables::freqMap[std::min<unsigned>(info.m_unityNote, 127)];
  double target = NoteTables::freqMap[std::min<unsigned>(key, 127)];
  double fine = std::pow(2.0, info.m_fineTune / 1200.0);
  double adjusted = 2 * unity - std::trunc(fine * unity);
  double ratio = adjusted / target;
  if (rate != 22050) ratio = ratio / (rate / kRate);
  return ratio;
}

// The region's loop, or none when it does not lie inside the wave.
Loop ValidLoop(const CSampleInfo& info, uint64_t frames) {
  uint64_t start = info.m_loopStart, length = info.m_loopLength;
  if (length == 0 || start >= frames || start + length > frames) return {0, 0};
  return {start, length};
}

}  // namespace

SampleGenerator::SampleGenerator() { NoteTables::EnsureBuilt(); }

bool SampleGenerator::PlanNote(const CWaveEntry* wave, const CSampleInfo& info, unsigned char key,
                               unsigned char velocity, unsigned char volume, unsigned long frames,
                               NotePlan* plan) const {
  if (wave == nullptr || wave->m_samples == nullptr || frames == 0 || frames > kMaxNoteFrames)
    return false;
  double g = NoteTables::volTable[std::min(127, velocity * volume / 127)];
  if (g == 0) return false;  // a muted note builds nothing
  uint64_t length = frames, total = length;
  bool articulated = info.m_hasArticulation != 0;
  Envelope envelope{};
  if (articulated) {
    envelope = FitEnvelope(info, key, velocity, length, g);
    envelope.release = std::min<uint64_t>(envelope.release, kMaxNoteFrames - length);
    total = length + envelope.release;
  }
  double ratio = PitchRatio(info, key, wave->m_sampleRate);
  if (!(ratio > 0) || !std::isfinite(ratio)) return false;  // extreme tuning or no sample rate
  Loop loop = ValidLoop(info, wave->m_frames);
  uint64_t need = ToCount(total / ratio);
  if (wave->m_frames >= need && loop.length == 0) {
    // The whole sample plays, and the sound is never shorter than the note.
    need = wave->m_frames;
    total = std::max(length, std::min<uint64_t>(ToCount(need * ratio), kMaxNoteFrames));
    if (articulated) envelope.release = total - length;
  }
  if (need > kMaxNoteFrames) return false;
  *plan = NotePlan{*wave, g, articulated, envelope, ratio, loop, length, need, total};
  return true;
}

CNoteShape SampleGenerator::Shape(const CWaveEntry* wave, const CSampleInfo& info, unsigned char key,
                                  unsigned char velocity, unsigned char volume,
                                  unsigned long frames) const {
  CNoteShape shape{false, false, 0, 0};
  NotePlan plan;
  if (!PlanNote(wave, info, key, velocity, volume, frames, &plan)) return shape;
  shape.sounds = true;
  shape.looped = plan.loop.length != 0;
  if (!shape.looped) shape.waveFrames = ToCount(plan.wave.m_frames * plan.ratio);
  if (plan.articulated) shape.releaseFrames = AudibleRelease(plan.envelope, plan.g);
  // Past the end of an unlooped wave there is only silence.
  if (!shape.looped)
    shape.releaseFrames = std::min(shape.releaseFrames,
                                   shape.waveFrames > plan.length ? shape.waveFrames - plan.length : 0);
  return shape;
}

std::unique_ptr<NoteSound> SampleGenerator::Begin(const CWaveEntry* wave, const CSampleInfo& info,
                                                  unsigned char key, unsigned char velocity,
                                                  unsigned char volume, unsigned long frames,
                                                  std::shared_ptr<const ReadOnlyMapping> image) const {
  NotePlan plan;
  if (!PlanNote(wave, info, key, velocity, volume, frames, &plan)) return nullptr;
  return std::make_unique<NoteSound>(plan, std::move(image));
}

MidiBuffer<short> SampleGenerator::Generate(const CWaveEntry* wave, const CSampleInfo& info,
                                            unsigned char key, unsigned char velocity,
                                            unsigned char volume, unsigned long frames,
                                            unsigned long* extra) {
  *extra = 0;
  NotePlan plan;
  if (!PlanNote(wave, info, key, velocity, volume, frames, &plan)) return nullptr;
  // The block first: when memory is short the note is refused before any work.
  MidiBuffer<short> block(static_cast<short*>(MIDI_Malloc(int(plan.total * 2))));
  if (block == nullptr) return nullptr;
  // The caller keeps the set attached while the block is built.
  NoteSound sound(plan, nullptr);
  if (!sound.Start(0)) return nullptr;
  sound.Render(block.get(), 0, plan.total);
  *extra = static_cast<unsigned long>(sound.Tail());
  return block;
}

}  // namespace vz
