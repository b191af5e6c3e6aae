// Timing and channel state of parsed melodies: standard MIDI files and MFi.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>

#include "SynthFixtures.h"
#include "sound/synth/MelodyBuilder.h"
#include "sound/synth/NoteTables.h"

namespace vz {

using namespace synthtest;

namespace synthtest {
// gtest finds this printer through argument-dependent lookup, so it has to stand in the namespace
// of NoteTimes. It prints channel, key, start and stop; a difference in velocity, volume, program,
// bank or drum does not show in the message.
void PrintTo(const NoteTimes& n, std::ostream* os) {
  *os << "{ch " << n.channel << " key " << n.key << " " << n.start << ".." << n.stop << "}";
}
}  // namespace synthtest

namespace {

// The channel is ORed into the low four bits of the status byte, so it must be 0 to 15; a larger
// one would alter the event type. The delta counts ticks from the previous event of the same
// track, and a velocity of 0 makes the event a stop.
Bytes On(uint32_t delta, uint8_t ch, uint8_t key, uint8_t vel) {
  return Concat({VarLen(delta), {uint8_t(0x90 | ch), key, vel}});
}
Bytes Off(uint32_t delta, uint8_t ch, uint8_t key) {
  return Concat({VarLen(delta), {uint8_t(0x80 | ch), key, 0x40}});
}
Bytes Cc(uint32_t delta, uint8_t ch, uint8_t controller, uint8_t value) {
  return Concat({VarLen(delta), {uint8_t(0xB0 | ch), controller, value}});
}
// The header's track count comes from the list, so it matches the chunks that follow. No
// end-of-track event is added: unless a case spells one out, a track ends at its last event, and
// the expected end samples rely on that.
Bytes Smf(uint16_t division, std::initializer_list<Bytes> tracks) {
  Bytes file = SmfHeader(division, uint16_t(tracks.size()));
  for (const Bytes& t : tracks) file = Concat({file, Track(t)});
  return file;
}

// One melody and what parsing it must yield. The notes are listed in parse order, the whole first
// track before the second, so their start times need not ascend across tracks.
struct TimingCase {
  const char* name;
  Bytes file;
  std::vector<NoteTimes> notes;  // channel, key, start, stop
  uint32_t endSample;
};

// Builds an expected note with its last five fields zero. The parsed notes carry real velocities
// and volumes, so matching against these works only while equality of NoteTimes leaves those
// fields out; the state tests check them one by one.
NoteTimes N(unsigned ch, unsigned key, uint32_t start, uint32_t stop) {
  return NoteTimes{ch, key, start, stop, 0, 0, 0, 0, 0};
}

// A tick lasts tempo × 22050 / (division × 10^6) samples, exactly: at
// division 480 and 120 bpm 22.96875, so tick 100 is sample 2296, tick 480 is
// 11025 and tick 960 is 22050. The song ends at its last track's end.
TEST(SmfTiming, TempoMapAndNoteEvents) {
  // Expected samples are the exact time cut down to a whole sample once, at the end. With segments
  // of 0.5, 1 and 0.25 s the note starts at 11025 + 22050 + 5512.5 = 38587.5, so 38587, and stops
  // at 44100; cutting each segment separately would give 44099. In the pedal case the note-off at
  // tick 100 is held until the release at tick 300, which is 6890.625, so 6890.
  const TimingCase cases[] = {
      {"no tempo event: 120 bpm", Smf(480, {Concat({On(480, 0, 60, 100), Off(480, 0, 60)})}),
       {N(0, 60, 11025, 22050)}, 22050},
      {"tempo change at tick 480: 11025 + 5512.5",
       Smf(480, {Concat({Tempo(0, 500000), On(480, 0, 60, 100), Tempo(0, 250000), Off(480, 0, 60)})}),
       {N(0, 60, 11025, 16537)}, 16537},
      {"two tempo events at one tick: the later applies",
       Smf(480, {Concat({Tempo(0, 500000), Tempo(0, 250000), On(480, 0, 60, 1), Off(480, 0, 60)})}),
       {N(0, 60, 5512, 11025)}, 11025},
      {"tempo event in a later track applies to the first",
       Smf(480, {Concat({On(480, 0, 60, 100), Off(480, 0, 60)}), Tempo(480, 250000)}),
       {N(0, 60, 11025, 16537)}, 16537},
      {"later track's tempo lies before the first track's: 480 ticks each at 0.5, 1 and 0.25 s",
       Smf(480, {Concat({Tempo(0, 500000), Tempo(960, 250000), On(480, 0, 60, 9), Off(480, 0, 60)}),
                 Tempo(480, 1000000)}),
       {N(0, 60, 38587, 44100)}, 44100},
      {"first tempo event after tick 0: 120 bpm until then",
       Smf(480, {Concat({On(0, 0, 60, 100), Off(480, 0, 60), Tempo(0, 250000), On(0, 0, 61, 100),
                         Off(480, 0, 61)})}),
       {N(0, 60, 0, 11025), N(0, 61, 11025, 16537)}, 16537},
      {"division 96 at 100 bpm", Smf(96, {Concat({Tempo(0, 600000), On(96, 0, 60, 1), Off(904, 0, 60)})}),
       {N(0, 60, 13230, 137812)}, 137812},
      {"division 192 at 140 bpm",
       Smf(192, {Concat({Tempo(0, 428571), On(192, 0, 60, 1), Off(9808, 0, 60)})}),
       {N(0, 60, 9449, 492187)}, 492187},
      {"division 960 at 200 bpm: 6.890625 samples per tick",
       Smf(960, {Concat({Tempo(0, 300000), On(7, 0, 60, 1), Off(953, 0, 60)})}),
       {N(0, 60, 48, 6615)}, 6615},
      {"division 15360: under a sample per tick, yet every tick has its time",
       Smf(15360, {Concat({On(100, 0, 60, 1), Off(15260, 0, 60), On(84640, 0, 61, 1), Off(0, 0, 61)})}),
       {N(0, 60, 71, 11025), N(0, 61, 71777, 71777)}, 71777},
      {"division 0: every event at sample 0",
       Smf(0, {Concat({On(480, 0, 60, 100), Off(480, 0, 60)})}), {N(0, 60, 0, 0)}, 0},
      {"SMPTE 25 fps × 40 ticks: 1000 ticks per second, tempo ignored",
       Concat({SmfHeaderBytes(0xE7, 40),
               Track(Concat({Tempo(0, 250000), On(1000, 0, 60, 100), Off(1000, 0, 60)}))}),
       {N(0, 60, 22050, 44100)}, 44100},
      {"SMPTE 30 fps × 80 ticks",
       Concat({SmfHeaderBytes(0xE2, 80), Track(Concat({On(2400, 0, 60, 100), Off(1, 0, 60)}))}),
       {N(0, 60, 22050, 22059)}, 22059},
      {"running status note-on velocity 0 stops the note",
       Smf(480, {Concat({On(0, 2, 60, 100), VarLen(480), {60, 0}})}), {N(2, 60, 0, 11025)}, 11025},
      {"running status carries into the next track",
       Smf(480, {On(0, 0, 60, 100), Concat({VarLen(480), {60, 0}})}), {N(0, 60, 0, 11025)}, 11025},
      {"note-off closes the newest open note of its key",
       Smf(480, {Concat({On(0, 0, 60, 1), On(100, 0, 60, 1), Off(100, 0, 60), Off(100, 0, 60)})}),
       {N(0, 60, 0, 6890), N(0, 60, 2296, 4593)}, 6890},
      {"note-off of another channel or key has no effect",
       Smf(480, {Concat({On(0, 0, 60, 1), Off(100, 1, 60), Off(100, 0, 61), Off(100, 0, 60)})}),
       {N(0, 60, 0, 6890)}, 6890},
      {"sustain pedal holds the note until it is released",
       Smf(480, {Concat({Cc(0, 0, 64, 127), On(0, 0, 60, 1), Off(100, 0, 60), Cc(200, 0, 64, 0)})}),
       {N(0, 60, 0, 6890)}, 6890},
      {"sustain pedal never released: the note sounds to the song's end",
       Smf(480, {Concat({Cc(0, 0, 64, 64), On(0, 0, 60, 1), Off(100, 0, 60), Cc(380, 0, 1, 0)})}),
       {N(0, 60, 0, 11025)}, 11025},
      {"note never stopped sounds to the last event of any track",
       Smf(480, {On(0, 9, 36, 100), Concat({On(0, 0, 60, 1), Off(960, 0, 60)})}),
       {N(9, 36, 0, 22050), N(0, 60, 0, 22050)}, 22050},
      {"the end of a track after its last note ends the song",
       Smf(480, {Concat({On(0, 0, 60, 1), Off(480, 0, 60), {0x83, 0x60, 0xFF, 0x2F, 0x00}})}),
       {N(0, 60, 0, 11025)}, 22050},
      {"pedal of another channel does not hold",
       Smf(480, {Concat({Cc(0, 1, 64, 127), On(0, 0, 60, 1), Off(100, 0, 60)})}),
       {N(0, 60, 0, 2296)}, 2296},
      {"unknown chunk ends the parse",
       Concat({SmfHeader(480), Chunk("Junk", {1, 2}), Track(On(0, 0, 60, 1))}), {}, 0},
      {"track running past the data is not read",
       Concat({SmfHeader(480), Bytes{'M', 'T', 'r', 'k', 0, 0, 1, 0}, On(0, 0, 60, 1)}), {}, 0},
  };
  for (const TimingCase& c : cases) {
    SCOPED_TRACE(c.name);
    Parsed parsed(c.file);
    EXPECT_EQ(parsed.notes(), c.notes);
    EXPECT_EQ(parsed.decoder.EndSample(), c.endSample);
    // Setup also writes the length into the sound it was given, and it must agree with the
    // decoder's own end.
    EXPECT_EQ(parsed.sound.m_totalFrames, c.endSample);
  }
}

// What the one note of a melody took from its channel when it started.
struct NoteState {
  // The drum field is 0 or 1. Volume is the channel's volume scaled by its expression, not the raw
  // controller value.
  unsigned key, velocity, volume, program, bank, drum;
};

// The size assertion keeps notes[0] from being read when nothing was parsed. A failed ASSERT
// leaves only this function, so the calling loop still goes on to its next case.
void ExpectOneNote(const Parsed& parsed, const NoteState& expected) {
  std::vector<NoteTimes> notes = parsed.notes();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].key, expected.key);
  EXPECT_EQ(notes[0].velocity, expected.velocity);
  EXPECT_EQ(notes[0].volume, expected.volume);
  EXPECT_EQ(notes[0].program, expected.program);
  EXPECT_EQ(notes[0].bank, expected.bank);
  EXPECT_EQ(notes[0].drum, expected.drum);
}

// The events are the body of a single track; each test wraps them in the file format it covers.
struct StateCase {
  const char* name;
  Bytes events;
  NoteState state;
};

// Volume is volume × expression / 127: 127 × 64 / 127 = 64, and the defaults give 100 × 127 / 127
// = 100. The bank joins two seven-bit halves, 1 × 128 + 2 = 130. Data bytes are masked with 0x7F,
// so key 0xC5 becomes 0x45.
TEST(SmfChannelState, ControllersProgramsAndDataBytes) {
  const StateCase cases[] = {
      {"defaults: volume 100 × expression 127", On(0, 0, 60, 90), {60, 90, 100, 0, 0, 0}},
      {"volume 127, expression 64", Concat({Cc(0, 0, 7, 127), Cc(0, 0, 11, 64), On(0, 0, 60, 90)}),
       {60, 90, 64, 0, 0, 0}},
      {"controller 121 resets volume and expression",
       Concat({Cc(0, 0, 7, 20), Cc(0, 0, 11, 20), Cc(0, 0, 121, 0), On(0, 0, 60, 90)}),
       {60, 90, 100, 0, 0, 0}},
      {"bank select MSB 1, LSB 2 and program 5",
       Concat({Cc(0, 3, 0, 1), Cc(0, 3, 32, 2), {0, 0xC3, 5}, On(0, 3, 60, 90)}),
       {60, 90, 100, 5, 130, 0}},
      {"channel 9 plays drums", On(0, 9, 36, 90), {36, 90, 100, 0, 0, 1}},
      {"data bytes lose a stray top bit",
       Concat({{0, 0xC0, 0xFF}, Cc(0, 0, 7, 0xFF), Cc(0, 0, 11, 0xFF), On(0, 0, 0xC5, 0xFF)}),
       {0x45, 0x7F, 127, 127, 0, 0}},
  };
  for (const StateCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectOneNote(Parsed(Smf(480, {c.events})), c.state);
  }
}

// Ten minutes at 130 bpm with the tempo nudged on every beat (1300 tempo
// segments whose sample counts are all fractional): the last note lands
// within a sample of the exact time, however many segments precede it.
TEST(SmfTiming, LongSongDoesNotDrift) {
  // One beat at 461538 lasts 10176.91 samples. Dropping the fraction at each tempo event would
  // lose about 0.92 of a sample per beat, some 1200 samples by the last note, far outside the
  // tolerance of 1.
  Bytes events;
  double exactSeconds = 0;
  const uint32_t beats = 1300;
  for (uint32_t beat = 0; beat < beats; ++beat) {
    uint32_t tempo = beat % 2 == 0 ? 461538 : 461539;
    // The first tempo event sits at tick 0 and the others follow 480 ticks apart, so 1300 events
    // span 1299 beats before the note.
    Bytes event = Tempo(beat == 0 ? 0 : 480, tempo);
    events.insert(events.end(), event.begin(), event.end());
    // The last tempo event falls on the tick where the note starts, so its beat is left out of the
    // start time. That beat, 0.461539 s, is the note's own length and is added for the stop below.
    if (beat + 1 < beats) exactSeconds += tempo / 1e6;
  }
  events = Concat({events, On(0, 0, 60, 100), Off(480, 0, 60)});
  Parsed parsed(Smf(480, {events}));
  std::vector<NoteTimes> notes = parsed.notes();
  ASSERT_EQ(notes.size(), 1u);
  // Guards the test itself: the song must really be about ten minutes long, or small drift would
  // go unnoticed.
  EXPECT_GT(exactSeconds, 599.0);
  EXPECT_NEAR(double(notes[0].start), exactSeconds * 22050, 1.0);
  EXPECT_NEAR(double(notes[0].stop), (exactSeconds + 0.461539) * 22050, 1.0);
}

// A map of 100 000 tempo events spread over four tracks, out of order
// between tracks: every note lands at the time the whole map gives it.
TEST(SmfTiming, LargeTempoMapAcrossTracks) {
  const uint32_t perTrack = 25000;
  std::vector<Bytes> tracks;
  for (uint32_t track = 0; track < 4; ++track) {
    Bytes events;
    for (uint32_t i = 0; i < perTrack; ++i) {
      // Track t holds the tempo events at ticks ≡ t (mod 4), 10 ticks apart.
      uint32_t tick = (i * 4 + track) * 10;
      // The first delta is the absolute tick, 0, 10, 20 or 30 by track; after that each track
      // steps by 40. Merged, the tracks give a tempo event every 10 ticks, with even tracks at
      // 400000 and odd ones at 600000. A parser that reads track by track meets these ticks out of
      // order and has to sort them.
      Bytes tempo = Tempo(i == 0 ? tick : 40, track % 2 == 0 ? 400000 : 600000);
      events.insert(events.end(), tempo.begin(), tempo.end());
    }
    tracks.push_back(events);
  }
  // Two notes in a fifth track: before the map's middle and at its end.
  tracks.push_back(Concat({On(500000, 0, 60, 1), Off(500000, 0, 60)}));
  // The count of 5 must equal the four tempo tracks plus the note track. Chunks are appended in
  // place, as Concat would copy the whole growing file for every track.
  Bytes file = SmfHeader(480, 5);
  for (const Bytes& t : tracks) {
    Bytes chunk = Track(t);
    file.insert(file.end(), chunk.begin(), chunk.end());
  }
  Parsed parsed(file);
  // Tempo alternates 400000 / 600000 every 10 ticks: 20 ticks take
  // 10 × (400000 + 600000) × 22050 / (480 × 10^6) = 459.375 samples.
  auto exact = [](uint64_t tick) {
    // Units are ticks × microseconds per quarter: whole 20-tick periods first, then up to 10 ticks
    // at 400000 and the rest at 600000. Tick 500000 is 25000 periods, 2.5 × 10^11 units, which
    // gives sample 11484375. The sum needs 64 bits, and dividing once at the end keeps it exact
    // until the final cut.
    uint64_t units = (tick / 20) * 10 * 1000000 + std::min<uint64_t>(tick % 20, 10) * 400000 +
                     (tick % 20 > 10 ? (tick % 20 - 10) * 600000 : 0);
    return uint32_t(units * 22050 / 480000000);
  };
  std::vector<NoteTimes> notes = parsed.notes();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].start, exact(500000));
  // Past the last event (tick 999 990) its tempo, 600000, holds.
  EXPECT_EQ(notes[0].stop, exact(1000000));
  // All 4 × 25000 events lie on different ticks and the first is at tick 0, so each makes one
  // segment and no default segment precedes them.
  EXPECT_EQ(parsed.decoder.TempoMap().Segments().size(), 100000u);
}

// Decoding some output first moves the decoder off its initial state. The second Setup must then
// rebuild from the same image: had it kept the earlier notes, there would be two, and the times
// must again count from sample 0.
TEST(SmfTiming, SetupAgainStartsOver) {
  Parsed parsed(Smf(480, {Concat({Cc(0, 0, 7, 50), On(480, 0, 60, 100), Off(480, 0, 60)})}));
  parsed.decoder.SetChannelFilter(3);
  short pcm[64];
  parsed.decoder.Decompress(pcm, 64);
  ASSERT_EQ(parsed.decoder.Setup(&parsed.sound, false), 1);
  std::vector<NoteTimes> notes = parsed.notes();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0], N(0, 60, 11025, 22050));
  // The volume comes from the controller event being parsed again; the note comparison above does
  // not cover it.
  EXPECT_EQ(notes[0].volume, 50u);
  EXPECT_EQ(parsed.decoder.ChannelFilter(), 3);  // the caller's filter survives
}

// MFi at the default 125 bpm and 48 ticks per quarter: 220.5 samples per tick.
TEST(MfiTiming, NotesTempoAndTracks) {
  // With this sub-chunk a note has a fourth byte b after its length. The upper six bits times 2
  // are the velocity and the low two bits shift the octave: 0xFF gives 63 × 2 = 126 and key 50 -
  // 12 = 38, while 0x81 gives 64 and 62.
  const Bytes type1 = MfiSub("note", 1);
  // A note reads as delta, part and key, length. Its length does not advance the track: the next
  // delta counts from the note's start, so a note of 48 followed by delta 48 ends exactly where
  // the next event lies. In the tempo events the low four bits of 0xC0 to 0xCF are the time base
  // index.
  const TimingCase cases[] = {
      {"b = 0xFF: down an octave, velocity 126", MfiFile(type1, {{0, 0x05, 48, 0xFF}}),
       {N(0, 38, 0, 10584)}, 10584},
      {"b = 0x81: up an octave, velocity 64", MfiFile(type1, {{0, 0x05, 48, 0x81}}),
       {N(0, 62, 0, 10584)}, 10584},
      {"b = 0x02: down two octaves", MfiFile(type1, {{0, 0x05, 48, 0x02}}), {N(0, 26, 0, 10584)},
       10584},
      {"three-byte notes, part 1 is channel 1", MfiFile({}, {{0, 0x45, 48}}),
       {N(1, 50, 0, 10584)}, 10584},
      {"tempo 10 is taken as 20, time base index 13 is 480",
       MfiFile({}, {{0, 0xFF, 0xCD, 10, 10, 0x05, 48}}), {N(0, 50, 1378, 7993)}, 7993},
      {"time base index 7 keeps the time base", MfiFile({}, {{0, 0xFF, 0xC7, 125, 10, 0x05, 48}}),
       {N(0, 50, 2205, 12789)}, 12789},
      {"performance event adds v × 256 ticks", MfiFile({}, {{0, 0xFF, 0xDC, 2, 0, 0x05, 10}}),
       {N(0, 50, 112896, 115101)}, 115101},
      {"fourth track is channels 12 to 15, a fifth has none",
       MfiFile({}, {{}, {}, {}, {0, 0x85, 1}, {0, 0x05, 1}}), {N(14, 50, 0, 220)}, 220},
      {"class C information with a 16-bit length is skipped",
       MfiFile({}, {{0, 0xBF, 0xF0, 0, 3, 1, 2, 3, 4, 0x05, 4}}), {N(0, 50, 882, 1764)}, 1764},
      {"unknown header sub-chunk is skipped by its length",
       MfiFile(MfiSub("vers", 7), {{0, 0x05, 1}}), {N(0, 50, 0, 220)}, 220},
      // From tick 48 on, 250 bpm (or 96 ticks per quarter) is 110.25 samples
      // per tick; the ticks before keep 220.5.
      {"tempo change mid-track times later notes from the change",
       MfiFile({}, {{0, 0x05, 48, 48, 0xFF, 0xC3, 250, 0, 0x06, 48}}),
       {N(0, 50, 0, 10584), N(0, 51, 10584, 15876)}, 15876},
      {"time-base change mid-track",
       MfiFile({}, {{0, 0x05, 48, 48, 0xFF, 0xC4, 125, 0, 0x06, 48}}),
       {N(0, 50, 0, 10584), N(0, 51, 10584, 15876)}, 15876},
      {"a change in one track times the other tracks too, in order",
       MfiFile({}, {{0, 0x05, 48, 48, 0xFF, 0xC3, 250, 0, 0x06, 48}, {24, 0x07, 24, 72, 0x08, 24}}),
       {N(0, 50, 0, 10584), N(0, 51, 10584, 15876), N(4, 52, 5292, 10584), N(4, 53, 15876, 18522)},
       18522},
  };
  for (const TimingCase& c : cases) {
    SCOPED_TRACE(c.name);
    Parsed parsed(c.file);
    EXPECT_EQ(parsed.notes(), c.notes);
    EXPECT_EQ(parsed.decoder.EndSample(), c.endSample);
  }
}

// Program 5 in bank type 3 becomes 5 + 64 = 69, volume 0x20 becomes 64, and 200 masked to seven
// bits is 72. Three-byte notes carry no velocity and play at 127.
TEST(MfiChannelState, SoundSourceEvents) {
  // MFi melodies select no bank: every note plays from bank 0.
  const StateCase cases[] = {
      {"bank type 3 adds 64 to the program, volume x × 2",
       {0, 0xFF, 0xE1, 3, 0, 0xFF, 0xE0, 5, 0, 0xFF, 0xE2, 0x20, 0, 0x05, 1},
       {50, 127, 64, 69, 0, 0}},
      {"volume of all channels keeps seven bits", {0, 0xFF, 0xB0, 200, 0, 0x05, 1},
       {50, 127, 72, 0, 0, 0}},
      {"sound source of channel 16 or more is ignored", {0, 0xFF, 0xE0, 0xC5, 0, 0x05, 1},
       {50, 127, 100, 0, 0, 0}},
  };
  for (const StateCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectOneNote(Parsed(MfiFile({}, {c.events})), c.state);
  }
}

// The drum channel is a static shared by all builders, so a move made by an MFi melody also
// applies to the MIDI file parsed next: its channel 0 then plays drums.
TEST(MfiChannelState, DrumChannelMoveStaysForLaterMelodies) {
  Parsed mfi(MfiFile({}, {{0, 0xFF, 0xBA, 0x01, 0, 0x05, 1}}));
  ASSERT_EQ(mfi.notes().size(), 1u);
  // The note byte 0x05 gives 35 + 5 = 40 here, where on a melodic channel it gives 50.
  EXPECT_EQ(mfi.notes()[0].key, 40u);  // drum keys start at 35
  EXPECT_EQ(mfi.notes()[0].drum, 1u);
  EXPECT_EQ(MelodyBuilder::drumChannel.load(), 0);
  Parsed smf(Smf(480, {On(0, 0, 36, 90)}));
  EXPECT_EQ(smf.notes()[0].drum, 1u);
  // Puts the shared value back, since tests run later in this process expect drums on channel 9.
  MelodyBuilder::drumChannel = 9;
}

TEST(SequencerTables, FrequencyAndVolume) {
  // The tables are filled at run time, so this must come before any read.
  NoteTables::EnsureBuilt();
  // Frequencies are in thousandths of a hertz, rounded to nearest: key 60 is 261.6256 Hz, stored
  // as 261626. Twelve keys up doubles the value.
  EXPECT_EQ(NoteTables::freqMap[69], 440000u);
  EXPECT_EQ(NoteTables::freqMap[81], 880000u);
  EXPECT_EQ(NoteTables::freqMap[57], 220000u);
  EXPECT_EQ(NoteTables::freqMap[60], 261626u);
  EXPECT_EQ(NoteTables::freqMap[0], 8176u);
  EXPECT_EQ(NoteTables::freqMap[127], 12543854u);
  EXPECT_DOUBLE_EQ(NoteTables::volTable[127], 1.0);
  // Level 0 is a special case: the curve 2^(6 × (level / 127 - 1)) checked below would give 1/64
  // there, not 0.
  EXPECT_EQ(NoteTables::volTable[0], 0.0) << "level 0 is silence";
  EXPECT_DOUBLE_EQ(NoteTables::volTable[1], std::pow(2.0, 6.0 * (1 / 127.0 - 1)));
  EXPECT_NEAR(NoteTables::volTable[64], 0.1271, 1e-4);
}

}  // namespace

}  // namespace vz
