// Event sounds end to end through the real library: MP3 through the decoder
// library, melodies through the synthesizer, into the WAV sink.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "SoundSession.h"

namespace vz {

namespace {

using soundtest::Session;

class SoundPlayback : public soundtest::WavSinkTest {
 protected:
  SoundPlayback() : WavSinkTest("sound-playback") {}
  void SetUp() override {
    WavSinkTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_FALSE(vzh::SoundDecoderLibraryPath().empty()) << "decoder library not built";
  }

  // A tone made by sox and lame; fails the test when the tools fail.
  std::vector<unsigned char> Mp3(const std::string& name, int rate, int channels, double seconds,
                                 const std::string& lame = "-b 64") {
    std::string path = vzh::MakeMp3(dir, name, rate, channels, seconds, lame);
    std::vector<unsigned char> image;
    EXPECT_TRUE(!path.empty() && vzh::ReadFileBytes(path, &image)) << "sox or lame failed";
    paths[name] = path;
    return image;
  }
  vzh::WavFile Reference(const std::string& name) {
    return soundtest::ReferenceDecode(paths[name], dir);
  }
  bool SinkExists() {
    struct stat st;
    return stat(wav.c_str(), &st) == 0;
  }

  std::map<std::string, std::string> paths;
};

// The estimate of a VBR stream, from its first and smallest frame, is under
// half its length: the pass still runs until the decoder has nothing more.
TEST_F(SoundPlayback, Mp3PlaysItsWholeDecodedLengthPerPassAndEndsOnce) {
  for (const char* lame : {"-b 128", "-V 2"}) {
    std::vector<unsigned char> image = Mp3("tone", 44100, 2, 1.0, lame);
    vzh::WavFile reference = Reference("tone");
    ASSERT_TRUE(reference.ok);
    for (unsigned long loops : {1ul, 2ul}) {
      SCOPED_TRACE(std::string(lame) + ", loops " + std::to_string(loops));
      Session s;
      ASSERT_TRUE(s.started);
      ASSERT_EQ(s.Play(image, loops), 1);
      ASSERT_TRUE(s.WaitFinished());
      s.h.Tick(20);
      std::vector<std::string> calls = s.h.engine.Calls();
      ASSERT_FALSE(calls.empty());
      EXPECT_EQ(calls.front(), "soundStatus(0)");
      EXPECT_EQ(s.Count("soundStatus(0)"), 1);
      EXPECT_EQ(s.Count("soundStatus(1)"), 1);
      vzh::WavFile out = vzh::ReadWav(wav);
      ASSERT_TRUE(out.ok);
      EXPECT_EQ(out.rate, 44100u);
      EXPECT_EQ(out.channels, 2);
      EXPECT_EQ(out.Frames(), loops * reference.Frames());
      EXPECT_NEAR(vzh::ToneFrequency(out), 440.0, 5.0);
    }
  }
}

// The device opens at the MP3's rate when a rate code names it, else at the
// stream format's 22050 Hz, and the decoder resamples to keep the pitch.
TEST_F(SoundPlayback, DeviceRateFollowsTheMp3AndThePitchIsKept) {
  struct Case {
    int rate, channels;
    const char* lame;  // a bitrate at which lame keeps the rate
    unsigned deviceRate;
  } cases[] = {
      {48000, 2, "-b 128", 22050}, {24000, 2, "-b 64", 22050}, {12000, 1, "-b 16", 22050},
      {32000, 1, "-b 64", 32000},  {22050, 1, "-b 32", 22050}, {16000, 1, "-b 32", 16000},
      {11025, 2, "-b 32", 11025},  {8000, 1, "-b 16", 8000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " channels");
    std::string name = "tone" + std::to_string(c.rate);
    std::vector<unsigned char> image = Mp3(name, c.rate, c.channels, 0.6, c.lame);
    ASSERT_EQ(Reference(name).rate, static_cast<unsigned>(c.rate));
    vzh::WavFile reference = Reference(name);
    ASSERT_TRUE(reference.ok);
    Session s;
    ASSERT_EQ(s.Play(image), 1);
    ASSERT_TRUE(s.WaitFinished());
    vzh::WavFile out = vzh::ReadWav(wav);
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(out.rate, c.deviceRate);
    EXPECT_EQ(out.channels, c.channels);
    double seconds = static_cast<double>(out.Frames()) / out.rate;
    double expected = static_cast<double>(reference.Frames()) / reference.rate;
    EXPECT_NEAR(seconds, expected, 0.02 * expected);
    EXPECT_NEAR(vzh::ToneFrequency(out), 440.0, 440.0 * 0.03);
  }
}

TEST_F(SoundPlayback, LxsrImagePlaysNothing) {
  Session s;
  std::vector<unsigned char> image = {'L', 'X', 'S', 'R', 1, 2, 3, 4};
  EXPECT_EQ(s.Play(image, 3), 1);
  s.h.Tick(20);
  EXPECT_EQ(s.h.engine.CountCalls("soundStatus"), 0);
  EXPECT_FALSE(SinkExists());  // no device was opened
}

TEST_F(SoundPlayback, ImagesThatAreNoSoundAreRefused) {
  std::mt19937 random(7);
  std::vector<unsigned char> noise(64 * 1024);
  for (unsigned char& b : noise) b = static_cast<unsigned char>(random());
  std::vector<unsigned char> riff = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  std::vector<unsigned char> mp3 = Mp3("tone", 44100, 2, 0.3);
  std::vector<unsigned char> cut(mp3.begin(), mp3.begin() + 3);
  struct Case {
    const char* what;
    std::vector<unsigned char> image;
  } cases[] = {{"empty", {}},           {"four bytes", {0xFF, 0xFB, 0x90, 0x44}},
               {"random bytes", noise}, {"RIFF", riff},
               {"three bytes of MP3", cut}};
  Session s;
  for (const Case& c : cases) EXPECT_EQ(s.Play(c.image), -2) << c.what;
  EXPECT_EQ(s.S().SI_PlaySound(s.h.Handle(), nullptr, 100, 1), -2);
  s.h.Tick(10);
  EXPECT_EQ(s.h.engine.CountCalls("soundStatus"), 0);
}

TEST_F(SoundPlayback, TruncatedMp3PlaysWhatItHasAndEnds) {
  std::vector<unsigned char> image = Mp3("tone", 44100, 2, 1.0, "-b 128");
  image.resize(image.size() / 2 + 100);  // cut inside a frame
  Session s;
  ASSERT_EQ(s.Play(image), 1);
  ASSERT_TRUE(s.WaitFinished());
  vzh::WavFile out = vzh::ReadWav(wav);
  ASSERT_TRUE(out.ok);
  EXPECT_GT(out.Frames(), 44100u / 3);
  EXPECT_LT(out.Frames(), 44100u * 2 / 3);
}

// The estimate of a junk-tailed image runs far past what decodes; the pass
// must still end when the decoder has nothing more.
TEST_F(SoundPlayback, PassEndsWhenTheDecoderRunsDryBeforeTheEstimate) {
  std::vector<unsigned char> image = Mp3("tone", 44100, 2, 0.5, "-b 128");
  vzh::WavFile reference = Reference("tone");
  image.resize(image.size() + 200000, 0x00);
  Session s;
  ASSERT_EQ(s.Play(image, 2), 1);
  ASSERT_TRUE(s.WaitFinished());
  EXPECT_EQ(vzh::WavFrames(wav), 2 * reference.Frames());
}

TEST_F(SoundPlayback, DecoderLibraryFailuresLogTwoLinesAndRefuseTheMp3) {
  std::string broken = dir + "/broken.so";
  ASSERT_EQ(std::system(("echo 'not a library' > '" + broken + "'").c_str()), 0);
  struct Case {
    const char* what;
    std::string path;
    std::string firstLine;  // part of the dlerror() line
    std::string secondLine;
  } cases[] = {
      {"no path", "", "no sound decoder library path", "Failed to load snd library (null)\n"},
      {"missing file", dir + "/missing.so", "missing.so",
       "Failed to load snd library " + dir + "/missing.so\n"},
      {"not a library", broken, "broken.so", "Failed to load snd library " + broken + "\n"},
  };
  std::vector<unsigned char> image = Mp3("tone", 44100, 2, 0.3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s(c.path);
    s.h.host.ClearRecords();
    EXPECT_EQ(s.Play(image), 0);
    std::vector<std::string> lines;
    for (const std::string& line : s.h.host.LogMessages())
      if (line != "SI_PlaySound\r\n") lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(c.firstLine), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], c.secondLine);
    EXPECT_EQ(s.S().SI_CreateSoundDecompressor(s.h.Handle(), nullptr, 0), nullptr);
    char out[64];
    EXPECT_EQ(s.S().SI_DecompressSound(s.h.Handle(), nullptr, out, 16), 0);
    s.h.Tick(5);
    EXPECT_EQ(s.h.engine.CountCalls("soundStatus"), 0);
  }
  // A loadable library without the entry points: refused without a word.
  Session s(vzh::DefaultLibraryPath());
  s.h.host.ClearRecords();
  EXPECT_EQ(s.Play(image), 0);
  EXPECT_EQ(s.h.host.LogMessages(), std::vector<std::string>{"SI_PlaySound\r\n"});
}

// A mono sound that ended by itself leaves the device open; a stereo MP3
// must not reuse it (its blocks are twice the ring's). Same format: reused.
TEST_F(SoundPlayback, DeviceIsReusedOnlyInTheSameFormat) {
  std::vector<unsigned char> mono = Mp3("mono", 22050, 1, 0.3, "-b 32");
  std::vector<unsigned char> stereo = Mp3("stereo", 44100, 2, 0.5, "-b 128");
  vzh::WavFile reference = Reference("stereo");
  Session s;
  ASSERT_EQ(s.Play(mono), 1);
  ASSERT_TRUE(s.WaitFinished(1));
  vzh::WavFile first = vzh::ReadWav(wav);
  EXPECT_EQ(first.rate, 22050u);
  EXPECT_EQ(first.channels, 1);

  ASSERT_EQ(s.Play(stereo), 1);
  ASSERT_TRUE(s.WaitFinished(2));
  vzh::WavFile second = vzh::ReadWav(wav);  // a new track in the new format
  ASSERT_TRUE(second.ok);
  EXPECT_EQ(second.rate, 44100u);
  EXPECT_EQ(second.channels, 2);
  EXPECT_EQ(second.Frames(), reference.Frames());

  ASSERT_EQ(s.Play(stereo), 1);
  ASSERT_TRUE(s.WaitFinished(3));
  EXPECT_EQ(vzh::WavFrames(wav), 2 * reference.Frames());  // same track went on
}

// The track is process-wide and fed for the instance that opened it last: an
// instance whose open device another one has taken over opens it afresh.
TEST_F(SoundPlayback, DeviceTakenOverByAnotherInstanceIsNotReused) {
  std::vector<unsigned char> image = Mp3("tone", 22050, 1, 0.3, "-b 32");
  vzh::WavFile reference = Reference("tone");
  Session first, second;
  ASSERT_EQ(first.Play(image), 1);
  ASSERT_TRUE(first.WaitFinished(1));
  ASSERT_EQ(second.Play(image), 1);
  ASSERT_TRUE(second.WaitFinished(1));
  ASSERT_EQ(first.Play(image), 1);
  EXPECT_TRUE(first.WaitFinished(2));
  EXPECT_EQ(vzh::WavFrames(wav), reference.Frames());  // on a track of its own
}

TEST_F(SoundPlayback, ASecondPlaySoundClosesTheFirstAndOpensInItsFormat) {
  std::vector<unsigned char> endless = Mp3("endless", 44100, 2, 0.5, "-b 128");
  std::vector<unsigned char> mono = Mp3("mono", 22050, 1, 0.5, "-b 32");
  vzh::WavFile reference = Reference("mono");
  setenv("VZ_AUDIO_FAST", "0", 1);  // an endless sound in real time
  Session s;
  ASSERT_EQ(s.Play(endless, 0), 1);  // 0 loops: practically endless
  ASSERT_TRUE(s.h.TickUntil([&] { return vzh::WavFrames(wav) > 8192; }, 4000, 5));
  setenv("VZ_AUDIO_FAST", "1", 1);  // read when the next track is set up
  ASSERT_EQ(s.Play(mono), 1);
  ASSERT_TRUE(s.WaitFinished());
  s.h.Tick(20);
  EXPECT_EQ(s.Count("soundStatus(0)"), 2);
  EXPECT_EQ(s.Count("soundStatus(1)"), 1);
  vzh::WavFile out = vzh::ReadWav(wav);
  EXPECT_EQ(out.rate, 22050u);
  EXPECT_EQ(out.channels, 1);
  EXPECT_EQ(out.Frames(), reference.Frames());
}

// The output thread takes the ring's lock again right after each blocking
// write; engine calls that need the lock must still get it while a sound
// plays in real time, not wait as long as the sound lasts.
TEST_F(SoundPlayback, EngineCallsGetTheRingWhileARealTimeSoundPlays) {
  std::vector<unsigned char> endless = Mp3("endless", 44100, 2, 0.5, "-b 128");
  setenv("VZ_AUDIO_FAST", "0", 1);
  Session s;
  for (int i = 0; i < 6; ++i) {
    size_t before = vzh::WavFrames(wav);
    ASSERT_EQ(s.Play(endless, 0), 1) << "start " << i;
    ASSERT_TRUE(s.h.TickUntil([&] { return vzh::WavFrames(wav) > before; }, 4000, 5)) << "start " << i;
  }
  EXPECT_EQ(s.S().SI_StopSound(s.h.Handle()), 1);
  EXPECT_EQ(s.Count("soundStatus(0)"), 6);
  EXPECT_EQ(s.Count("soundStatus(1)"), 0);
}

TEST_F(SoundPlayback, PauseHoldsAnEventSoundAndStopEndsItSilently) {
  std::vector<unsigned char> endless = Mp3("endless", 44100, 2, 0.5, "-b 128");
  setenv("VZ_AUDIO_FAST", "0", 1);  // an endless sound in real time
  Session s;
  ASSERT_EQ(s.Play(endless, 0), 1);
  ASSERT_TRUE(s.h.TickUntil([&] { return vzh::WavFrames(wav) > 0; }, 4000, 5));
  EXPECT_EQ(s.S().SI_PauseSound(s.h.Handle()), 1);
  EXPECT_EQ(s.S().SI_PauseSound(s.h.Handle()), 1);
  vzh::SleepMs(50);  // a step under way finishes
  size_t held = vzh::WavFrames(wav);
  s.h.Tick(10);
  vzh::SleepMs(200);
  EXPECT_EQ(vzh::WavFrames(wav), held);
  EXPECT_EQ(s.S().SI_ResumeSound(s.h.Handle()), 1);
  ASSERT_TRUE(s.h.TickUntil([&] { return vzh::WavFrames(wav) > held; }, 4000, 5));
  EXPECT_EQ(s.S().SI_StopSound(s.h.Handle()), 1);
  vzh::SleepMs(50);
  size_t stopped = vzh::WavFrames(wav);
  s.h.Tick(10);
  vzh::SleepMs(200);
  EXPECT_EQ(vzh::WavFrames(wav), stopped);
  EXPECT_EQ(s.S().SI_ResumeSound(s.h.Handle()), 1);  // not paused: nothing to do
  EXPECT_EQ(s.Count("soundStatus(1)"), 0);
  std::vector<std::string> active;
  for (const std::string& call : s.h.host.Calls())
    if (call.compare(0, 14, "setSoundActive") == 0) active.push_back(call);
  EXPECT_EQ(active, (std::vector<std::string>{"setSoundActive(0)", "setSoundActive(0)",
                                              "setSoundActive(1)", "setSoundActive(1)"}));
}

// soundStatus(1) comes from the output thread without the buffer lock: an
// engine that starts the next sound from it, while its own thread keeps
// taking the sound locks, neither deadlocks nor races.
TEST_F(SoundPlayback, EngineMayStartTheNextSoundFromTheEndReport) {
  std::vector<unsigned char> image = Mp3("tone", 22050, 1, 0.3, "-b 32");
  Session s;
  const int kRounds = 5;
  std::atomic<int> restarts(0);
  s.h.engine.onSoundStatus = [&](int finished) {
    if (finished == 1 && restarts < kRounds) {
      ++restarts;
      s.Play(image);
    }
  };
  ASSERT_EQ(s.Play(image), 1);
  bool done = s.h.TickUntil(
      [&] {
        s.S().SI_PlayStreamSoundBuffer(s.h.Handle(), nullptr);  // takes both locks
        return s.Count("soundStatus(1)") >= kRounds + 1;
      },
      2000, 2);
  EXPECT_TRUE(done);
  EXPECT_EQ(s.Count("soundStatus(0)"), kRounds + 1);
}

TEST_F(SoundPlayback, CachedSoundsAreNotSupported) {
  Session s;
  std::vector<unsigned char> mp3 = Mp3("tone", 44100, 2, 0.3);
  unsigned long id = 99;
  EXPECT_EQ(s.S().SI_CacheSound(s.h.Handle(), mp3.data(), mp3.size(), &id), -1);
  EXPECT_EQ(s.S().SI_CacheSound(s.h.Handle(), nullptr, 0, nullptr), -1);
  EXPECT_EQ(s.S().SI_PlayCachedSound(s.h.Handle(), id, 1), 0);
  s.S().SI_FreeCachedSound(s.h.Handle(), id);
  EXPECT_EQ(s.h.engine.CountCalls("soundStatus"), 0);
}

}  // namespace

}  // namespace vz
