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

TEST(MelodyPlayback, SmfAndMfiThroughPlaySound) {
  std::string dir = vzh::MakeTempDir("vzsynth-play");
  ASSERT_FALSE(dir.empty());
  ASSERT_TRUE(vzh::WriteDemoInstrumentSet(dir + "/set.dls"));
  setenv("VZ_DLS", (dir + "/set.dls").c_str(), 1);
  setenv("VZ_AUDIO_FAST", "1", 1);
  struct Case {
    const char* name;
    Bytes image;
  } cases[] = {{"SMF", vzh::DemoSmfMelody()}, {"MFi", vzh::DemoMfiMelody()}};
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    size_t endSample = Parsed(c.image).sound.m_totalFrames;
    std::string wav = dir + "/" + c.name + ".wav";
    setenv("VZ_AUDIO_OUT", wav.c_str(), 1);
    {
      vzh::Harness h;
      ASSERT_TRUE(h.Start()) << h.library.Error();
      short result = h.library.T().initSoundControlFncsTable.SI_PlaySound(
          h.Handle(), c.image.data(), c.image.size(), 1);
      ASSERT_EQ(result, 1);
      EXPECT_TRUE(h.TickUntil([&] { return h.engine.CountCalls("soundStatus") >= 2; }, 500, 10))
          << "the end of the melody is reported";
      h.library.Stop();
    }
    vzh::WavFile out = vzh::ReadWav(wav);
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(out.rate, 22050u);
    EXPECT_EQ(out.channels, 1);
    ASSERT_EQ(out.samples.size(), endSample) << "the pass ends on its last frame";
    std::vector<short> expected = RenderInProcess(c.image, endSample);
    for (size_t i = 0; i < endSample; ++i) ASSERT_EQ(out.samples[i], expected[i]) << "sample " << i;
  }
  vzh::RemoveTree(dir);
}

// A one-bar loop whose bar ends in a rest (a quarter note, then the end of
// the track at tick 960): each pass lasts exactly to the end of the bar, and
// the next begins on the following sample, so the beat stays every 22050
// samples across the repeats.
TEST(MelodyPlayback, LoopRestartsExactlyAtTheEndOfTheBar) {
  std::string dir = vzh::MakeTempDir("vzsynth-loop");
  ASSERT_FALSE(dir.empty());
  ASSERT_TRUE(vzh::WriteDemoInstrumentSet(dir + "/set.dls"));
  setenv("VZ_DLS", (dir + "/set.dls").c_str(), 1);
  setenv("VZ_AUDIO_FAST", "1", 1);
  setenv("VZ_AUDIO_OUT", (dir + "/loop.wav").c_str(), 1);
  Bytes bar = Concat({SmfHeader(480),
                      Track({0, 0x90, 69, 100, 0x81, 0x70, 0x80, 69, 0, 0x85, 0x50, 0xFF, 0x2F, 0})});
  const size_t pass = 22050, passes = 3;
  ASSERT_EQ(Parsed(bar).sound.m_totalFrames, pass);
  {
    vzh::Harness h;
    ASSERT_TRUE(h.Start()) << h.library.Error();
    ASSERT_EQ(h.library.T().initSoundControlFncsTable.SI_PlaySound(h.Handle(), bar.data(), bar.size(),
                                                                   passes),
              1);
    EXPECT_TRUE(h.TickUntil([&] { return h.engine.CountCalls("soundStatus") >= 2; }, 500, 10));
    h.library.Stop();
  }
  vzh::WavFile out = vzh::ReadWav(dir + "/loop.wav");
  ASSERT_TRUE(out.ok);
  ASSERT_EQ(out.samples.size(), passes * pass);
  std::vector<short> once = RenderInProcess(bar, pass);
  ASSERT_GT(*std::max_element(once.begin(), once.begin() + 2000), 1000) << "the beat sounds";
  for (size_t p = 0; p < passes; ++p)
    for (size_t i = 0; i < pass; ++i)
      ASSERT_EQ(out.samples[p * pass + i], once[i]) << "pass " << p << " sample " << i;
  vzh::RemoveTree(dir);
}

}  // namespace
