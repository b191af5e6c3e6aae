// The rendered PCM of every corpus melody and of a few generated ones, with
// a small generated instrument set that has a sound for every program and
// the drum kit, held to checksums recorded from the synthesizer itself: any
// change to resampling, shaping, mixing or note timing shows as a changed
// sample. A changed checksum is a behaviour change; when one is intended,
// the failure message gives the new table line.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "FuzzSet.h"
#include "SynthFixtures.h"
#include "harness/MelodyFixtures.h"

namespace vz {

using namespace synthtest;

namespace {

struct Expected {
  const char* name;  // a corpus file under midi/, or a generated melody
  uint32_t frames;
  uint64_t fnv1a;    // FNV-1a (64-bit) of the samples as little-endian bytes
};

// Renders the whole melody in ranges of `block` frames, as the output thread
// does, and digests it.
struct Digest {
  uint32_t frames = 0;
  uint64_t fnv1a = 14695981039346656037ull;
};

Digest Render(const Bytes& song, long block) {
  Parsed parsed(song);
  Digest digest;
  digest.frames = parsed.sound.m_totalFrames;
  std::vector<short> pcm(static_cast<size_t>(block));
  for (uint32_t done = 0; done < digest.frames; done += uint32_t(block)) {
    long frames = long(std::min<uint32_t>(uint32_t(block), digest.frames - done));
    parsed.decoder.Decompress(pcm.data(), frames);
    for (long i = 0; i < frames; ++i) {
      uint16_t sample = uint16_t(pcm[size_t(i)]);
      for (uint8_t byte : {uint8_t(sample & 0xFF), uint8_t(sample >> 8)}) {
        digest.fnv1a ^= byte;
        digest.fnv1a *= 1099511628211ull;
      }
    }
  }
  return digest;
}

Bytes Ev(uint32_t delta, std::initializer_list<uint8_t> bytes) { return Concat({VarLen(delta), Bytes(bytes)}); }

// Every program kind of the set (loop or not, envelope or not, each wave)
// over the whole key range, at lengths from a tick to half a minute: the
// resampler meets ratios far from 1 both ways and positions in the millions.
Bytes KeySweep() {
  Bytes track;
  for (uint8_t program = 0; program < 12; ++program) {
    track = Concat({track, Ev(0, {0xC0, program})});
    for (unsigned key = 0; key < 128; key += 9) {
      uint32_t ticks = 1 + (key * 37 + program * 11) % 700;
      track = Concat({track, Ev(0, {0x90, uint8_t(key), uint8_t(40 + key % 80)}),
                      Ev(ticks, {0x80, uint8_t(key), 0})});
    }
  }
  for (uint8_t program : {0, 1, 2, 3}) {
    track = Concat({track, Ev(0, {0xC1, program}), Ev(0, {0x91, uint8_t(30 + program * 20), 100}),
                    Ev(480 * 60, {0x81, uint8_t(30 + program * 20), 0})});
  }
  return Concat({SmfHeader(480), Track(Concat({track, Ev(0, {0xFF, 0x2F, 0})}))});
}

// Overlapping notes on several channels, drums without note-off, a pedal,
// a muted channel and notes left open at the end.
Bytes Ensemble() {
  Bytes track = Concat({Ev(0, {0xB0, 64, 127}), Ev(0, {0xB2, 7, 0}), Ev(0, {0xC1, 5}), Ev(0, {0xC3, 6})});
  for (unsigned i = 0; i < 64; ++i) {
    uint8_t key = uint8_t(36 + (i * 5) % 48);
    track = Concat({track, Ev(i % 3 == 0 ? 60 : 0, {0x90, key, 90}), Ev(0, {0x91, uint8_t(key + 7), 70}),
                    Ev(0, {0x92, key, 100}), Ev(0, {0x99, uint8_t(35 + i % 12), 110}),
                    Ev(0, {0x93, uint8_t(key + 12), uint8_t(20 + i)}), Ev(90, {0x80, key, 0}),
                    Ev(0, {0x81, uint8_t(key + 7), 0})});
    if (i % 16 == 15) track = Concat({track, Ev(0, {0xB0, 64, 0}), Ev(0, {0xB0, 64, 127})});
  }
  return Concat({SmfHeader(240), Track(Concat({track, Ev(0, {0xFF, 0x2F, 0})}))});
}

class RenderChecksum : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(AttachSet(fuzzset::FuzzSet())); }

  static void Check(const Expected& e, const Bytes& song, long block) {
    Digest d = Render(song, block);
    char line[160];
    std::snprintf(line, sizeof line, "{\"%s\", %u, 0x%016llxull},", e.name, unsigned(d.frames),
                  static_cast<unsigned long long>(d.fnv1a));
    EXPECT_EQ(d.frames, e.frames) << line;
    EXPECT_EQ(d.fnv1a, e.fnv1a) << line;
  }
};

TEST_F(RenderChecksum, CorpusMelodies) {
  const Expected table[] = {
      {"abc-tempo-drums.mid", 425363, 0x4e6e586f095f7c3eull},
      {"blupi-music000.mid", 36870081, 0x743e1c9ccada8085ull},
      {"openmsx-busy_schedule.mid", 2902803, 0xbee16bd0d4422842ull},
      {"openmsx-chuggachugga.mid", 1850277, 0xaf0d6dc20c3f6fd3ull},
      {"openmsx-harp_harmony.mid", 2930950, 0xec80b85631d41ac5ull},
      {"openmsx-keep_on_rolling.mid", 4325191, 0x86d5defe5a39c588ull},
      {"openmsx-midnight_snow_run.mid", 3069034, 0x2ed7fd56453312a6ull},
      {"openmsx-ttsong_iii_imuh3.mid", 1433135, 0xf53606e3f2c00d1bull},
      {"test-2-tracks-type-2.mid", 101219, 0x5f29fb7911b22638ull},
      {"test-all-gm-percussion.mid", 3026362, 0x6b3e9c7869591962ull},
      {"test-all-gm-sounds.mid", 7761600, 0x1819042a873b77e4ull},
      {"test-illegal-message-all.mid", 148534, 0x46615019666e83dbull},
      {"test-karaoke-kar.mid", 233730, 0x1828867a1a8b4a4aull},
      {"test-rpn-pitch-bend-range.mid", 652469, 0x935038978fcba120ull},
      {"test-running-status-sysex.mid", 46094, 0x63291622b9c85afdull},
      {"test-sysex-master-coarse-tuning.mid", 90194, 0xad4db0890f43e8f2ull},
      {"test-vlq-4-byte.mid", 90194, 0x061802d6ec64e57bull},
  };
  const std::string dir = std::string(VZ_SHARED_CORPUS_DIR) + "/midi/";
  for (const Expected& e : table) {
    SCOPED_TRACE(e.name);
    std::ifstream in(dir + e.name, std::ios::binary);
    if (!in) GTEST_SKIP() << "corpus not present: " << dir;
    Check(e, Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), 4096);
  }
}

// Generated melodies, each rendered in ranges of two sizes: where a range
// ends decides when a note's release tail begins to play.
TEST_F(RenderChecksum, GeneratedMelodies) {
  struct Case {
    Expected expected;
    Bytes song;
    long block;
  } cases[] = {
      {{"demo SMF", 111910, 0x23bdd3fa715b8804ull}, vzh::DemoSmfMelody(), 4096},
      {{"demo SMF in 441-frame ranges", 111910, 0x23bdd3fa715b8804ull}, vzh::DemoSmfMelody(), 441},
      {{"demo MFi", 54914, 0x3bcd4533665bac70ull}, vzh::DemoMfiMelody(), 4096},
      {{"key sweep", 4192945, 0xa7aa1d8766afd55dull}, KeySweep(), 4096},
      {{"key sweep in 1000-frame ranges", 4192945, 0xa7aa1d8766afd55dull}, KeySweep(), 1000},
      {{"ensemble", 326897, 0x54d7145429f7b038ull}, Ensemble(), 4096},
      {{"ensemble in 333-frame ranges", 326897, 0x54d7145429f7b038ull}, Ensemble(), 333},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected.name);
    Check(c.expected, c.song, c.block);
  }
}

}  // namespace

}  // namespace vz
