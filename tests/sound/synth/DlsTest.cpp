// The DLS instrument set: bank and program fallback, region choice, wave
// table, articulation, walking damaged images, and a level-2 file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "SynthFixtures.h"
#include "android/log.h"
#include "sound/synth/CPatchBank.h"
#include "sound/synth/CPatchManager.h"
#include "sound/synth/MidiMemory.h"

namespace vz {

using namespace synthtest;

namespace {

vzh::dls::Region Region(uint16_t keyLow, uint16_t keyHigh, uint16_t velLow, uint16_t velHigh, uint32_t wave,
                   std::vector<vzh::dls::Loop> loops = {}) {
  vzh::dls::Region r;
  r.keyLow = keyLow, r.keyHigh = keyHigh, r.velocityLow = velLow, r.velocityHigh = velHigh;
  r.waveIndex = wave;
  r.loops = loops;
  r.unityNote = 64;
  r.fineTune = -7;
  return r;
}

vzh::dls::Instrument Instrument(uint32_t bank, uint32_t program, std::vector<vzh::dls::Region> regions) {
  vzh::dls::Instrument ins;
  ins.bank = bank;
  ins.program = program;
  ins.regions = regions;
  return ins;
}

// Waves 0..5; the wave index of the chosen region tells which instrument and
// region played.
vzh::dls::Set FixtureSet() {
  vzh::dls::Set set;
  for (int i = 0; i < 6; ++i) set.waves.push_back(Wave16(std::vector<int16_t>(500, int16_t(i))));
  set.waves.push_back(Wave8(std::vector<uint8_t>(1000, 128)));
  set.waves.push_back(Wave16(std::vector<int16_t>(500, 0), 44100));
  vzh::dls::Instrument articulated = Instrument(0, 7, {Region(0, 127, 0, 127, 0)});
  articulated.hasArticulation = true;
  articulated.connections = {{0, 0, vzh::dls::kDestAttack, 0, 11},
                             {vzh::dls::kSourceVelocity, 0, vzh::dls::kDestAttack, 0, 12},
                             {0, 0, vzh::dls::kDestDecay, 0, 13},
                             {vzh::dls::kSourceKey, 0, vzh::dls::kDestDecay, 0, 14},
                             {0, 0, vzh::dls::kDestSustain, 0, 15},
                             {vzh::dls::kSourceVelocity, 0, vzh::dls::kDestRelease, 0, 16},
                             {0, 0, 0x0300, 0, 17}};  // another destination: ignored
  vzh::dls::Instrument emptyArt = Instrument(0, 8, {Region(0, 127, 0, 127, 0)});
  emptyArt.hasArticulation = true;
  set.instruments = {
      Instrument(0, 5, {Region(0, 127, 0, 127, 0)}),
      Instrument(0, 6, {Region(0, 63, 0, 127, 1), Region(40, 80, 0, 127, 2),
                        Region(90, 100, 0, 63, 3), Region(101, 110, 0, 127, 99)}),
      Instrument(0x0102, 5, {Region(0, 127, 0, 127, 4, {{10, 20}, {30, 40}})}),  // MSB 1, LSB 2
      Instrument(0x80000000u, 0, {Region(0, 127, 0, 127, 5)}),
      articulated,
      emptyArt,
  };
  return set;
}

class Dls : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(AttachSet(FixtureSet())); }
  CPatchManager* pm = CPatchManager::GetInstance();
  // The wave index the note would play, or -1 when it is silent.
  long WaveOf(unsigned short bankKey, unsigned char program, unsigned char key, unsigned char velocity,
              unsigned char drum, CSampleInfo* out = nullptr) {
    const unsigned char* ins = pm->FindInstrument(bankKey, program, drum);
    CSampleInfo info{};
    if (ins == nullptr || !pm->FindRegion(ins, key, velocity, &info)) return -1;
    pm->FindArticulation(ins, &info);
    if (out) *out = info;
    return long(info.m_waveIndex);
  }
};

TEST_F(Dls, BankProgramAndRegionChoice) {
  struct Case {
    const char* name;
    unsigned short bankKey;
    unsigned char program, key, velocity, drum;
    long wave;
  } cases[] = {
      {"bank 0 program 5", 0, 5, 60, 100, 0, 0},
      {"bank key 130 = MSB 1 × 128 + LSB 2", 130, 5, 60, 100, 0, 4},
      {"program missing in bank key 2: bank 0's plays", 2, 5, 60, 100, 0, 0},
      {"program missing everywhere", 0, 9, 60, 100, 0, -1},
      {"drum program 25, drum bank has only 0", 0, 25, 36, 100, 1, 5},
      {"overlapping regions: the later one", 0, 6, 50, 100, 0, 2},
      {"key only in the first region", 0, 6, 20, 100, 0, 1},
      {"velocity above the region's range", 0, 6, 95, 100, 0, -1},
      {"velocity inside the range", 0, 6, 95, 63, 0, 3},
      {"key in no region", 0, 6, 120, 100, 0, -1},
      {"program 128 or more", 0, 200, 60, 100, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WaveOf(c.bankKey, c.program, c.key, c.velocity, c.drum), c.wave);
  }
}

TEST_F(Dls, SampleLoopAndArticulation) {
  CSampleInfo info{};
  ASSERT_EQ(WaveOf(130, 5, 60, 100, 0, &info), 4);
  EXPECT_EQ(info.m_unityNote, 64);
  EXPECT_EQ(info.m_fineTune, -7);
  EXPECT_EQ(info.m_loopStart, 30u);  // the second loop record wins
  EXPECT_EQ(info.m_loopLength, 40u);
  EXPECT_EQ(info.m_hasArticulation, 0);

  ASSERT_EQ(WaveOf(0, 7, 60, 100, 0, &info), 0);
  EXPECT_EQ(info.m_hasArticulation, 1);
  EXPECT_EQ(info.m_attackTime, 11);
  EXPECT_EQ(info.m_velocityToAttack, 12);
  EXPECT_EQ(info.m_decayTime, 13);
  EXPECT_EQ(info.m_keyToDecay, 14);
  EXPECT_EQ(info.m_sustainLevel, 15);
  EXPECT_EQ(info.m_releaseTime, 16);  // source 2 still sets the release time

  ASSERT_EQ(WaveOf(0, 8, 60, 100, 0, &info), 0);
  EXPECT_EQ(info.m_hasArticulation, 1);
  EXPECT_EQ(info.m_releaseTime, 0);
}

TEST_F(Dls, WaveTable) {
  ASSERT_EQ(pm->WaveCount(), 8u);
  EXPECT_EQ(pm->Wave(0)->m_frames, 500u);  // 1000 bytes of 16-bit data
  EXPECT_EQ(pm->Wave(6)->m_frames, 1000u);  // 1000 bytes of 8-bit data
  EXPECT_EQ(pm->Wave(6)->m_bitsPerSample, 8);
  EXPECT_EQ(pm->Wave(7)->m_sampleRate, 44100u);
  EXPECT_EQ(pm->Wave(8), nullptr);
  unsigned long extra = 1;
  EXPECT_EQ(pm->GetPatch(0, 6, 105, 100, 127, 0, 100, &extra), nullptr)  // wave index 99
      << "a region's wave past the table is silent";
  EXPECT_EQ(extra, 0u);
}

TEST_F(Dls, NoSetMeansSilence) {
  setenv("VZ_DLS", "/nonexistent-dir-for-test/instruments.dls", 1);
  std::vector<std::string> lines;
  vz::androidlog::SetCapture([&](int, const std::string& tag, const std::string& text) {
    lines.push_back(tag + ": " + text);
  });
  EXPECT_EQ(pm->OpenPatchsetFile(), 0);
  vz::androidlog::SetCapture(nullptr);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("/nonexistent-dir-for-test/instruments.dls"), std::string::npos) << lines[0];
  unsigned long extra = 0;
  EXPECT_EQ(pm->GetPatch(0, 5, 60, 100, 127, 0, 100, &extra), nullptr);
  EXPECT_EQ(pm->FindInstrument(0, 5, 0), nullptr);
}

// A DLS level-2 file of the corpus: its wave is indexed, but its instrument
// keeps its regions in "rgn2" lists, which a level-1 set does not have, so
// the instrument is found and every note of it is silent.
TEST_F(Dls, LevelTwoCorpusFileIsSilent) {
  std::string path = std::string(VZ_SHARED_CORPUS_DIR) + "/dls/sonivox-leadsol.dls";
  if (access(path.c_str(), R_OK) != 0) GTEST_SKIP() << "corpus not present: " << path;
  setenv("VZ_DLS", path.c_str(), 1);
  std::vector<std::string> lines;
  vz::androidlog::SetCapture([&](int, const std::string&, const std::string& text) { lines.push_back(text); });
  ASSERT_EQ(pm->OpenPatchsetFile(), 1);
  vz::androidlog::SetCapture(nullptr);
  ASSERT_EQ(lines.size(), 1u) << "one line says the set cannot be mapped";
  EXPECT_NE(lines[0].find(path + " is a DLS level-2 set"), std::string::npos) << lines[0];
  ASSERT_EQ(pm->WaveCount(), 1u);
  EXPECT_EQ(pm->Wave(0)->m_frames, 563200u / 2);
  EXPECT_EQ(pm->Wave(0)->m_sampleRate, 44100u);
  const unsigned short bankKey = 0x79 * 128;  // DLS bank 0x7900: MSB 121, LSB 0
  const unsigned char* instrument = pm->FindInstrument(bankKey, 0, 0);
  ASSERT_NE(instrument, nullptr);
  EXPECT_EQ(pm->FindInstrument(0, 0, 0), nullptr) << "the set has no bank 0";
  CSampleInfo info{};
  EXPECT_EQ(pm->FindRegion(instrument, 60, 100, &info), 0);
  unsigned long extra = 1;
  EXPECT_EQ(pm->GetPatch(bankKey, 0, 60, 100, 127, 0, 1000, &extra), nullptr);
  EXPECT_EQ(extra, 0u);
}

// Replaces the first four-byte identifier `from` in the image by `to`.
bool Rename(Bytes* image, const char* from, const char* to) {
  for (size_t i = 0; i + 4 <= image->size(); ++i)
    if (std::memcmp(image->data() + i, from, 4) == 0) {
      std::memcpy(image->data() + i, to, 4);
      return true;
    }
  return false;
}

// A set the synthesizer cannot map says so in one log line when attached,
// as a missing one does; a set it can map says nothing.
TEST_F(Dls, UnmappableSetSaysSoOnce) {
  vzh::dls::Set one;
  one.waves = {Wave16({1, 2, 3, 4})};
  one.instruments = {Instrument(0, 0, {Region(0, 127, 0, 127, 0)})};
  Bytes levelOne = vzh::dls::Write(one);
  Bytes levelTwo = levelOne;
  ASSERT_TRUE(Rename(&levelTwo, "rgn ", "rgn2"));
  Bytes noWave = levelOne;
  ASSERT_TRUE(Rename(&noWave, "wave", "wavX"));
  struct Case {
    const char* name;
    Bytes image;
    const char* says;  // null: no line
  } cases[] = {
      {"level 1", levelOne, nullptr},
      {"level-2 regions", levelTwo, "DLS level-2 set"},
      {"no wave", noWave, "no instrument with a region and a wave"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines;
    vz::androidlog::SetCapture([&](int, const std::string&, const std::string& text) { lines.push_back(text); });
    EXPECT_TRUE(AttachImage(c.image));
    vz::androidlog::SetCapture(nullptr);
    if (c.says == nullptr) {
      EXPECT_TRUE(lines.empty()) << lines[0];
      continue;
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(c.says), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("notes are silent"), std::string::npos) << lines[0];
  }
}

TEST_F(Dls, MissingChunksSilenceTheNote) {
  vzh::dls::Set set;
  set.waves.push_back(Wave16(std::vector<int16_t>(100, 1000)));
  set.instruments = {Instrument(0, 0, {Region(0, 127, 0, 127, 0)})};
  for (const char* chunk : {"wsmp", "wlnk", "rgnh", "insh", "lrgn", "fmt ", "data", "lins", "wvpl"}) {
    SCOPED_TRACE(chunk);
    Bytes image = vzh::dls::Write(set);
    ASSERT_TRUE(Rename(&image, chunk, "zzzz"));
    ASSERT_TRUE(AttachImage(image));
    unsigned long extra = 0;
    EXPECT_EQ(pm->GetPatch(0, 0, 60, 100, 127, 0, 100, &extra), nullptr);
  }
}

// Walks step over the pad byte that follows a chunk of odd length: an odd
// chunk ahead of "fmt " in a wave list leaves the wave readable.
TEST_F(Dls, OddChunkIsFollowedByItsPadByte) {
  vzh::dls::Set set;
  set.waves.push_back(Wave16(std::vector<int16_t>(100, 1000), 44100));
  set.instruments = {Instrument(0, 0, {Region(0, 127, 0, 127, 0)})};
  Bytes image = vzh::dls::Write(set);
  const Bytes odd = {'I', 'N', 'A', 'M', 3, 0, 0, 0, 'a', 'b', 'c', 0};
  auto at = [&](const char* id) {
    return size_t(std::search(image.begin(), image.end(), id, id + 4) - image.begin());
  };
  size_t pool = at("wvpl"), wave = at("wave");
  ASSERT_LT(pool, wave);
  // The RIFF, "wvpl" and "wave" lengths grow by the inserted chunk.
  for (size_t length : {size_t(4), pool - 4, wave - 4}) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | image[length + size_t(i)];
    value += uint32_t(odd.size());
    for (int i = 0; i < 4; ++i) image[length + size_t(i)] = uint8_t(value >> (8 * i));
  }
  image.insert(image.begin() + long(wave + 4), odd.begin(), odd.end());
  ASSERT_TRUE(AttachImage(image));
  ASSERT_EQ(pm->WaveCount(), 1u);
  EXPECT_EQ(pm->Wave(0)->m_sampleRate, 44100u);
  EXPECT_EQ(pm->Wave(0)->m_frames, 100u);
}

// Every prefix of a set and every chunk length made huge: notes render or are
// silent, and no read leaves the image (the sanitizer build checks that).
TEST_F(Dls, DamagedImagesStayInside) {
  vzh::dls::Set set = FixtureSet();
  set.waves.resize(2);
  Bytes image = vzh::dls::Write(set);
  auto playAll = [&] {
    for (unsigned char program : {5, 6, 7}) {
      unsigned long extra = 0;
      pm->GetPatch(0, program, 60, 100, 127, 0, 64, &extra);
    }
  };
  for (size_t length = 0; length <= image.size(); length += 7) {
    ASSERT_TRUE(AttachImage(Bytes(image.begin(), image.begin() + long(length))) || length == 0);
    playAll();
  }
  for (size_t at = 4; at + 4 <= image.size(); at += 2) {
    Bytes damaged = image;
    std::memset(damaged.data() + at, 0xFF, 4);
    ASSERT_TRUE(AttachImage(damaged));
    playAll();
  }
}

}  // namespace

}  // namespace vz
