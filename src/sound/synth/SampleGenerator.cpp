#include "sound/synth/SampleGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "sound/synth/MidiMemory.h"
#include "sound/synth/NoteTables.h"
#include "sound/synth/Resample.h"

namespace vz {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "DLS samples are read in place");

namespace {

constexpr uint32_t kInitialScratchSize = 0x100000;
constexpr double kRate = 22050.0;
constexpr double kTimeCentsPerOctave = 78643200.0;  // 1200 × 65536
constexpr double kFullSustain = 65536000.0;          // 100 % in 0.1 % × 65536

// Stage lengths in samples.
struct Envelope {
  uint64_t attack, decay, fullDecay, sustain, release;
  uint64_t fullRelease;  // the time the release takes to fall 96 dB
  double sus;            // sustain factor
  double releaseFrom;    // the level reached at note-off, where the release starts (≤ 1)
};

struct Loop {
  uint64_t start, length;  // length 0: unlooped
};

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

void CopyFrames(const CWaveEntry& wave, uint64_t from, uint64_t count, short* destination) {
  if (count == 0) return;
  if (wave.m_bitsPerSample == 16) {
    std::memcpy(destination, wave.m_samples + 2 * from, size_t(count) * 2);
    return;
  }
  const unsigned char* bytes = wave.m_samples + from;  // unsigned 8-bit
  for (uint64_t i = 0; i < count; ++i) destination[i] = short((int(bytes[i]) - 128) * 256);
}

// `need` source frames of the wave into `scratch`, the loop repeated or
// skipped as the note's length asks.
void AssembleSource(const CWaveEntry& wave, Loop loop, uint64_t need, short* scratch) {
  uint64_t n = wave.m_frames;
  if (loop.length == 0) {
    uint64_t copied = std::min(n, need);
    CopyFrames(wave, 0, copied, scratch);
    std::fill(scratch + copied, scratch + need, short(0));
    return;
  }
  uint64_t s = loop.start, e = loop.start + loop.length;
  if (n < need) {
    uint64_t tail = n - e;
    CopyFrames(wave, 0, s, scratch);
    CopyFrames(wave, e, tail, scratch + need - tail);
    for (uint64_t at = s; at < need - tail;) {
      uint64_t run = std::min(loop.length, need - tail - at);
      CopyFrames(wave, s, run, scratch + at);
      at += run;
    }
    return;
  }
  uint64_t head = std::min(s, need);
  uint64_t rest = need - head;
  uint64_t from = n - e >= rest ? e : n - rest;  // the copy ends at the wave's end at the latest
  CopyFrames(wave, 0, head, scratch);
  CopyFrames(wave, from, rest, scratch + head);
}

inline short Scale(short sample, double factor) { return short(int(sample * factor)); }

// Scale() over a run with one factor of at most 1, four samples at a time
// where SSE2 is there (the same products, truncated the same way).
void ScaleRun(short* samples, uint64_t count, double factor) {
  uint64_t i = 0;
#ifdef __SSE2__
  const __m128d f = _mm_set1_pd(factor);
  for (; i + 4 <= count; i += 4) {
    __m128i s = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(samples + i));
    __m128i wide = _mm_srai_epi32(_mm_unpacklo_epi16(s, s), 16);
    __m128i low = _mm_cvttpd_epi32(_mm_mul_pd(_mm_cvtepi32_pd(wide), f));
    __m128i high = _mm_cvttpd_epi32(_mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(wide, 0xEE)), f));
    __m128i products = _mm_unpacklo_epi64(low, high);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(samples + i), _mm_packs_epi32(products, products));
  }
#endif
  for (; i < count; ++i) samples[i] = Scale(samples[i], factor);
}

// The start of the run of samples of magnitude 15 or less that ends at
// `count`.
uint64_t QuietTailStart(const short* samples, uint64_t count) {
#ifdef __SSE2__
  const __m128i high = _mm_set1_epi16(15), low = _mm_set1_epi16(-15);
  while (count >= 8) {
    __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + count - 8));
    __m128i loud = _mm_or_si128(_mm_cmpgt_epi16(s, high), _mm_cmplt_epi16(s, low));
    if (_mm_movemask_epi8(loud) != 0) break;
    count -= 8;
  }
#endif
  while (count > 0 && std::abs(samples[count - 1]) <= 15) --count;
  return count;
}

// Calls visit(from, to, index) for the runs of k in [0, count) that share
// the attenuation index min(960, k × 960 / span), in order: the same
// indices as computing it per sample, without a division per sample.
template <typename Visit>
void ForEachIndexRun(uint64_t count, uint64_t span, Visit visit) {
  if (span == 0) {
    visit(0, count, 960);
    return;
  }
  uint64_t from = 0;
  for (uint64_t index = 0; index < 960 && from < count; ++index) {
    uint64_t to = std::min(count, ((index + 1) * span + 959) / 960);  // first k of index + 1
    visit(from, to, index);
    from = to;
  }
  if (from < count) visit(from, count, 960);
}

void ShapeFade(short* block, uint64_t total, double g) {
  uint64_t held = (2 * total) / 10;
  ScaleRun(block, held, g);
  uint64_t m = total - held;
  // Signed counts convert to double in one instruction.
  int64_t span = int64_t(m);
  for (int64_t k = 0; k < span; ++k)
    block[held + uint64_t(k)] = Scale(block[held + uint64_t(k)], double(span - k) / double(span) * g);
}

// Calls visit(from, to, factor) for the runs of release samples that share
// one factor, up to the first run so quiet that even full scale stays at 15
// or less; returns where that inaudible end of the release begins. The
// release starts from the level reached at note-off and falls 96 dB over
// the full release time.
template <typename Visit>
uint64_t ForEachAudibleReleaseRun(const Envelope& e, double g, const double* atten, Visit visit) {
  uint64_t inaudible = e.release;
  ForEachIndexRun(e.release, e.fullRelease, [&](uint64_t from, uint64_t to, uint64_t index) {
    if (inaudible < from) return;
    double factor = g * e.releaseFrom * atten[index];
    if (32768 * factor < 16) {
      inaudible = from;
      return;
    }
    visit(from, to, factor);
  });
  return inaudible;
}

// The release samples before its inaudible end.
uint64_t AudibleRelease(const Envelope& e, double g, const double* atten) {
  return ForEachAudibleReleaseRun(e, g, atten, [](uint64_t, uint64_t, double) {});
}

// Applies the envelope; returns the release samples that still sound, the
// inaudible end of the tail (magnitude 15 or less to the end) cut off.
uint64_t ShapeEnvelope(short* block, const Envelope& e, uint64_t length, double g,
                       const double* atten) {
  int64_t a = int64_t(g * 1000);
  for (uint64_t i = 0; i < e.attack; ++i) {
    int64_t r = int64_t(i) * 100 * a / int64_t(e.attack);
    int sample = block[i];
    int magnitude = int(std::abs(sample) * r / 100000);
    block[i] = short(sample < 0 ? -magnitude : magnitude);
  }
  short* decay = block + e.attack;
  ForEachIndexRun(e.decay, e.fullDecay, [&](uint64_t from, uint64_t to, uint64_t index) {
    ScaleRun(decay + from, to - from, g * atten[index]);
  });
  ScaleRun(decay + e.decay, e.sustain, e.sus * g);
  // The inaudible end of the tail is never played (the note stops before
  // it) and is left silent.
  short* release = block + length;
  uint64_t inaudible = ForEachAudibleReleaseRun(
      e, g, atten, [&](uint64_t from, uint64_t to, double factor) { ScaleRun(release + from, to - from, factor); });
  std::fill(release + inaudible, release + e.release, short(0));
  return QuietTailStart(release, inaudible);
}

}  // namespace

SampleGenerator::SampleGenerator()
    : m_scratch(static_cast<short*>(MIDI_Malloc(int(kInitialScratchSize)))),
      m_scratchSize(m_scratch != nullptr ? kInitialScratchSize : 0) {
  for (int i = 0; i <= 960; ++i) m_atten[i] = std::pow(10.0, i / -200.0);
  NoteTables::EnsureBuilt();
}

bool SampleGenerator::ReserveScratch(uint64_t frames) {
  uint64_t bytes = frames * 2;
  if (bytes <= m_scratchSize) return true;
  // The area only grows, to spare an allocation per note.
  m_scratch.reset();
  m_scratch.reset(bytes <= 0x7FFFFFFF ? static_cast<short*>(MIDI_Malloc(int(bytes))) : nullptr);
  m_scratchSize = m_scratch != nullptr ? uint32_t(bytes) : 0;
  return m_scratch != nullptr;
}

// What a note's block will be, worked out before anything is built.
struct SampleGenerator::NotePlan {
  const CWaveEntry* wave;
  double g;
  bool articulated;
  Envelope envelope;
  double ratio;
  Loop loop;
  uint64_t length;  // the note's frames before its release
  uint64_t need;    // source frames
  uint64_t total;   // block frames
};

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
    // The whole sample plays, and the block is never shorter than the note.
    need = wave->m_frames;
    total = std::max(length, std::min<uint64_t>(ToCount(need * ratio), kMaxNoteFrames));
    if (articulated) envelope.release = total - length;
  }
  if (need > kMaxNoteFrames) return false;
  *plan = NotePlan{wave, g, articulated, envelope, ratio, loop, length, need, total};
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
  if (!shape.looped) shape.waveFrames = ToCount(plan.wave->m_frames * plan.ratio);
  if (plan.articulated)
    shape.releaseFrames = AudibleRelease(plan.envelope, plan.g, m_atten);
  // Past the end of an unlooped wave there is only silence.
  if (!shape.looped)
    shape.releaseFrames = std::min(shape.releaseFrames,
                                   shape.waveFrames > plan.length ? shape.waveFrames - plan.length : 0);
  return shape;
}

MidiBuffer<short> SampleGenerator::Generate(const CWaveEntry* wave, const CSampleInfo& info,
                                            unsigned char key, unsigned char velocity,
                                            unsigned char volume, unsigned long frames,
                                            unsigned long* extra) {
  *extra = 0;
  NotePlan plan;
  if (!PlanNote(wave, info, key, velocity, volume, frames, &plan) || !ReserveScratch(plan.need))
    return nullptr;
  // The block first: when memory is short the note is refused before any work.
  MidiBuffer<short> owned(static_cast<short*>(MIDI_Malloc(int(plan.total * 2))));
  if (owned == nullptr) return nullptr;
  short* block = owned.get();
  AssembleSource(*plan.wave, plan.loop, plan.need, m_scratch.get());
  // The envelope silences the release from where it becomes inaudible, so
  // only the frames before that are resampled.
  uint64_t audible = plan.total;
  if (plan.articulated) audible = plan.length + AudibleRelease(plan.envelope, plan.g, m_atten);
  uint64_t resampled = audible;
  if (plan.ratio < 1)
    resampled = Upsample(m_scratch.get(), block, plan.need, plan.total, plan.ratio, static_cast<unsigned long>(audible));
  else
    Downsample(m_scratch.get(), block, plan.need, audible, plan.ratio);
  // Up-sampling may reach no source frame at the last positions: silence.
  std::fill(block + resampled, block + plan.total, short(0));
  if (plan.articulated)
    *extra = ShapeEnvelope(block, plan.envelope, plan.length, plan.g, m_atten);
  else
    ShapeFade(block, plan.total, plan.g);
  return owned;
}

}  // namespace vz
