// Damaged and hostile melodies: the parse ends, reads stay inside the image
// (the sanitizer build checks that), and memory stays bounded.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <random>

#include "SynthFixtures.h"
#include "sound/synth/CPatchManager.h"
#include "sound/synth/MidiMemory.h"

namespace vz {

using namespace synthtest;

namespace {

// Parses and renders a little of `image` on another thread; fails instead
// of hanging when that does not end.
void ParseWithin(const Bytes& image, const char* what) {
  // The explicit async policy matters: a deferred task would not start by itself, and wait_for
  // would report it as not ready. The image is copied into the task, so the thread owns the bytes
  // it reads.
  auto done = std::async(std::launch::async, [image] {
    Parsed parsed(image);
    std::vector<short> out(4096);
    parsed.decoder.Decompress(out.data(), 4096);
    return parsed.decoder.EndSample();
  });
  if (done.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    ADD_FAILURE() << what << ": the parse does not end";
    // A future from std::async waits for its thread when destroyed, so leaving normally would hang
    // along with the parse. Ending the process here also skips the tests still to come.
    std::_Exit(1);
  }
  // Rethrows here whatever the parse or the rendering threw on the other thread. The end sample
  // itself is dropped, because any value is acceptable for a damaged image.
  done.get();
}

TEST(BadMelody, CraftedFilesEnd) {
  const Bytes header = SmfHeader(480);
  struct Case {
    const char* name;
    Bytes image;
  } cases[] = {
      {"23 bytes: track ends after a delta time", Concat({header, Chunk("MTrk", {0x00})})},
      {"track ends after a running-status data byte", Concat({header, Chunk("MTrk", {0, 0x90, 60, 1, 0, 60})})},
      {"system exclusive longer than the file",
       Concat({header, Chunk("MTrk", {0, 0xF0, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2})})},
      {"meta event longer than the file",
       Concat({header, Chunk("MTrk", {0, 0xFF, 0x01, 0xFF, 0xFF, 0xFF, 0x7F})})},
      {"endless variable-length quantity", Concat({header, Chunk("MTrk", Bytes(64, 0xFF))})},
      {"chunk length 0xFFFFFFFF", Concat({header, Bytes{'M', 'T', 'r', 'k', 0xFF, 0xFF, 0xFF, 0xFF, 0}})},
      {"MFi header length past the data", Bytes{'m', 'e', 'l', 'o', 0, 0, 0, 9, 0xFF, 0xFF, 1, 2, 3}},
      {"MFi header with a sub-chunk cut short",
       Bytes{'m', 'e', 'l', 'o', 0, 0, 0, 7, 0, 5, 0, 0, 1, 'n', 'o'}},
      {"MFi skip lengths past the data",
       MfiFile(MfiSub("exst", 0xFFFF), {{0, 0x3F, 0x10, 0, 0, 0xFF, 0xF0, 0xFF, 0xFF}})},
      {"MFi note cut short", MfiFile(MfiSub("note", 1), {{0, 0x05}})},
      {"empty image", {}},
      {"header only", header},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParseWithin(c.image, c.name);
  }
}

TEST(BadMelody, RandomBytesAndPrefixes) {
  std::mt19937 random(1234);
  // The track covers many event kinds: program change, note on, a running-status note end
  // (velocity 0 after 0x60 = 96 ticks, one quarter note), sustain pedal, tempo 0x07A120 = 500000
  // microseconds per quarter, and end of track. A whole MFi file follows it.
  Bytes valid = Concat({SmfHeader(96), Track({0, 0xC0, 5, 0, 0x90, 60, 100, 0x60, 60, 0, 0, 0xB0, 64,
                                              127, 0, 0xFF, 0x51, 3, 7, 0xA1, 0x20, 0, 0xFF, 0x2F, 0}),
                        MfiFile(MfiSub("note", 1), {{0, 0xFF, 0xC3, 120, 0, 0x05, 48, 0x81}})});
  for (size_t length = 0; length <= valid.size(); ++length)
    ParseWithin(Bytes(valid.begin(), valid.begin() + long(length)), "prefix");
  // The fixed seed draws the same sequence on each run, so a failing round can be repeated.
  for (int round = 0; round < 300; ++round) {
    Bytes image = valid;
    for (int flips = 0; flips < 4; ++flips) image[random() % image.size()] = uint8_t(random());
    ParseWithin(image, "mutated file");
    Bytes noise(size_t(random() % 200), 0);
    for (uint8_t& b : noise) b = uint8_t(random());
    const char* tags[] = {"MThd", "MTrk", "melo", "trac"};
    // A known tag in front gets the noise past a plain signature check. Each of the four tags has
    // 75 of the 300 rounds, and the noise may be empty, leaving the tag alone.
    Bytes tagged(tags[round % 4], tags[round % 4] + 4);
    ParseWithin(Concat({tagged, noise}), "random bytes");
  }
}

void AttachLoopedWave() {
  vzh::dls::Set set;
  // Every sample is 3000, so a sounding note gives nonzero output wherever it is read.
  set.waves.push_back(Wave16(std::vector<int16_t>(200, 3000)));
  vzh::dls::Instrument ins;
  ins.regions.push_back(vzh::dls::Region());
  ins.regions[0].loops = {{50, 100}};
  set.instruments.push_back(ins);
  ASSERT_TRUE(AttachSet(set));
}

size_t BuiltNotes(const CMidiDecomp& decoder) {
  size_t built = 0;
  for (const CNoteHolder& c : decoder.Renderer().Notes()) built += c.m_note->Sounding();
  return built;
}

// Ten thousand one-second notes at once while the melody memory is nearly
// spent: rendering stays within the budget and the refused notes are silent.
TEST(BadMelody, TenThousandNotesStayInTheBudget) {
  AttachLoopedWave();
  Bytes events;
  // Channel and key repeat together every 128 notes, so about 78 notes overlap on each pair. They
  // must stay separate notes for the count of 10000 below to hold.
  for (int i = 0; i < 10000; ++i)
    events.insert(events.end(), {0, uint8_t(0x90 | (i % 16)), uint8_t(i % 128), 100});
  // As a variable-length quantity this is 7 * 128 + 104 = 1000. It is the delta time of the first
  // note-off; in the loop below, each group's last byte is the delta time of the next one.
  events.insert(events.end(), {0x87, 0x68});  // 1000 ticks of 22 samples
  for (int i = 0; i < 10000; ++i)
    events.insert(events.end(), {uint8_t(0x80 | (i % 16)), uint8_t(i % 128), 0, 0});
  Parsed parsed(Concat({SmfHeader(480), Track(events)}));
  ASSERT_EQ(parsed.notes().size(), 10000u);
  // Taken after the parse, so the note list is already paid for. About 4 MiB remain, some 419
  // bytes for each of the 10000 notes.
  void* reserve = MIDI_Malloc(int(kMidiMemoryBudget - MIDI_BytesInUse() - (size_t(4) << 20)));
  ASSERT_NE(reserve, nullptr);
  std::vector<short> out(4096);
  size_t peak = 0;
  // Three passes ask for 12288 samples, short of the roughly 22000 where the note-offs begin, so
  // all the notes are still held.
  for (int pass = 0; pass < 3; ++pass) {
    EXPECT_EQ(parsed.decoder.Decompress(out.data(), 4096), 4096);
    peak = std::max(peak, MIDI_BytesInUse());
  }
  MIDI_Free(reserve);
  EXPECT_LE(peak, kMidiMemoryBudget);
  size_t built = BuiltNotes(parsed.decoder);
  EXPECT_GT(built, 0u);
  EXPECT_LT(built, 10000u) << "the budget must refuse most of these notes";
}

// A note stopped after hours, or never stopped in a song that lasts hours,
// plays at most ten minutes.
TEST(BadMelody, LongNotesAreCapped) {
  AttachLoopedWave();
  // 0x0FFFFFFF is the largest four-byte quantity: 268435455 ticks, about 388 hours at 96 ticks per
  // quarter and the default tempo. Key 59 gets no note-off at all.
  Bytes events = Concat({{0, 0x90, 60, 100, 0, 0x90, 59, 100}, VarLen(0x0FFFFFFF), {0x80, 60, 0}});
  Parsed parsed(Concat({SmfHeader(96), Track(events)}));
  std::vector<short> out(4096);
  parsed.decoder.Decompress(out.data(), 4096);
  std::vector<NoteTimes> notes = parsed.notes();
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].stop - notes[0].start, kMaxNoteFrames);  // no envelope: no tail
  EXPECT_EQ(notes[1].stop - notes[1].start, kMaxNoteFrames);
  EXPECT_EQ(BuiltNotes(parsed.decoder), 2u);
  EXPECT_NE(out[0], 0) << "the capped notes sound";
}

}  // namespace

}  // namespace vz
