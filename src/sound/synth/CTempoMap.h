#pragma once
// The tempo map of a melody: from any tick to its sample time at 22050 Hz.
// A rate is kept as an exact ratio of samples to ticks, and every time is
// computed in 64-bit integers from the start of its segment, so a long song
// does not drift by the rounding of a per-tick sample count. Segment starts
// keep 32 bits of a sample's fraction, so that many tempo changes do not
// add up a sample of rounding each.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vz {

// Samples per tick as `samples` / `ticks`, with ticks below 2^31; ticks 0
// puts every tick at the segment's start (a file without timing).
struct CTempoRate {
  uint64_t samples;
  uint64_t ticks;
};

// One segment: from its start tick on, until the next segment's start.
struct CTempo {
  uint64_t m_startTick;
  uint64_t m_startSample;    // whole samples
  uint32_t m_startFraction;  // and 2^-32 samples
  CTempoRate m_rate;         // reduced to lowest terms
};

class CTempoMap {
 public:
  // SMF: a quarter note of `microsecondsPerQuarter` and `division` ticks.
  static CTempoRate MidiRate(uint32_t microsecondsPerQuarter, uint32_t division);
  // MFi: `beatsPerMinute` quarter notes of `timeBase` ticks each.
  static CTempoRate MeloRate(uint32_t beatsPerMinute, uint32_t timeBase);

  // Forgets every event; ticks before the first event run at `initial`.
  void Reset(CTempoRate initial);
  // The rate before the first event.
  void SetInitialRate(CTempoRate initial) { m_initial = initial; }
  // Records a rate change at `tick`, in any order of ticks. At equal ticks
  // the change recorded last wins.
  void AddEvent(uint64_t tick, CTempoRate rate);
  // Orders the events and accumulates the segments' start samples. Call
  // once after the last AddEvent and before SampleAt.
  void Build();

  // The sample time of `tick`. Lookups whose ticks grow (the events of one
  // track) resume from the previous segment; others search the map.
  uint64_t SampleAt(uint64_t tick);

  const std::vector<CTempo>& Segments() const { return m_segments; }

 private:
  struct Event {
    uint64_t tick;
    CTempoRate rate;
  };
  // The time of `tick` in `segment`: whole samples, and the fraction.
  static uint64_t TimeIn(const CTempo& segment, uint64_t tick, uint32_t* fraction);
  // Whether `segment` holds `tick`.
  bool Covers(std::size_t segment, uint64_t tick) const;

  CTempoRate m_initial{0, 0};
  std::vector<Event> m_events;
  std::vector<CTempo> m_segments;
  std::size_t m_cursor = 0;
};

}  // namespace vz
