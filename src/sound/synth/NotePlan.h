#pragma once
// What a note's sound will be, worked out before any of it is generated:
// the gain, the envelope's stages, the pitch ratio and the source frames the
// wave's loop is assembled into. All lengths are samples at 22050 Hz.
#include <algorithm>
#include <cstdint>

#include "sound/synth/SampleInfo.h"

namespace vz {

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

struct NotePlan {
  CWaveEntry wave;
  double g;
  bool articulated;
  Envelope envelope;
  double ratio;     // output frames per source frame
  Loop loop;
  uint64_t length;  // the note's frames before its release
  uint64_t need;    // source frames
  uint64_t total;   // frames of the whole sound, release included
};

// The amplitude of i tenths of a decibel of attenuation, i = 0 to 960.
const double* Attenuation();

// Calls visit(from, to, index) for the runs of k in [first, count) that
// share the attenuation index min(960, k × 960 / span), in order: the same
// indices as computing it per sample, without a division per sample.
template <typename Visit>
void ForEachIndexRun(uint64_t first, uint64_t count, uint64_t span, Visit visit) {
  if (first >= count) return;
  if (span == 0) {
    visit(first, count, 960);
    return;
  }
  uint64_t from = first;
  for (uint64_t index = std::min<uint64_t>(960, first * 960 / span); index < 960 && from < count; ++index) {
    uint64_t to = std::min(count, ((index + 1) * span + 959) / 960);  // first k of index + 1
    visit(from, to, index);
    from = to;
  }
  if (from < count) visit(from, count, 960);
}

// Calls visit(from, to, factor) for the runs of release samples that share
// one factor, up to the first run so quiet that a sample of magnitude
// `peak` stays at 15 or less; returns where that inaudible end of the
// release begins. The release starts from the level reached at note-off and
// falls 96 dB over the full release time.
template <typename Visit>
uint64_t ForEachAudibleReleaseRun(const Envelope& e, double g, int32_t peak, Visit visit) {
  const double* atten = Attenuation();
  uint64_t inaudible = e.release;
  ForEachIndexRun(0, e.release, e.fullRelease, [&](uint64_t from, uint64_t to, uint64_t index) {
    if (inaudible < from) return;
    double factor = g * e.releaseFrom * atten[index];
    if (peak * factor < 16) {
      inaudible = from;
      return;
    }
    visit(from, to, factor);
  });
  return inaudible;
}

// The release samples before a sample of magnitude `peak` (by default
// full scale) becomes inaudible.
inline uint64_t AudibleRelease(const Envelope& e, double g, int32_t peak = 32768) {
  return ForEachAudibleReleaseRun(e, g, peak, [](uint64_t, uint64_t, double) {});
}

}  // namespace vz
