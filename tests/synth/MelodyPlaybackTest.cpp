// Melodies through the library itself: SI_PlaySound renders the melody with
// the synthesizer into the audio track, sample for sample what the decoder
// renders in-process from the same instrument set.
#include <gtest/gtest.h>
#include <unistd.h>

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
    size_t endSample;
  } cases[] = {{"SMF", vzh::DemoSmfMelody(), 105600}, {"MFi", vzh::DemoMfiMelody(), 52920}};
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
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
    ASSERT_GE(out.samples.size(), c.endSample);
    std::vector<short> expected = RenderInProcess(c.image, c.endSample);
    for (size_t i = 0; i < c.endSample; ++i) ASSERT_EQ(out.samples[i], expected[i]) << "sample " << i;
  }
  vzh::RemoveTree(dir);
}

}  // namespace
