// Every standard MIDI file of the shared corpus: the note times the sequencer
// produces match an independent computation from mido's events and tempos.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "SynthFixtures.h"

using namespace synthtest;

namespace {

const std::string kMidiDir = std::string(VZ_SHARED_CORPUS_DIR) + "/midi";

// Only names longer than the suffix itself count, and the match is case-sensitive. Sorting removes
// the dependence on readdir's unspecified order.
std::vector<std::string> CorpusFiles() {
  std::vector<std::string> names;
  if (DIR* dir = opendir(kMidiDir.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name.size() > 4 && name.substr(name.size() - 4) == ".mid") names.push_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  if (names.empty()) names.push_back("none");  // the test then skips
  return names;
}

// Empty output means that the command could not be started or printed nothing; the caller fails
// the test on it.
std::string ReadCommand(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

class CorpusMidi : public ::testing::TestWithParam<std::string> {};

TEST_P(CorpusMidi, NoteTimesMatchMido) {
  std::string path = kMidiDir + "/" + GetParam();
  std::ifstream in(path, std::ios::binary);
  if (!in) GTEST_SKIP() << "corpus not present: " << path;
  // The extra parentheses keep this from being parsed as a function declaration.
  Bytes image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Parsed parsed(image);

  // The single quotes keep a path with spaces as one shell argument.
  std::string reference = ReadCommand("/usr/bin/python3 " VZ_TEST_SOURCE_DIR "/synth/midi_times.py '" + path + "'");
  ASSERT_FALSE(reference.empty()) << "the reference script gave nothing";
  std::istringstream lines(reference);
  std::vector<NoteTimes> expected;
  uint32_t expectedEnd = 0;
  // Records are told apart by their first word: "end" is followed by one number, and any word
  // other than "unreadable" starts a note of four numbers.
  for (std::string word; lines >> word;) {
    if (word == "unreadable") GTEST_SKIP() << "mido rejects this file: parsed without fault, nothing to compare";
    if (word == "end") {
      lines >> expectedEnd;
      continue;
    }
    NoteTimes n{};
    lines >> n.channel >> n.key >> n.start >> n.stop;
    expected.push_back(n);
  }
  std::vector<NoteTimes> actual = parsed.notes();
  // Equal sizes must be established first, since the loop indexes both lists by position; notes in
  // a different order therefore fail too.
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i)
    ASSERT_TRUE(actual[i] == expected[i])
        << "note " << i << ": ch " << actual[i].channel << " key " << actual[i].key << " "
        << actual[i].start << ".." << actual[i].stop << ", expected " << expected[i].start << ".."
        << expected[i].stop;
  EXPECT_EQ(parsed.decoder.EndSample(), expectedEnd);
}

INSTANTIATE_TEST_SUITE_P(Files, CorpusMidi, ::testing::ValuesIn(CorpusFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           // GoogleTest accepts only letters, digits and underscores here, so
                           // "a-b.mid" becomes "a_b_mid". Names must also stay unique: "a-b.mid"
                           // beside "a_b.mid" would collide. The cast matters because isalnum is
                           // undefined for negative char values.
                           std::string name = info.param;
                           for (char& c : name)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
