// Every standard MIDI file of the shared corpus: the note times the sequencer
// produces match an independent computation from mido's events and tempos.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "SynthFixtures.h"
#include "harness/ProcessRun.h"

namespace vz {

using namespace synthtest;

namespace {

const std::string kMidiDir = std::string(VZ_SHARED_CORPUS_DIR) + "/midi";

std::vector<std::string> CorpusFiles() {
  std::vector<std::string> names;
  if (DIR* dir = opendir(kMidiDir.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      // The length test keeps the subtraction from wrapping on short names and leaves out a file
      // called just ".mid". The match is case-sensitive.
      if (name.size() > 4 && name.substr(name.size() - 4) == ".mid") names.push_back(name);
    }
    closedir(dir);
  }
  // readdir gives no fixed order; sorting keeps the order of the tests the same from run to run.
  std::sort(names.begin(), names.end());
  if (names.empty()) names.push_back("none");  // the test then skips
  return names;
}

class CorpusMidi : public ::testing::TestWithParam<std::string> {};

// One note line of the reference script. When closed is false, stop is not compared.
struct ReferenceNote {
  unsigned channel, key;
  double start, stop;  // seconds
  bool closed;
};

// About 22 samples at 22050 Hz, while rounding a time to a whole sample costs at most 0.045 ms.
constexpr double kToleranceSeconds = 0.001;

double Seconds(uint32_t sample) { return sample / 22050.0; }

// Our note times against mido's, to the millisecond over the whole song (a
// per-tick rounding would drift by seconds); the song lasts to its last
// note event and its last track's end.
TEST_P(CorpusMidi, NoteTimesMatchMido) {
  std::string path = kMidiDir + "/" + GetParam();
  std::ifstream in(path, std::ios::binary);
  if (!in) GTEST_SKIP() << "corpus not present: " << path;
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  Bytes image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Parsed parsed(image);

  std::string reference = vzh::RunHostProgram({"/usr/bin/python3", VZ_TEST_SOURCE_DIR "/sound/synth/midi_times.py", path}, false).output;
  ASSERT_FALSE(reference.empty()) << "the reference script gave nothing";
  std::istringstream lines(reference);
  std::vector<ReferenceNote> expected;
  double lastEvent = 0, trackEnd = 0;
  // Each line opens with a word: "unreadable" stands alone, "end" is followed by two times, and
  // any other word is taken to open a note of five numbers.
  for (std::string word; lines >> word;) {
    if (word == "unreadable") GTEST_SKIP() << "mido rejects this file; CorpusMidiDamaged checks it";
    if (word == "end") {
      lines >> lastEvent >> trackEnd;
      continue;
    }
    ReferenceNote n{};
    int closed = 0;
    lines >> n.channel >> n.key >> n.start >> n.stop >> closed;
    n.closed = closed != 0;
    expected.push_back(n);
  }
  std::vector<NoteTimes> actual = parsed.notes();
  // Notes are paired by position, so both sides must list them in the same order, and unequal
  // counts must stop here before expected is indexed past its end.
  ASSERT_EQ(actual.size(), expected.size());
  double largest = 0;
  for (size_t i = 0; i < actual.size(); ++i) {
    const NoteTimes& a = actual[i];
    const ReferenceNote& e = expected[i];
    ASSERT_EQ(a.channel, e.channel) << "note " << i;
    ASSERT_EQ(a.key, e.key) << "note " << i;
    // Updated ahead of the assertion and from note-ons only; note-offs are held to the tolerance
    // but not recorded.
    largest = std::max(largest, std::fabs(Seconds(a.start) - e.start));
    ASSERT_NEAR(Seconds(a.start), e.start, kToleranceSeconds) << "note-on " << i;
    if (e.closed) {
      ASSERT_NEAR(Seconds(a.stop), e.stop, kToleranceSeconds) << "note-off " << i;
    }
  }
  // Rounded to whole microseconds: 0.0000227 s is recorded as 23.
  RecordProperty("largest_note_on_difference_us", int(largest * 1e6 + 0.5));
  // Only a lower bound: the song may last longer than the reference, but may end at most a
  // millisecond before it.
  EXPECT_GE(Seconds(parsed.decoder.EndSample()), std::max(lastEvent, trackEnd) - kToleranceSeconds);
  EXPECT_EQ(parsed.sound.m_totalFrames, parsed.decoder.EndSample());
}

// The damaged files mido rejects, timed by hand: 96 ticks per quarter at 120
// bpm is 22050 / 192 = 114.84375 samples per tick, and each scale note lasts
// 96 ticks.
std::vector<NoteTimes> Scale(const std::vector<unsigned>& keys, uint32_t firstTick) {
  std::vector<NoteTimes> notes;
  // Each time is computed from tick 0 and cut to a whole sample once, so the fractions never add
  // up: tick 96 gives 11025, and tick 508 gives 58340 from 58340.625. The 64-bit tick keeps the
  // product from overflowing before the division.
  auto sample = [](uint64_t tick) { return uint32_t(tick * 22050 / 192); };
  uint32_t tick = firstTick;
  for (unsigned key : keys) {
    // A note stops on the tick where the next one starts, so its stop sample equals the next start
    // sample.
    notes.push_back(NoteTimes{0, key, sample(tick), sample(tick + 96), 0, 0, 0, 0, 0});
    tick += 96;
  }
  return notes;
}

TEST(CorpusMidiDamaged, PlayAsFarAsTheyAreValid) {
  struct Case {
    const char* file;
    const char* why;
    std::vector<NoteTimes> notes;
  } cases[] = {
      {"test-empty-file.mid", "no chunk at all", {}},
      {"test-corrupt-file-missing-byte.mid", "the only track runs past the data and is not read",
       {}},
      {"test-non-midi-track.mid", "an unknown chunk before the track ends the parse", {}},
      {"test-running-status-sysex.mid",
       "the system exclusive event becomes the running status and swallows the rest of the track",
       Scale({60, 62, 64, 65}, 0)},
      {"test-illegal-message-all.mid",
       "system common bytes take no data; their data bytes are read as four 127-tick delta times",
       Scale({60, 62, 64, 65, 67, 69, 71, 72}, 4 * 127)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.why);
    std::ifstream in(kMidiDir + "/" + c.file, std::ios::binary);
    // A skip leaves the whole test, so the first file that cannot be opened also ends the cases
    // after it.
    if (!in) GTEST_SKIP() << "corpus not present: " << kMidiDir;
    Bytes image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Parsed parsed(image);
    // Exact, with no tolerance: the expected samples are truncated in Scale, and the sequencer has
    // to arrive at the same integers.
    EXPECT_EQ(parsed.notes(), c.notes);
    // The empty case is split off because back() needs an element. Four notes from tick 0 stop at
    // tick 384, so the song must reach sample 44100.
    EXPECT_GE(parsed.decoder.EndSample(), c.notes.empty() ? 0 : c.notes.back().stop);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, CorpusMidi, ::testing::ValuesIn(CorpusFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           // GoogleTest takes only letters, digits and underscores in a parameter
                           // name, so "test-a.mid" becomes "test_a_mid". The names must still
                           // differ after this, as duplicates are refused.
                           for (char& c : name)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace

}  // namespace vz
