// Building one note's PCM block: the region's wave, its loop repeated as long
// as the note needs, nearest-neighbour resampling to the note's pitch at
// 22050 Hz, then the gain and either a fade or the DLS envelope.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "sound/synth/CMidiDecomp.h"
#include "sound/synth/CNote.h"
#include "sound/synth/CPatchManager.h"
#include "sound/synth/MidiMemory.h"
#include "sound/synth/Resample.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "DLS samples are read in place");

namespace {

constexpr double kRate = 22050.0;
constexpr double kTimeCentsPerOctave = 78643200.0;  // 1200 × 65536
constexpr double kFullSustain = 65536000.0;          // 100 % in 0.1 % × 65536

// Stage lengths in samples.
struct Envelope {
  uint64_t attack, decay, fullDecay, sustain, release;
  double sus;  // sustain factor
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
  }
  e.attack = attack;
  e.decay = decay;
  double gainDb = g == 0 ? -96 : 20 * std::log10(g);
  e.release = ToCount(Seconds(info.m_releaseTime) * std::fabs(levelAtOff + gainDb + 76) / 96 * kRate);
  return e;
}

// Output frames per source frame. The fine tune enters as 2 − 2^(cents/1200)
// times the unity frequency.
double PitchRatio(const CSampleInfo& info, unsigned key, uint32_t rate) {
  double unity = CMidiDecomp::freqMap[std::min<unsigned>(info.m_unityNote, 127)];
  double target = CMidiDecomp::freqMap[std::min<unsigned>(key, 127)];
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

void ShapeFade(short* block, uint64_t total, double g) {
  uint64_t held = (2 * total) / 10;
  for (uint64_t i = 0; i < held; ++i) block[i] = Scale(block[i], g);
  uint64_t m = total - held;
  for (uint64_t k = 0; held + k < total; ++k)
    block[held + k] = Scale(block[held + k], double(m - k) / m * g);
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
  for (uint64_t k = 0; k < e.decay; ++k) {
    uint64_t index = e.fullDecay != 0 ? std::min<uint64_t>(960, k * 960 / e.fullDecay) : 960;
    decay[k] = Scale(decay[k], g * atten[index]);
  }
  short* sustain = decay + e.decay;
  for (uint64_t k = 0; k < e.sustain; ++k) sustain[k] = Scale(sustain[k], e.sus * g);
  short* release = block + length;
  uint64_t quietFrom = e.release;
  for (uint64_t k = 0; k < e.release; ++k) {
    release[k] = Scale(release[k], g * atten[k * 960 / e.release]);
    if (std::abs(release[k]) > 15)
      quietFrom = e.release;
    else if (quietFrom == e.release)
      quietFrom = k;
  }
  return quietFrom;
}

}  // namespace

bool CPatchManager::ReserveScratch(uint64_t frames) {
  uint64_t bytes = frames * 2;
  if (bytes <= m_scratchSize) return true;
  // The area only grows, to spare an allocation per note.
  MIDI_Free(m_scratch);
  m_scratch = bytes <= 0x7FFFFFFF ? static_cast<short*>(MIDI_Malloc(int(bytes))) : nullptr;
  m_scratchSize = m_scratch != nullptr ? uint32_t(bytes) : 0;
  return m_scratch != nullptr;
}

short* CPatchManager::GetSamples(CSampleInfo* info, unsigned char program, unsigned char key,
                                 unsigned char velocity, unsigned char volume, unsigned long frames,
                                 unsigned long* extra) {
  *extra = 0;
  const CWaveEntry* wave = Wave(info->m_waveIndex);
  if (wave == nullptr || wave->m_samples == nullptr || frames == 0 || frames > kMaxNoteFrames)
    return nullptr;
  double g = CMidiDecomp::volTable[std::min(127, velocity * volume / 127)];
  uint64_t length = frames, total = length;
  bool articulated = info->m_hasArticulation != 0;
  Envelope envelope{};
  if (articulated) {
    envelope = FitEnvelope(*info, key, velocity, length, g);
    envelope.release = std::min<uint64_t>(envelope.release, kMaxNoteFrames - length);
    total = length + envelope.release;
  }
  double ratio = PitchRatio(*info, key, wave->m_sampleRate);
  if (!(ratio > 0) || !std::isfinite(ratio)) return nullptr;  // extreme tuning or no sample rate
  Loop loop = ValidLoop(*info, wave->m_frames);
  uint64_t need = ToCount(total / ratio);
  if (wave->m_frames >= need && loop.length == 0) {
    // The whole sample plays, and the block is never shorter than the note.
    need = wave->m_frames;
    total = std::max(length, std::min<uint64_t>(ToCount(need * ratio), kMaxNoteFrames));
    if (articulated) envelope.release = total - length;
  }
  if (need > kMaxNoteFrames || !ReserveScratch(need)) return nullptr;
  // The block first: when memory is short the note is refused before any work.
  short* block = static_cast<short*>(MIDI_Malloc(int(total * 2)));
  if (block == nullptr) return nullptr;
  AssembleSource(*wave, loop, need, m_scratch);
  // Up-sampling may reach no source frame at the last positions: silence.
  std::memset(block, 0, size_t(total) * 2);
  if (ratio < 1)
    Upsample(m_scratch, block, need, total, ratio);
  else
    Downsample(m_scratch, block, need, total, ratio);
  if (articulated)
    *extra = ShapeEnvelope(block, envelope, length, g, m_atten);
  else
    ShapeFade(block, total, g);
  return block;
}
