// The SoundFont converter on Debian's General MIDI SoundFont: a complete
// DLS level-1 set whose notes play at their pitch.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <map>
#include <set>

#include "Convert.h"
#include "SynthFixtures.h"
#include "sound/synth/CPatchManager.h"
#include "sound/synth/MidiMemory.h"

namespace vz {

using namespace synthtest;

namespace {

// The set reduced to the instruments `keep` names, waves renumbered.
vzh::dls::Set Subset(const vzh::dls::Set& set, const std::set<std::pair<uint32_t, uint32_t>>& keep) {
  // Waves are numbered in the order the kept regions first use them, so regions that name waves
  // 40, 7, 40 come out as 0, 1, 0 and the shared wave is stored once. Each waveIndex must lie
  // inside set.waves; the test asserts that before calling.
  vzh::dls::Set out;
  std::map<uint32_t, uint32_t> renumbered;
  for (const vzh::dls::Instrument& ins : set.instruments) {
    if (!keep.count({ins.bank, ins.program})) continue;
    vzh::dls::Instrument copy = ins;
    for (vzh::dls::Region& r : copy.regions) {
      auto found = renumbered.find(r.waveIndex);
      if (found == renumbered.end()) {
        // The size is read before the push, so it is the index the wave is about to get.
        found = renumbered.emplace(r.waveIndex, uint32_t(out.waves.size())).first;
        out.waves.push_back(set.waves[r.waveIndex]);
      }
      r.waveIndex = found->second;
    }
    out.instruments.push_back(copy);
  }
  return out;
}

// The period, in samples, that best repeats the signal within ±20 % of
// `expected`, as a frequency.
double Pitch(const short* pcm, size_t from, size_t to, double expected) {
  // For 440 Hz the period is 50.1 samples, so lags 41 to 60 are tried; lag 50 wins for a true A
  // and gives 441 Hz.
  int lag0 = int(22050 / expected / 1.2), lag1 = int(22050 / expected * 1.2);
  double best = -1;
  int bestLag = lag0;
  for (int lag = lag0; lag <= lag1; ++lag) {
    double sum = 0, energy = 0;
    for (size_t i = from; i + size_t(lag) < to; ++i) {
      sum += double(pcm[i]) * pcm[i + size_t(lag)];
      energy += double(pcm[i]) * pcm[i];
    }
    // Longer lags sum fewer products, and dividing by the energy of the same span keeps the scores
    // comparable. Silence scores 0 at every lag, so the shortest lag stays and the result is about
    // 20 % too high, which fails the caller's check.
    double score = energy > 0 ? sum / energy : 0;
    if (score > best) best = score, bestLag = lag;
  }
  return 22050.0 / bestLag;
}

TEST(Converter, GeneralMidiSoundFont) {
  if (access(VZ_SF2_SOURCE, R_OK) != 0) GTEST_SKIP() << "no SoundFont at " << VZ_SF2_SOURCE;
  vzh::sf2::File file;
  std::string error;
  ASSERT_TRUE(vzh::sf2::Read(VZ_SF2_SOURCE, &file, &error)) << error;
  vzh::dls::Set set = vzh::sf2::Convert(file);

  std::set<uint32_t> melodic, drums;
  for (const vzh::dls::Instrument& ins : set.instruments) {
    (ins.bank == 0 ? melodic : drums).insert(ins.program);
    if (ins.bank != 0) {
      EXPECT_EQ(ins.bank, 0x80000000u);
    }
    EXPECT_TRUE(ins.hasArticulation);
    EXPECT_EQ(ins.connections.size(), 4u);
    for (const vzh::dls::Region& r : ins.regions) {
      // This must stop the test, as the index is used on the next line and again in Subset.
      ASSERT_LT(r.waveIndex, set.waves.size());
      uint32_t frames = uint32_t(set.waves[r.waveIndex].data.size() / 2);
      EXPECT_LE(r.keyLow, r.keyHigh);
      EXPECT_LE(r.keyHigh, 127);
      EXPECT_LE(r.unityNote, 127);
      EXPECT_LE(std::abs(r.fineTune), 50);
      ASSERT_LE(r.loops.size(), 1u);
      if (!r.loops.empty()) {
        EXPECT_GT(r.loops[0].length, 0u);
        EXPECT_LE(r.loops[0].start + r.loops[0].length, frames);
      }
    }
  }
  EXPECT_EQ(melodic.size(), 128u) << "every General MIDI program of bank 0";
  EXPECT_TRUE(drums.count(0)) << "the standard drum kit";

  ASSERT_TRUE(AttachSet(Subset(set, {{0, 0}, {0, 40}, {0, 56}, {0, 73}, {0x80000000u, 0}})));
  struct Case {
    unsigned char program, key;
    double hertz;
  } cases[] = {{0, 69, 440.0}, {0, 57, 220.0}, {40, 67, 392.0}, {56, 60, 261.63}, {73, 76, 659.26}};
  for (const Case& c : cases) {
    SCOPED_TRACE("program " + std::to_string(c.program) + " key " + std::to_string(c.key));
    unsigned long extra = 0;
    MidiBuffer<short> block = CPatchManager::GetInstance()->GetPatch(0, c.program, c.key, 110, 127, 0, 22050, &extra);
    ASSERT_NE(block, nullptr);
    // The window runs from 0.1 s to 0.6 s, past the start of the note. Lags are whole samples, so
    // a high note is measured coarsely: 659.26 Hz has a period of 33.4 samples, and lag 33 reads
    // as 668 Hz, 1.4 % off but within the 2 % allowed.
    EXPECT_NEAR(Pitch(block.get(), 2205, 13230, c.hertz) / c.hertz, 1.0, 0.02);
  }
  unsigned long extra = 0;
  MidiBuffer<short> snare = CPatchManager::GetInstance()->GetPatch(0, 0, 38, 100, 127, 1, 4410, &extra);
  ASSERT_NE(snare, nullptr);
  double energy = 0;
  // A drum has no pitch to compare, so only its RMS level over 0.2 s is checked.
  for (int i = 0; i < 4410; ++i) energy += double(snare[i]) * snare[i];
  EXPECT_GT(std::sqrt(energy / 4410), 300.0) << "the snare drum sounds";
}

}  // namespace

}  // namespace vz
