#include "sound/synth/NoteSound.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "sound/synth/SampleScaling.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vz {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "DLS samples are read in place");

namespace {

void CopyFrames(const CWaveEntry& wave, uint64_t from, uint64_t count, short* destination) {
  if (count == 0) return;
  if (wave.m_bitsPerSample == 16) {
    std::memcpy(destination, wave.m_samples + 2 * from, size_t(count) * 2);
    return;
  }
  const unsigned char* bytes = wave.m_samples + from;  // unsigned 8-bit
  for (uint64_t i = 0; i < count; ++i) destination[i] = short((int(bytes[i]) - 128) * 256);
}

// The resampler is driven in steps of at most this many output frames, and
// of about as many source frames, so that the frames it reads at once fit a
// small window.
constexpr uint64_t kResampleChunk = 4096;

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

}  // namespace

NoteSound::NoteSound(const NotePlan& plan, std::shared_ptr<const ReadOnlyMapping> image)
    : m_plan(plan),
      m_image(std::move(image)),
      m_sustainedEnd(plan.articulated ? plan.length : plan.total),
      m_audibleRelease(plan.articulated ? AudibleRelease(plan.envelope, plan.g, plan.wave.m_peak) : 0),
      m_tail(0),
      m_resampler(plan.ratio, plan.need, plan.total),
      m_chunk(plan.ratio >= 1 ? kResampleChunk
                              : std::max<uint64_t>(1, uint64_t(double(kResampleChunk) * plan.ratio))),
      m_outputCapacity(0) {}

bool NoteSound::Reserve(MidiBuffer<short>* buffer, uint64_t* capacity, uint64_t frames) {
  if (frames <= *capacity) return true;
  uint64_t bytes = frames * 2;
  MidiBuffer<short> grown(bytes <= 0x7FFFFFFF ? static_cast<short*>(MIDI_Malloc(int(bytes))) : nullptr);
  if (grown == nullptr) return false;
  *buffer = std::move(grown);
  *capacity = frames;
  return true;
}

uint64_t NoteSound::SourceBound(uint64_t outputFrames) const {
  // For a run of output positions the resampler reads the frames that land
  // on them (or that they take) and one on each side: at most this many,
  // with room for rounding.
  double frames = double(outputFrames + 2) / m_plan.ratio + 4;
  return frames >= double(m_plan.need) ? m_plan.need : uint64_t(frames);
}

bool NoteSound::Start(uint64_t rangeFrames) {
  uint64_t sourceBytes = SourceBound(m_chunk) * 2;
  m_source.reset(sourceBytes <= 0x7FFFFFFF ? static_cast<short*>(MIDI_Malloc(int(sourceBytes))) : nullptr);
  if (m_source == nullptr || !Reserve(&m_output, &m_outputCapacity, rangeFrames)) return false;
  return GenerateRelease();
}

bool NoteSound::GenerateRelease() {
  if (m_audibleRelease == 0) return true;
  uint64_t bytes = m_audibleRelease * 2;
  m_release.reset(bytes <= 0x7FFFFFFF ? static_cast<short*>(MIDI_Malloc(int(bytes))) : nullptr);
  if (m_release == nullptr) return false;
  // A resampler of its own, moved on to the note-off: the sustained part
  // goes on from where rendering left it.
  NoteResampler release(m_plan.ratio, m_plan.need, m_plan.total);
  short* samples = m_release.get();
  Resample(&release, samples, m_sustainedEnd, m_sustainedEnd + m_audibleRelease);
  // The release starts again from the level at note-off, whatever level
  // the note had reached; past its audible part it is never played.
  ForEachAudibleReleaseRun(m_plan.envelope, m_plan.g, m_plan.wave.m_peak,
                           [&](uint64_t from, uint64_t to, double factor) {
                             ScaleRun(samples + from, to - from, factor);
                           });
  // The note stops where its tail has become inaudible.
  m_tail = QuietTailStart(samples, m_audibleRelease);
  return true;
}

const short* NoteSound::Samples(uint64_t from, uint64_t to) {
  if (from >= m_sustainedEnd && to - m_sustainedEnd <= m_audibleRelease)
    return m_release.get() + (from - m_sustainedEnd);
  if (!Reserve(&m_output, &m_outputCapacity, to - from)) return nullptr;
  Render(m_output.get(), from, to);
  return m_output.get();
}

void NoteSound::Render(short* out, uint64_t from, uint64_t to) {
  uint64_t sustainedTo = std::min(to, m_sustainedEnd);
  if (from < sustainedTo) {
    Resample(&m_resampler, out, from, sustainedTo);
    Shape(out, from, sustainedTo);
  }
  uint64_t releaseFrom = std::max(from, m_sustainedEnd);
  if (releaseFrom >= to) return;
  uint64_t first = releaseFrom - m_sustainedEnd, count = to - releaseFrom;
  uint64_t copied = first < m_audibleRelease ? std::min(count, m_audibleRelease - first) : 0;
  short* target = out + (releaseFrom - from);
  if (copied != 0) std::memcpy(target, m_release.get() + first, size_t(copied) * 2);
  std::fill(target + copied, target + count, short(0));
}

void NoteSound::Resample(NoteResampler* resampler, short* out, uint64_t from, uint64_t to) {
  for (uint64_t at = from; at < to;) {
    uint64_t end = std::min(to, at + m_chunk);
    uint64_t reached = resampler->Fill(*this, out + (at - from), at, end);
    // Up-sampling may reach no source frame at the last positions: silence.
    std::fill(out + (reached - from), out + (end - from), short(0));
    at = end;
  }
}

void NoteSound::Shape(short* out, uint64_t from, uint64_t to) const {
  const double g = m_plan.g;
  if (!m_plan.articulated) {
    // The gain, then a linear fade to silence over the last 80 % of the
    // sound.
    uint64_t held = (2 * m_plan.total) / 10;
    uint64_t heldTo = std::min(to, held);
    if (from < heldTo) ScaleRun(out, heldTo - from, g);
    // Signed counts convert to double in one instruction.
    int64_t span = int64_t(m_plan.total - held);
    for (uint64_t t = std::max(from, held); t < to; ++t) {
      int64_t k = int64_t(t - held);
      out[t - from] = Scale(out[t - from], double(span - k) / double(span) * g);
    }
    return;
  }
  const Envelope& e = m_plan.envelope;
  // Attack: a linear ramp from 0 to g.
  int64_t a = int64_t(g * 1000);
  for (uint64_t t = from; t < std::min(to, e.attack); ++t) {
    int64_t r = int64_t(t) * 100 * a / int64_t(e.attack);
    int sample = out[t - from];
    int magnitude = int(std::abs(sample) * r / 100000);
    out[t - from] = short(sample < 0 ? -magnitude : magnitude);
  }
  // Decay: linear in decibels, 96 dB per full decay time, down to the
  // sustain level.
  const double* atten = Attenuation();
  uint64_t decayEnd = e.attack + e.decay;
  if (from < decayEnd && to > e.attack) {
    uint64_t first = std::max(from, e.attack) - e.attack, last = std::min(to, decayEnd) - e.attack;
    ForEachIndexRun(first, last, e.fullDecay, [&](uint64_t k, uint64_t end, uint64_t index) {
      ScaleRun(out + (e.attack + k - from), end - k, g * atten[index]);
    });
  }
  uint64_t sustainFrom = std::max(from, decayEnd), sustainTo = std::min(to, decayEnd + e.sustain);
  if (sustainFrom < sustainTo) ScaleRun(out + (sustainFrom - from), sustainTo - sustainFrom, e.sus * g);
}

const short* NoteSound::Frames(uint64_t from, uint64_t count) {
  // 16-bit frames that follow each other in the wave are read where they
  // lie, when they are aligned as samples.
  const CWaveEntry& wave = m_plan.wave;
  Stretch first = Locate(from);
  if (wave.m_bitsPerSample == 16 && !first.silent && first.length >= count) {
    const unsigned char* at = wave.m_samples + 2 * first.waveFrame;
    if (reinterpret_cast<uintptr_t>(at) % alignof(short) == 0) return reinterpret_cast<const short*>(at);
  }
  // Otherwise they are copied to the window, which holds the frames of
  // m_chunk output frames.
  short* out = m_source.get();
  while (count > 0) {
    Stretch stretch = Locate(from);
    uint64_t run = std::min(stretch.length, count);
    if (stretch.silent)
      std::fill(out, out + run, short(0));
    else
      CopyFrames(wave, stretch.waveFrame, run, out);
    out += run;
    from += run;
    count -= run;
  }
  return m_source.get();
}

NoteSound::Stretch NoteSound::Locate(uint64_t from) const {
  const uint64_t n = m_plan.wave.m_frames, need = m_plan.need;
  const Loop& loop = m_plan.loop;
  const uint64_t s = loop.start, e = loop.start + loop.length;
  if (loop.length == 0) {
    uint64_t played = std::min(n, need);
    return from >= played ? Stretch{0, need - from, true} : Stretch{from, played - from, false};
  }
  if (n < need) {
    // The head, the loop body again and again, then the frames after the
    // loop's end at the very end.
    uint64_t tailStart = need - (n - e);
    if (from < s) return {from, s - from, false};
    if (from >= tailStart) return {e + (from - tailStart), need - from, false};
    uint64_t into = (from - s) % loop.length;
    return {s + into, std::min(loop.length - into, tailStart - from), false};
  }
  // The head, then the loop body skipped: the rest from its end, or so that
  // the frames end at the wave's end.
  uint64_t head = std::min(s, need), rest = need - head;
  uint64_t resume = n - e >= rest ? e : n - rest;
  if (from < head) return {from, head - from, false};
  return {resume + (from - head), need - from, false};
}

}  // namespace vz
