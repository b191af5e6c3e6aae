// Melodies through the library itself: SI_PlaySound renders the melody with
// the synthesizer into the audio track, sample for sample what the decoder
// renders in-process from the same instrument set.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "SynthFixtures.h"
#include "harness/Library.h"
#include "harness/MelodyFixtures.h"
#include "harness/SoundFixtures.h"
#include "harness/TempFolder.h"

namespace vz {

using namespace synthtest;

namespace {

// In ranges of 4096 frames, as the sound object asks for them: a note's
// release tail sounds in the ranges after the one that built it.
std::vector<short> RenderInProcess(const Bytes& image, size_t frames) {
  Parsed parsed(image);
  std::vector<short> pcm(frames + 4096);
  for (size_t at = 0; at < frames; at += 4096) parsed.decoder.Decompress(pcm.data() + at, 4096);
  return pcm;
}

// The library with the demo instrument set, writing its sound to WAV files.
class MelodyPlayback : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = vzh::MakeTempDir("vzsynth-play");
    ASSERT_FALSE(m_dir.empty());
    ASSERT_TRUE(vzh::WriteDemoInstrumentSet(m_dir + "/set.dls"));
    setenv("VZ_DLS", (m_dir + "/set.dls").c_str(), 1);
    setenv("VZ_AUDIO_FAST", "1", 1);
  }
  void TearDown() override {
    if (!m_dir.empty()) vzh::RemoveTree(m_dir);
  }

  // Plays `image` through SI_PlaySound until the engine hears of its end.
  vzh::WavFile Play(Bytes image, unsigned long loops, const std::string& name) {
    std::string wav = m_dir + "/" + name + ".wav";
    setenv("VZ_AUDIO_OUT", wav.c_str(), 1);
    {
      vzh::Harness h;
      EXPECT_TRUE(h.Start()) << h.library.Error();
      short result =
          h.library.T().initSoundControlFncsTable.SI_PlaySound(h.Handle(), image.data(), image.size(), loops);
      EXPECT_EQ(result, 1);
      EXPECT_TRUE(h.TickUntil([&] { return h.engine.CountCalls("soundStatus") >= 2; }, 500, 10))
          << "the end of the melody is reported";
      h.library.Stop();
    }
    return vzh::ReadWav(wav);
  }

 private:
  std::string m_dir;
};

TEST_F(MelodyPlayback, SmfAndMfiThroughPlaySound) {
  struct Case {
    const char* name;
    Bytes image;
  } cases[] = {{"SMF", vzh::DemoSmfMelody()}, {"MFi", vzh::DemoMfiMelody()}};
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    size_t endSample = Parsed(c.image).sound.m_totalFrames;
    vzh::WavFile out = Play(c.image, 1, c.name);
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(out.rate, 22050u);
    EXPECT_EQ(out.channels, 1);
    ASSERT_EQ(out.samples.size(), endSample) << "the pass ends on its last frame";
    std::vector<short> expected = RenderInProcess(c.image, endSample);
    for (size_t i = 0; i < endSample; ++i) ASSERT_EQ(out.samples[i], expected[i]) << "sample " << i;
  }
}

// A one-bar loop whose bar ends in a rest (a quarter note, then the end of
// the track at tick 960): each pass lasts exactly to the end of the bar, and
// the next begins on the following sample, so the beat stays every 22050
// samples across the repeats.
TEST_F(MelodyPlayback, LoopRestartsExactlyAtTheEndOfTheBar) {
  Bytes bar = Concat({SmfHeader(480),
                      Track({0, 0x90, 69, 100, 0x81, 0x70, 0x80, 69, 0, 0x85, 0x50, 0xFF, 0x2F, 0})});
  const size_t pass = 22050, passes = 3;
  ASSERT_EQ(Parsed(bar).sound.m_totalFrames, pass);
  vzh::WavFile out = Play(bar, passes, "loop");
  ASSERT_TRUE(out.ok);
  ASSERT_EQ(out.samples.size(), passes * pass);
  std::vector<short> once = RenderInProcess(bar, pass);
  ASSERT_GT(*std::max_element(once.begin(), once.begin() + 2000), 1000) << "the beat sounds";
  for (size_t p = 0; p < passes; ++p)
    for (size_t i = 0; i < pass; ++i)
      ASSERT_EQ(out.samples[p * pass + i], once[i]) << "pass " << p << " sample " << i;
}

}  // namespace

}  // namespace vz
