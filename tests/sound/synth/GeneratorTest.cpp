// Note blocks built from a small generated DLS set, checked sample by sample
// against the generator's formulas: resampling, loop assembly, gain and fade,
// envelope stages, the release tail and its trim.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "SynthFixtures.h"
#include "sound/synth/CMidiRenderer.h"
#include "sound/synth/CPatchManager.h"
#include "sound/synth/MidiMemory.h"
#include "sound/synth/NoteTables.h"

namespace vz {

using namespace synthtest;

namespace {

std::vector<int16_t> Ramp(int frames) {
  std::vector<int16_t> v(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) v[size_t(i)] = int16_t((i * 37 % 2001) * 30 - 30000);
  return v;
}

std::vector<int16_t> LoopWave() {  // 100 frames, loop body [20, 80)
  std::vector<int16_t> v(100);
  for (int i = 0; i < 100; ++i) v[size_t(i)] = int16_t(i * 100 - 5000);
  return v;
}

vzh::dls::Instrument Melodic(uint32_t program, uint32_t wave, std::vector<vzh::dls::Loop> loops = {},
                        int16_t fineTune = 0) {
  vzh::dls::Instrument ins;
  ins.program = program;
  vzh::dls::Region r;
  r.waveIndex = wave;
  r.loops = loops;
  r.fineTune = fineTune;
  ins.regions.push_back(r);
  return ins;
}

// DLS envelope values: seconds and fractions as stored in the file.
int32_t TimeCents(double seconds) { return int32_t(std::lround(std::log2(seconds) * 78643200.0)); }

struct EnvelopeParams {
  int32_t attack, decay, sustain, release, keyToDecay, velocityToAttack;
};

vzh::dls::Instrument Articulated(uint32_t program, EnvelopeParams e) {
  vzh::dls::Instrument ins = Melodic(program, 4, {{100, 800}});
  ins.hasArticulation = true;
  ins.connections = {{0, 0, vzh::dls::kDestAttack, 0, e.attack},
                     {vzh::dls::kSourceVelocity, 0, vzh::dls::kDestAttack, 0, e.velocityToAttack},
                     {0, 0, vzh::dls::kDestDecay, 0, e.decay},
                     {vzh::dls::kSourceKey, 0, vzh::dls::kDestDecay, 0, e.keyToDecay},
                     {0, 0, vzh::dls::kDestSustain, 0, e.sustain},
                     {vzh::dls::kSourceVelocity, 0, vzh::dls::kDestRelease, 0, e.release}};
  return ins;
}

const EnvelopeParams kEnvelopes[] = {
    {0, 0, 500 * 65536, 0, 0, 0},                                        // 10: the worked example
    {TimeCents(1.0 / 64), TimeCents(0.5), 250 * 65536, TimeCents(0.25), 0, 0},  // 11
    {TimeCents(0.5), TimeCents(0.5), 500 * 65536, TimeCents(0.1), 0, 0},      // 12: long attack
    {TimeCents(0.001), TimeCents(0.2), 0, TimeCents(0.1), 0, 0},             // 13: sustain 0
    {TimeCents(0.01), TimeCents(1.0), 700 * 65536, TimeCents(0.3), -78643200, 78643200},  // 14
};

class Generator : public ::testing::Test {
 protected:
  void SetUp() override {
    vzh::dls::Set set;
    set.waves = {Wave16(Ramp(2000)), Wave16(Ramp(200), 44100), Wave16(LoopWave()),
                 Wave8(std::vector<uint8_t>{0, 1, 127, 128, 129, 255, 64, 200}),
                 Wave16(std::vector<int16_t>(1000, 10000)), Wave16(Ramp(100), 0),
                 Wave16(Ramp(105))};
    set.instruments = {Melodic(0, 0), Melodic(1, 1), Melodic(2, 2, {{20, 60}}), Melodic(3, 3),
                       Melodic(4, 2, {{150, 10}}), Melodic(5, 2, {{50, 50}}),
                       Melodic(7, 0, {}, 100), Melodic(8, 0, {}, 32767), Melodic(9, 99)};
    for (uint32_t i = 0; i < 5; ++i) set.instruments.push_back(Articulated(10 + i, kEnvelopes[i]));
    set.instruments.push_back(Melodic(15, 5));  // a wave without a sample rate
    set.instruments.push_back(Melodic(16, 0));
    set.instruments.back().regions[0].unityNote = 300;
    set.instruments.push_back(Melodic(17, 0));
    set.instruments.back().regions[0].unityNote = 127;
    set.instruments.push_back(Melodic(18, 6));
    // Sustain at 100 % and, out of range, at 400 %.
    for (int32_t percent : {100, 400})
      set.instruments.push_back(Articulated(uint32_t(18 + percent / 100),
                                            {0, TimeCents(0.1), percent * 10 * 65536, 0, 0, 0}));
    ASSERT_TRUE(AttachSet(set));
  }
  // The block of one note and its release tail.
  std::vector<short> Render(unsigned char program, unsigned char key, unsigned char velocity,
                            unsigned long frames, unsigned long* extra, size_t blockSize) {
    MidiBuffer<short> block = CPatchManager::GetInstance()->GetPatch(0, program, key, velocity, 127, 0,
                                                                      frames, extra);
    if (block == nullptr) return {};
    return std::vector<short>(block.get(), block.get() + blockSize);
  }
};

double Gain(int velocity, int volume) {
  NoteTables::EnsureBuilt();
  return NoteTables::volTable[velocity * volume / 127];
}

// The unarticulated shaping: gain on the first fifth, then a linear fade.
std::vector<short> Faded(const std::vector<int>& source, double g) {
  size_t total = source.size(), held = 2 * total / 10, m = total - held;
  std::vector<short> out(total);
  for (size_t i = 0; i < total; ++i) {
    double factor = i < held ? g : double(m - (i - held)) / m * g;
    out[i] = short(int(source[i] * factor));
  }
  return out;
}

TEST_F(Generator, ResamplingAndLoopAssembly) {
  std::vector<int16_t> ramp = Ramp(2000), ramp44 = Ramp(200), loop = LoopWave();
  struct Case {
    const char* name;
    unsigned char program, key;
    unsigned long frames;
    std::vector<int> source;  // the resampled frames before shaping
  };
  std::vector<Case> cases;
  {  // ratio 1, the wave longer than the note: the whole wave plays
    std::vector<int> s(ramp.begin(), ramp.end());
    cases.push_back({"unity key, 22050 Hz: copied unchanged", 0, 60, 1000, s});
  }
  {  // 44100 Hz at unity: ratio 0.5 keeps every second frame
    std::vector<int> s(100);
    for (size_t p = 0; p < 99; ++p) s[p] = ramp44[2 * p];
    s[99] = ramp44[199];  // the last source frame lands on the last position
    cases.push_back({"44100 Hz wave at unity: every second frame", 1, 60, 50, s});
  }
  {  // one octave down: ratio 2, every frame twice
    std::vector<int> s(4000);
    for (size_t j = 0; j < 4000; ++j) s[j] = ramp[std::min<size_t>((j + 1) / 2, 1999)];
    cases.push_back({"octave below unity: each frame twice", 0, 48, 1000, s});
  }
  {  // need 300 of a 100-frame wave looped over [20, 80)
    std::vector<int> s(300);
    for (size_t i = 0; i < 20; ++i) s[i] = loop[i];
    for (size_t i = 20; i < 280; ++i) s[i] = loop[20 + (i - 20) % 60];
    for (size_t i = 280; i < 300; ++i) s[i] = loop[80 + (i - 280)];
    cases.push_back({"looped wave shorter than the note", 2, 60, 300, s});
  }
  {  // need 50 of the looped wave: the head, then the end of the wave
    std::vector<int> s(50);
    for (size_t i = 0; i < 20; ++i) s[i] = loop[i];
    for (size_t i = 20; i < 50; ++i) s[i] = loop[70 + (i - 20)];
    cases.push_back({"looped wave longer than the note", 2, 60, 50, s});
  }
  {  // a loop starting past the wave is ignored: wave, then silence
    std::vector<int> s(150, 0);
    for (size_t i = 0; i < 100; ++i) s[i] = loop[i];
    cases.push_back({"loop outside the wave plays unlooped", 4, 60, 150, s});
  }
  {  // a loop ending at the last frame is valid
    std::vector<int> s(200);
    for (size_t i = 0; i < 200; ++i) s[i] = loop[i < 50 ? i : 50 + (i - 50) % 50];
    cases.push_back({"loop ending at the last frame", 5, 60, 200, s});
  }
  {  // a semitone up, 105 frames: need 105, and 105 × ratio truncates to 99,
     // one short of the note; the block still covers all 100 frames
    double ratio = double(NoteTables::freqMap[60]) / NoteTables::freqMap[61];
    std::vector<int16_t> ramp105 = Ramp(105);
    std::vector<int> s(100, 0);
    double position = 0;  // fewer output frames than source frames: placed
    for (size_t i = 0; i < 105; ++i, position += ratio)
      s[std::min<size_t>(size_t(position + 0.5), 99)] = ramp105[i];
    cases.push_back({"whole wave a semitone up covers the note", 18, 61, 100, s});
  }
  {  // 8-bit samples are unsigned: (byte − 128) × 256
    std::vector<int> s = {-32768, -32512, -256, 0, 256, 32512, -16384, 18432};
    cases.push_back({"8-bit wave", 3, 60, 8, s});
  }
  for (const Case& c : cases) {
    for (unsigned char velocity : {127, 64}) {
      SCOPED_TRACE(std::string(c.name) + ", velocity " + std::to_string(velocity));
      unsigned long extra = 99;
      std::vector<short> block = Render(c.program, c.key, velocity, c.frames, &extra, c.source.size());
      EXPECT_EQ(extra, 0u);
      EXPECT_EQ(block, Faded(c.source, Gain(velocity, 127)));
    }
  }
}

TEST_F(Generator, FineTuneRuleAndSilentCases) {
  // +100 cents: the unity frequency becomes 2 × fU − trunc(2^(1/12) × fU).
  double fU = NoteTables::freqMap[60];
  double ratio = (2 * fU - std::trunc(std::pow(2.0, 100 / 1200.0) * fU)) / fU;
  std::vector<int16_t> ramp = Ramp(2000);
  size_t total = size_t(2000 * ratio);
  unsigned long extra;
  ASSERT_LT(ratio, 1.0);  // raised pitch: fewer output frames per source frame
  // Below 1 every source frame is placed onto its nearest output frame.
  std::vector<int> placed(total, 0);
  double position = 0;
  for (size_t i = 0; i < 2000; ++i, position += ratio)
    placed[std::min<size_t>(size_t(position + 0.5), total - 1)] = ramp[i];
  EXPECT_EQ(Render(7, 60, 127, 100, &extra, total), Faded(placed, 1.0));

  EXPECT_TRUE(Render(8, 60, 127, 100, &extra, 0).empty()) << "extreme fine tune must be silent";
  EXPECT_EQ(extra, 0u);
  EXPECT_TRUE(Render(9, 60, 127, 100, &extra, 0).empty()) << "wave index past the table";
  EXPECT_TRUE(Render(0, 60, 127, kMaxNoteFrames + 1, &extra, 0).empty()) << "over-long note";
  EXPECT_TRUE(Render(15, 60, 127, 100, &extra, 0).empty()) << "sample rate 0";
  // Out-of-range unity notes, keys, velocities and volumes use the nearest
  // table entries.
  EXPECT_EQ(Render(16, 60, 127, 100, &extra, 100), Render(17, 60, 127, 100, &extra, 100)) << "unity 300";
  EXPECT_TRUE(Render(0, 200, 127, 100, &extra, 0).empty()) << "key 200 lies in no region";
  CSampleInfo info{};
  MidiBuffer<short> wild = CPatchManager::GetInstance()->GetSamples(&info, 0, 200, 255, 255, 100, &extra);
  MidiBuffer<short> top = CPatchManager::GetInstance()->GetSamples(&info, 0, 127, 127, 127, 100, &extra);
  ASSERT_NE(wild, nullptr);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(std::vector<short>(wild.get(), wild.get() + 100), std::vector<short>(top.get(), top.get() + 100));
}

// The envelope by its formulas, on the constant wave of 10000.
std::vector<short> ReferenceEnvelope(const EnvelopeParams& p, unsigned key, unsigned velocity,
                                     uint64_t length, unsigned long* extra) {
  const double rate = 22050, cents = 78643200;
  double g = Gain(int(velocity), 127);
  double sus = p.sustain / 65536000.0;
  double susDb = sus != 0 ? 20 * std::log10(sus) : -96, depth = sus != 0 ? std::fabs(susDb / 96) : 1;
  double tcA = p.attack + double(p.velocityToAttack) * velocity / 128;
  uint64_t A = tcA == 0 ? 0 : uint64_t(std::pow(2.0, tcA / cents) * rate);
  double decaySeconds = std::pow(2.0, (p.decay + double(p.keyToDecay) * key / 128) / cents);
  uint64_t fullDecay = uint64_t(decaySeconds * rate), D = uint64_t(decaySeconds * depth * rate), S = 0;
  double levelAtOff = susDb;
  if (length >= A + D) {
    S = length - A - D;
  } else if (length < A) {
    A = length, D = 0;
  } else {
    D = length - A;
    double x = 1 - ((length - A) / rate) / decaySeconds;
    // The decay has come down linearly in decibels; the release starts
    // there even where the linear estimate says louder.
    levelAtOff = std::min(x == 0 ? -96 : 20 * std::log10(x),
                          -double(std::min<uint64_t>(960, D * 960 / fullDecay)) / 10);
  }
  double releaseSeconds = std::pow(2.0, p.release / cents);
  uint64_t R = uint64_t(releaseSeconds * std::fabs(levelAtOff + 20 * std::log10(g) + 76) / 96 * rate);
  uint64_t fullRelease = uint64_t(releaseSeconds * rate);
  double from = std::min(1.0, std::pow(10.0, levelAtOff / 20));
  std::vector<short> out(length + R);
  auto atten = [](uint64_t i) { return std::pow(10.0, double(i) / -200.0); };
  int a = int(g * 1000);
  for (uint64_t i = 0; i < A; ++i) out[i] = short(10000 * ((i * 100 * a) / A) / 100000);
  for (uint64_t k = 0; k < D; ++k)
    out[A + k] = short(int(10000 * (g * atten(std::min<uint64_t>(960, k * 960 / fullDecay)))));
  for (uint64_t k = 0; k < S; ++k) out[A + D + k] = short(int(10000 * (sus * g)));
  uint64_t quiet = R;
  for (uint64_t k = 0; k < R; ++k) {
    out[length + k] = short(int(10000 * (g * from * atten(std::min<uint64_t>(960, k * 960 / fullRelease)))));
    if (out[length + k] > 15) quiet = R;
    else if (quiet == R) quiet = k;
  }
  *extra = quiet;
  return out;
}

// Released in the attack, the decay or the sustain: the release falls from
// where the note had come to, so nothing after the note-off is louder than
// the last sample before it, and it only falls from there.
TEST_F(Generator, ReleaseNeverRisesAboveTheLevelReached) {
  struct Case {
    const char* name;
    unsigned char program;
    uint64_t length;
  } cases[] = {
      {"in the sustain at 50 %", 10, 44100},   {"in the attack", 12, 5000},
      {"early in the decay", 11, 1000},         {"late in the decay", 11, 9000},
      {"in the sustain at 25 %", 11, 30000},    {"decayed to silence", 13, 10000},
      {"scaled decay, in the sustain", 14, 40000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unsigned long extra = 0;
    MidiBuffer<short> block = CPatchManager::GetInstance()->GetPatch(0, c.program, 60, 127, 127, 0, c.length, &extra);
    ASSERT_NE(block, nullptr);
    short previous = block[c.length - 1];
    for (size_t i = c.length; i < c.length + extra; ++i) {
      ASSERT_LE(block[i], previous) << "sample " << i << " after the note-off at " << c.length;
      previous = block[i];
    }
  }
}

TEST_F(Generator, EnvelopeStagesAndReleaseTrim) {
  struct Case {
    const char* name;
    unsigned char program, key, velocity;
    uint64_t length;
  } cases[] = {
      {"sustain 50 %: decay 1382, release 16073 before the trim", 10, 60, 127, 44100},
      {"attack, decay to 25 %, sustain", 11, 60, 100, 30000},
      {"note ends inside the attack", 12, 60, 127, 5000},
      {"note ends inside the decay", 11, 60, 127, 5000},
      {"sustain level 0 decays the full 96 dB", 13, 72, 90, 10000},
      {"key and velocity scale decay and attack", 14, 100, 64, 40000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unsigned long expectedExtra = 0, extra = 0;
    std::vector<short> expected =
        ReferenceEnvelope(kEnvelopes[c.program - 10], c.key, c.velocity, c.length, &expectedExtra);
    std::vector<short> block = Render(c.program, c.key, c.velocity, c.length, &extra, expected.size());
    ASSERT_EQ(block.size(), expected.size());
    EXPECT_EQ(extra, expectedExtra);
    // What sounds is exact; past the trimmed tail the block is never played
    // and only has to be inaudible.
    for (size_t i = 0; i < c.length + extra; ++i) ASSERT_EQ(block[i], expected[i]) << "sample " << i;
    for (size_t i = c.length + extra; i < block.size(); ++i) ASSERT_LE(std::abs(block[i]), 15) << i;
  }
  // A sustain level above 100 % would push products past the 16-bit range;
  // it sustains at 100 %.
  unsigned long full = 0, over = 0;
  std::vector<short> atFull = Render(19, 60, 127, 20000, &full, 20000);
  EXPECT_EQ(atFull[19999], 10000);
  EXPECT_EQ(Render(22, 60, 127, 20000, &over, 20000), atFull);
  EXPECT_EQ(over, full);

  unsigned long extra = 0;
  std::vector<short> worked = ReferenceEnvelope(kEnvelopes[0], 60, 127, 44100, &extra);
  EXPECT_EQ(worked.size(), 44100u + 16073u);
  EXPECT_EQ(worked[1381], short(int(10000 * std::pow(10.0, -(1381 * 960 / 22050) / 200.0))));
  EXPECT_EQ(worked[1382], 5000);
}

// A note rendered range by range, whatever the ranges' sizes, is its block
// sample for sample: resampling and shaping go on where the previous range
// ended, across ranges shorter and longer than the resampler's steps.
TEST_F(Generator, RangesOfAnySizeRenderTheBlock) {
  struct Case {
    const char* why;
    unsigned char program, key;
  } cases[] = {
      {"unlooped, down-sampled", 0, 72},
      {"44100 Hz wave: up-sampled", 1, 60},
      {"looped, up-sampled", 2, 40},
      {"8-bit wave", 3, 60},
      {"attack, decay and release, up-sampled", 11, 50},
      {"long attack, down-sampled", 12, 70},
      {"key and velocity scaled envelope", 14, 64},
  };
  const unsigned long frames = 30000;
  for (const Case& c : cases) {
    unsigned long extra = 0;
    MidiBuffer<short> whole = CPatchManager::GetInstance()->GetPatch(0, c.program, c.key, 100, 127, 0, frames, &extra);
    ASSERT_NE(whole, nullptr) << c.why;
    for (unsigned long range : {1ul, 7ul, 333ul, 4096ul, 5000ul, 20000ul}) {
      SCOPED_TRACE(std::string(c.why) + ", ranges of " + std::to_string(range));
      CMidiRenderer renderer(*CPatchManager::GetInstance());
      auto note = std::make_unique<CNote>(c.key, 0, c.program, 0, 100, 127, 0, 0);
      note->SetStopTime(frames);
      renderer.AddNote(std::move(note));
      std::vector<short> out(frames + extra + range, 0);
      for (unsigned long at = 0; at + range <= out.size(); at += range)
        renderer.Render(out.data() + at, at, at + range, 255);
      for (unsigned long t = 0; t < frames + extra; ++t) ASSERT_EQ(out[t], whole[t]) << "sample " << t;
      for (unsigned long t = frames + extra; t < out.size(); ++t) ASSERT_EQ(out[t], 0) << "sample " << t;
    }
  }
}

// A note that has begun keeps its wave when the set is detached while it
// sounds: it plays on as it would have.
TEST_F(Generator, SoundingNoteOutlivesTheSet) {
  const unsigned long frames = 30000;
  unsigned long extra = 0;
  MidiBuffer<short> whole = CPatchManager::GetInstance()->GetPatch(0, 11, 50, 100, 127, 0, frames, &extra);
  ASSERT_NE(whole, nullptr);
  CMidiRenderer renderer(*CPatchManager::GetInstance());
  auto note = std::make_unique<CNote>(50, 0, 11, 0, 100, 127, 0, 0);
  note->SetStopTime(frames);
  renderer.AddNote(std::move(note));
  std::vector<short> out(frames + extra, 0);
  renderer.Render(out.data(), 0, 4096, 255);
  CPatchManager::GetInstance()->ClosePatchsetFile();
  renderer.Render(out.data() + 4096, 4096, frames + extra, 255);
  SetUp();
  for (unsigned long t = 0; t < frames + extra; ++t) ASSERT_EQ(out[t], whole[t]) << "sample " << t;
}

}  // namespace

}  // namespace vz
