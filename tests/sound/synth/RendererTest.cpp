// Mixing note blocks into output ranges: overlap, saturation, the channel
// filter, removal of finished notes, and whole melodies through Decompress.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>

#include "SynthFixtures.h"
#include "sound/synth/CMidiRenderer.h"
#include "sound/synth/CPatchManager.h"
#include "sound/synth/MelodyBuilder.h"
#include "sound/synth/MidiMemory.h"

namespace vz {

using namespace synthtest;

namespace {

// A note from `start` to `stop` whose block is already built: sample k is
// value + k.
std::unique_ptr<CNote> BuiltNote(uint32_t start, uint32_t stop, short value, unsigned char channel = 0) {
  auto note = std::make_unique<CNote>(60, 0, 0, start, 100, 100, channel, 0);
  note->SetStopTime(stop);
  uint32_t frames = stop > start ? stop - start : 1;
  note->SetBlock(MidiBuffer<short>(static_cast<short*>(MIDI_Malloc(int(frames * 2)))));
  for (uint32_t k = 0; k < frames; ++k) note->Block()[k] = short(value + (value ? int(k) : 0));
  return note;
}

size_t Count(const CMidiRenderer& r) {
  return r.Notes().size();
}

// Attaches a set of one instrument: a steady wave looped over [100, 300),
// held at full level and released over `releaseTimeCents`.
bool AttachLoopedTone(int32_t releaseTimeCents) {
  vzh::dls::Set set;
  set.waves.push_back(Wave16(std::vector<int16_t>(400, 20000)));
  vzh::dls::Instrument ins;
  vzh::dls::Region region;
  region.loops = {{100, 200}};
  ins.regions.push_back(region);
  ins.hasArticulation = true;
  ins.connections = {{0, 0, vzh::dls::kDestSustain, 0, 1000 * 65536},
                     {0, 0, vzh::dls::kDestRelease, 0, releaseTimeCents}};
  set.instruments.push_back(ins);
  return AttachSet(set);
}

TEST(Renderer, RangesSplitANoteAtTheirBoundary) {
  CMidiRenderer renderer(*CPatchManager::GetInstance());
  renderer.AddNote(BuiltNote(100, 200, 1000));
  std::vector<short> first(150, 0), second(150, 0);
  renderer.Render(first.data(), 0, 150, 255);
  renderer.Render(second.data(), 150, 300, 255);
  for (int i = 0; i < 150; ++i) EXPECT_EQ(first[size_t(i)], i < 100 ? 0 : 1000 + (i - 100)) << i;
  for (int i = 0; i < 150; ++i) EXPECT_EQ(second[size_t(i)], i < 50 ? 1050 + i : 0) << i;
  EXPECT_EQ(Count(renderer), 1u);  // the range started before the stop
  std::vector<short> third(10, 0);
  renderer.Render(third.data(), 300, 310, 255);
  EXPECT_EQ(Count(renderer), 0u);
}

TEST(Renderer, SumsSaturate) {
  struct Case {
    short a, b, expected;
  } cases[] = {{30000, 30000, 32767}, {-30000, -30000, -32768}, {30000, -30000, 0}, {100, 200, 300}};
  for (const Case& c : cases) {
    CMidiRenderer renderer(*CPatchManager::GetInstance());
    renderer.AddNote(BuiltNote(0, 4, 0));
    renderer.AddNote(BuiltNote(0, 4, 0));
    renderer.Notes().front().m_note->Block()[2] = c.a;
    std::next(renderer.Notes().begin())->m_note->Block()[2] = c.b;
    short out[4] = {};
    renderer.Render(out, 0, 4, 255);
    EXPECT_EQ(out[2], c.expected) << c.a << " + " << c.b;
  }
}

// Saturating sums depend on their order: notes mix newest first, as the list
// holds them, however their start times are ordered, also when a note is
// added between two ranges.
TEST(Renderer, NotesMixInListOrder) {
  CMidiRenderer renderer(*CPatchManager::GetInstance());
  renderer.AddNote(BuiltNote(0, 8, 0));
  renderer.AddNote(BuiltNote(2, 8, 0));
  std::next(renderer.Notes().begin())->m_note->Block()[4] = 30000;  // the oldest, from 0
  renderer.Notes().front().m_note->Block()[2] = -30000;         // at time 4
  short first[2] = {};
  renderer.Render(first, 0, 2, 255);
  renderer.AddNote(BuiltNote(0, 8, 0));
  renderer.Notes().front().m_note->Block()[4] = 30000;  // the newest, from 0
  short out[6] = {};
  renderer.Render(out, 2, 8, 255);
  EXPECT_EQ(out[2], 30000) << "newest first: 30000 - 30000 + 30000; by start time it would be 2767";
}

TEST(Renderer, FilterAndFinishedNotes) {
  CMidiRenderer renderer(*CPatchManager::GetInstance());
  renderer.AddNote(BuiltNote(0, 10, 100, 3));
  renderer.AddNote(BuiltNote(0, 10, 1, 5));
  renderer.AddNote(BuiltNote(20, 20, 0, 3));  // stopped at its start
  short out[10] = {};
  renderer.Render(out, 0, 10, 3);
  EXPECT_EQ(out[0], 100);  // channel 5 stays silent
  EXPECT_EQ(out[9], 109);
  renderer.Render(out, 30, 40, 3);
  ASSERT_EQ(Count(renderer), 1u) << "channel 5 is neither played nor dropped";
  EXPECT_EQ(renderer.Notes().front().m_channel, 5);

  CMidiRenderer edge(*CPatchManager::GetInstance());
  edge.AddNote(BuiltNote(0, 10, 7));
  short at[5] = {};
  EXPECT_TRUE(edge.Notes().front().m_note->IsIncluded(10, 15, 255)) << "a range starting at the stop";
  edge.Render(at, 10, 15, 255);
  EXPECT_EQ(at[0], 0);
  EXPECT_EQ(Count(edge), 1u);
}

// A melody through the decoder with a generated set: each note's block lands
// at its start, its release tail follows without a gap even inside the range
// that built it, and Decompress always advances by the frames asked for.
TEST(Renderer, MelodyThroughDecompress) {
  ASSERT_TRUE(AttachLoopedTone(-2 * 78643200));  // a quarter second

  Bytes melody = Concat({SmfHeader(480), Track({0, 0x90, 60, 127, 0x83, 0x60, 0x80, 60, 0,
                                                0, 0x90, 60, 127, 0x83, 0x60, 0x80, 60, 0})});
  Parsed parsed(melody);
  unsigned long extra = 0;
  MidiBuffer<short> block = CPatchManager::GetInstance()->GetPatch(0, 0, 60, 127, 100, 0, 11025, &extra);
  ASSERT_NE(block, nullptr);
  ASSERT_GT(extra, 0u);
  // 960 ticks, then the last note's release.
  EXPECT_GE(parsed.sound.m_totalFrames, 22050u + extra);
  EXPECT_LE(parsed.sound.m_totalFrames, 22050u + MelodyBuilder::kMaxReleaseTail);
  std::vector<short> out(4096);
  std::vector<short> all;
  for (int pass = 0; pass < 9; ++pass) {
    EXPECT_EQ(parsed.decoder.Decompress(out.data(), 4096), 4096);
    all.insert(all.end(), out.begin(), out.end());
  }
  EXPECT_EQ(parsed.decoder.Decompress(nullptr, 100), 100);
  // The first note alone until the second starts, mixed as one sum after.
  for (size_t t = 0; t < 11025; ++t) ASSERT_EQ(all[t], block[t]) << t;
  for (size_t t = 11025; t < 11025 + extra; ++t) {
    int sum = block[t] + block[t - 11025];
    ASSERT_EQ(all[t], short(std::min(32767, std::max(-32768, sum)))) << t;
  }
  // The second note's tail sounds past its stop alone.
  for (size_t t = 22050; t < 22050 + extra && t < all.size(); ++t)
    ASSERT_EQ(all[t], block[t - 11025]) << t;
}

TEST(Renderer, ShortNoteKeepsItsTailInTheRangeThatBuildsIt) {
  ASSERT_TRUE(AttachLoopedTone(-3 * 78643200));  // an eighth of a second
  // 100 ticks (2296 samples), all inside the first range of 8192 frames.
  Parsed parsed(Concat({SmfHeader(480), Track({0, 0x90, 60, 127, 100, 0x80, 60, 0})}));
  unsigned long extra = 0;
  MidiBuffer<short> block = CPatchManager::GetInstance()->GetPatch(0, 0, 60, 127, 100, 0, 2296, &extra);
  ASSERT_NE(block, nullptr);
  ASSERT_GT(extra, 100u);
  ASSERT_LT(2296 + extra, 8192u);
  std::vector<short> out(8192);
  parsed.decoder.Decompress(out.data(), 8192);
  for (size_t t = 0; t < 2296 + extra; ++t) ASSERT_EQ(out[t], block[t]) << t;
}

// Channel volume or expression 0 is silence; level 1 still sounds.
TEST(Renderer, MutedChannelIsSilent) {
  ASSERT_TRUE(AttachLoopedTone(-3 * 78643200));
  struct Case {
    const char* name;
    uint8_t controller, value;
    bool sounds;
  } cases[] = {
      {"volume 0", 7, 0, false},
      {"expression 0", 11, 0, false},
      {"volume 1", 7, 1, true},
      {"expression 64", 11, 64, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parsed parsed(Concat({SmfHeader(480), Track({0, 0xB0, c.controller, c.value, 0, 0x90, 60, 127,
                                                  0x83, 0x60, 0x80, 60, 0})}));
    std::vector<short> out(16384);
    parsed.decoder.Decompress(out.data(), int(out.size()));
    int peak = 0;
    for (short v : out) peak = std::max(peak, std::abs(int(v)));
    if (c.sounds)
      EXPECT_GT(peak, 0);
    else
      EXPECT_EQ(peak, 0);
  }
}

// Notes without note-off: the drum hit on an unlooped wave plays its wave
// to the end, the looped tone holds to the song's last event (tick 960) and
// is released there, and the song lasts until its release has sounded.
TEST(Renderer, NotesNeverStoppedSoundToTheEnd) {
  vzh::dls::Set set;
  set.waves = {Wave16(std::vector<int16_t>(400, 20000)), Wave16(std::vector<int16_t>(3000, 12000))};
  vzh::dls::Instrument held;
  vzh::dls::Region looped;
  looped.loops = {{100, 200}};
  held.regions = {looped};
  held.hasArticulation = true;
  held.connections = {{0, 0, vzh::dls::kDestSustain, 0, 1000 * 65536},
                      {0, 0, vzh::dls::kDestRelease, 0, -2 * 78643200}};
  vzh::dls::Instrument kit;
  kit.bank = 0x80000000u;
  vzh::dls::Region hit;
  hit.waveIndex = 1;
  hit.unityNote = 36;
  kit.regions = {hit};
  set.instruments = {held, kit};
  ASSERT_TRUE(AttachSet(set));

  Parsed parsed(Concat({SmfHeader(480, 2), Track({0, 0x99, 36, 127, 0, 0x90, 60, 127}),
                        Track({0x87, 0x40, 0xFF, 0x2F, 0})}));
  std::vector<NoteTimes> notes = parsed.notes();
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].stop, 3000u) << "the drum hit plays its wave out";
  EXPECT_EQ(notes[1].stop, 22050u) << "the tone holds to the last event";
  unsigned long extra = 0, drumExtra = 0;
  MidiBuffer<short> tone = CPatchManager::GetInstance()->GetPatch(0, 0, 60, 127, 100, 0, 22050, &extra);
  MidiBuffer<short> drum = CPatchManager::GetInstance()->GetPatch(0, 0, 36, 127, 100, 1, 3000, &drumExtra);
  ASSERT_NE(tone, nullptr);
  ASSERT_NE(drum, nullptr);
  ASSERT_GT(extra, 1000u);
  EXPECT_GE(parsed.sound.m_totalFrames, 22050u + extra);
  EXPECT_LE(parsed.sound.m_totalFrames, 22050u + MelodyBuilder::kMaxReleaseTail);

  std::vector<short> out(parsed.sound.m_totalFrames);
  for (size_t at = 0; at < out.size(); at += 4096)
    parsed.decoder.Decompress(out.data() + at, long(std::min<size_t>(4096, out.size() - at)));
  for (size_t t = 0; t < 22050 + extra; ++t) {
    int sum = tone[t] + (t < 3000 ? drum[t] : 0);
    ASSERT_EQ(out[t], short(std::min(32767, std::max(-32768, sum)))) << "sample " << t;
  }
  EXPECT_GT(std::abs(out[22049]), 1000) << "the tone sounds to the last event";
}

}  // namespace

}  // namespace vz
