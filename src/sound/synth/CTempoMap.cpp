#include "sound/synth/CTempoMap.h"

#include <algorithm>

namespace vz {

namespace {

constexpr uint64_t kRate = 22050;

uint64_t Gcd(uint64_t a, uint64_t b) {
  while (b != 0) {
    uint64_t r = a % b;
    a = b;
    b = r;
  }
  return a;
}

CTempoRate Reduced(uint64_t samples, uint64_t ticks) {
  if (ticks == 0) return {0, 0};
  uint64_t divisor = Gcd(samples, ticks);  // not 0: ticks is not
  return {samples / divisor, ticks / divisor};
}

}  // namespace

// tempo × 22050 / (division × 1 000 000): reduced, the ticks part stays
// below 2^31 (division < 2^16, and 50 divides both) and the samples part
// below 2^33, as TimeIn requires.
CTempoRate CTempoMap::MidiRate(uint32_t microsecondsPerQuarter, uint32_t division) {
  return Reduced(uint64_t(microsecondsPerQuarter) * kRate, uint64_t(division) * 1000000u);
}

// 60 s × 22050 per (bpm × time base) ticks.
CTempoRate CTempoMap::MeloRate(uint32_t beatsPerMinute, uint32_t timeBase) {
  return Reduced(60u * kRate, uint64_t(beatsPerMinute) * timeBase);
}

// The segment's start plus ⌊(tick − start) × samples / ticks⌋ in exact
// 64-bit steps: whole multiples of the rate's tick count first, then the
// remainder R < ticks < 2^31, which with the start's fraction f gives the
// carry (f / 2^32 + R / ticks ≥ 1) and the new fraction without overflow.
// Times past 2^64 samples (absurd tick counts) saturate.
uint64_t CTempoMap::TimeIn(const CTempo& segment, uint64_t tick, uint32_t* fraction) {
  const CTempoRate& rate = segment.m_rate;
  *fraction = segment.m_startFraction;
  if (rate.ticks == 0) return segment.m_startSample;
  uint64_t ticks = tick - segment.m_startTick;
  uint64_t whole = ticks / rate.ticks, rest = ticks % rate.ticks;
  if (rate.samples != 0 && whole > (UINT64_MAX >> 1) / rate.samples) return UINT64_MAX;
  uint64_t remainder = rest * rate.samples;  // < 2^64: rest < 2^31, samples < 2^33
  uint64_t samples = whole * rate.samples + remainder / rate.ticks;
  uint64_t part = ((remainder % rate.ticks) << 32) / rate.ticks;  // 2^-32 samples
  uint64_t sum = uint64_t(*fraction) + part;
  *fraction = uint32_t(sum);
  samples += sum >> 32;
  return samples > UINT64_MAX - segment.m_startSample ? UINT64_MAX : segment.m_startSample + samples;
}

bool CTempoMap::Covers(std::size_t segment, uint64_t tick) const {
  return segment < m_segments.size() && m_segments[segment].m_startTick <= tick &&
         (segment + 1 == m_segments.size() || m_segments[segment + 1].m_startTick > tick);
}

void CTempoMap::Reset(CTempoRate initial) {
  m_initial = initial;
  m_events.clear();
  m_segments.clear();
  m_cursor = 0;
}

void CTempoMap::AddEvent(uint64_t tick, CTempoRate rate) { m_events.push_back({tick, rate}); }

void CTempoMap::Build() {
  // Tracks of a format-1 file each hold their own tempo events, so ticks
  // arrive out of order; the stable sort keeps file order at equal ticks.
  std::stable_sort(m_events.begin(), m_events.end(),
                   [](const Event& a, const Event& b) { return a.tick < b.tick; });
  m_segments.clear();
  m_segments.reserve(m_events.size() + 1);
  m_segments.push_back(CTempo{0, 0, 0, m_initial});
  for (const Event& event : m_events) {
    CTempo& last = m_segments.back();
    if (event.tick == last.m_startTick) {
      last.m_rate = event.rate;  // a segment of no ticks: the later rate applies from here
      continue;
    }
    uint32_t fraction = 0;
    uint64_t start = TimeIn(last, event.tick, &fraction);
    m_segments.push_back(CTempo{event.tick, start, fraction, event.rate});
  }
  m_events.clear();
  m_events.shrink_to_fit();
  m_cursor = 0;
}

uint64_t CTempoMap::SampleAt(uint64_t tick) {
  uint32_t fraction = 0;
  if (m_segments.empty()) return TimeIn(CTempo{0, 0, 0, m_initial}, tick, &fraction);
  if (!Covers(m_cursor, tick)) {
    if (Covers(m_cursor + 1, tick)) {
      ++m_cursor;  // the common step of a track: into the next segment
    } else {
      auto after = std::upper_bound(m_segments.begin(), m_segments.end(), tick,
                                    [](uint64_t t, const CTempo& s) { return t < s.m_startTick; });
      m_cursor = std::size_t(after - m_segments.begin()) - 1;  // segment 0 starts at tick 0
    }
  }
  return TimeIn(m_segments[m_cursor], tick, &fraction);
}

}  // namespace vz
