// The sound object on its own: the feeder keeps a 44.1 kHz track from running
// dry in real time, a melody plays at 22050 Hz mono and leaves the device to
// be reopened for a stereo MP3, an unknown rate code opens at rate 0, an open
// whose ring cannot be allocated leaves the device closed, and the alarm
// steps of an embedder feed the latest sound object when no output thread does.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/time.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <new>
#include <random>
#include <thread>
#include <vector>

#include "SoundSession.h"
#include "android/AudioTrack.h"
#include "harness/RecordingEngine.h"
#include "harness/RecordingHost.h"
#include "harness/SoundFixtures.h"
#include "harness/TempFolder.h"
#include "sound/SoundObject.h"
#include "sound/SoundTiming.h"
#include "sound/UnixSoundOSS.h"

// The ring's blocks come from nothrow array allocations: a test may make one
// of them fail. -1: none fails; n >= 0: the one after the next n fails.
static std::atomic<int> g_nothrowArraysBeforeFailure{-1};

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  if (g_nothrowArraysBeforeFailure.load() >= 0 && g_nothrowArraysBeforeFailure.fetch_sub(1) == 0)
    return nullptr;
  try {
    return ::operator new[](size);
  } catch (...) {
    return nullptr;
  }
}

namespace vz {

namespace {

using soundtest::Pacing;
using soundtest::RenderInto;

// The bytes of a tone made by sox and lame (see vzh::MakeMp3) in `dir`.
bool MakeMp3Image(const std::string& dir, const char* name, int rate, int channels, double seconds,
                  const char* lameOptions, std::vector<unsigned char>* image) {
  std::string mp3 = vzh::MakeMp3(dir, name, rate, channels, seconds, lameOptions);
  return !mp3.empty() && vzh::ReadFileBytes(mp3, image);
}

struct Direct {
  Direct() {
    engine.Handle()->host = &host;
    host.playerObject = engine.Handle();
    sound.Initialize(&host, 0, 0);
  }
  template <class Pred>
  bool Until(Pred done, int ms) {
    for (int i = 0; i < ms / 5 && !done(); ++i) {
      sound.TimerTick(0);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  }

  vzh::RecordingHost host;
  vzh::RecordingEngine engine;
  SoundObject sound;
};

// Measures how late a thread that asks to sleep 2 ms wakes up: a loaded or
// throttled machine can stall every thread for longer than a track's buffer
// lasts, and an underrun then says nothing about the feeder.
class StallWatch {
 public:
  StallWatch() : m_thread([this] {
    while (!m_stop) {
      auto before = std::chrono::steady_clock::now();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      auto late = std::chrono::steady_clock::now() - before - std::chrono::milliseconds(2);
      long ms = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(late).count());
      if (ms > m_worstMs) m_worstMs = ms;
    }
  }) {}
  ~StallWatch() {
    m_stop = true;
    m_thread.join();
  }
  long WorstMs() const { return m_worstMs; }

 private:
  std::atomic<bool> m_stop{false};
  std::atomic<long> m_worstMs{0};
  std::thread m_thread;
};

TEST(SoundObject, A44100HzStereoMp3PlaysWithoutUnderrun) {
  RenderInto("null", Pacing::kRealTime);
  std::string dir = vzh::MakeTempDir("realtime");
  std::vector<unsigned char> image;
  ASSERT_TRUE(MakeMp3Image(dir, "tone", 44100, 2, 1.5, "-b 128", &image));
  vzh::RemoveTree(dir);
  // A block lasts 93 ms and the track holds 109 ms: a stall of 40 ms or more
  // spoils the attempt, which is then repeated.
  for (int attempt = 0; attempt < 3; ++attempt) {
    StallWatch watch;
    Direct d;
    ASSERT_EQ(d.sound.PlaySound(image.data(), image.size(), 1), 1);
    ASSERT_NE(UnixSoundOSS::Track(), nullptr);
    EXPECT_EQ(UnixSoundOSS::Track()->sampleRate(), 44100u);
    ASSERT_TRUE(d.Until([&] { return d.engine.CountCalls("soundStatus") == 2; }, 5000));
    if (watch.WorstMs() >= 40) continue;
    EXPECT_EQ(UnixSoundOSS::Track()->underrunCount(), 0u);
    return;
  }
  GTEST_SKIP() << "every attempt saw the machine stall for 40 ms or more";
}

// One quarter-second note: MThd, one track, note on, note off, end of track.
const unsigned char kMelody[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96,
                                 'M', 'T', 'r', 'k', 0, 0, 0, 12, 0x00, 0x90, 60, 100,
                                 0x30, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00};

TEST(SoundObject, MonoMelodyThenStereoMp3ReopensTheDevice) {
  std::string dir = vzh::MakeTempDir("melody");
  std::string wav = dir + "/out.wav";
  RenderInto(wav);
  std::vector<unsigned char> image;
  ASSERT_TRUE(MakeMp3Image(dir, "tone", 44100, 2, 0.5, "-b 128", &image));
  Direct d;
  // No check of the kind while it plays: with audio writes not waiting for
  // real time, the output thread may finish the melody before PlaySound's
  // caller looks. The WAV file's rate and channels show what played.
  ASSERT_EQ(d.sound.PlaySound(kMelody, sizeof kMelody, 1), 1);
  ASSERT_TRUE(d.Until([&] { return d.engine.CountCalls("soundStatus") == 2; }, 5000));
  EXPECT_EQ(d.sound.CurrentKind(), SoundObject::kNone);
  vzh::WavFile melody = vzh::ReadWav(wav);
  ASSERT_TRUE(melody.ok);
  EXPECT_EQ(melody.rate, 22050u);
  EXPECT_EQ(melody.channels, 1);
  // A quarter note at the default 120 bpm lasts 0.25 s; whole blocks are written.
  EXPECT_GE(melody.Frames(), 22050u / 4);
  EXPECT_LT(melody.Frames(), 22050u / 4 + 4096);

  ASSERT_EQ(d.sound.PlaySound(image.data(), image.size(), 1), 1);
  ASSERT_TRUE(d.Until([&] { return d.engine.CountCalls("soundStatus") == 4; }, 5000));
  vzh::WavFile out = vzh::ReadWav(wav);
  ASSERT_TRUE(out.ok);
  EXPECT_EQ(out.rate, 44100u);
  EXPECT_EQ(out.channels, 2);
  EXPECT_NEAR(static_cast<double>(out.Frames()), 0.5 * 44100, 1152);
  vzh::RemoveTree(dir);
}

// With no device there are no blocks to decode into: the start fails like a
// melody's, and later steps do nothing.
TEST(SoundObject, Mp3WhoseDeviceFailsToOpenDoesNotStart) {
  std::string dir = vzh::MakeTempDir("no-device");
  RenderInto("null");
  std::vector<unsigned char> image;
  ASSERT_TRUE(MakeMp3Image(dir, "tone", 44100, 2, 0.3, "-b 128", &image));
  Direct d;
  android::AudioTrack::FailNextSet(android::NO_INIT);
  EXPECT_EQ(d.sound.PlaySound(image.data(), image.size(), 1), 0);
  EXPECT_EQ(d.sound.CurrentKind(), SoundObject::kNone);
  EXPECT_EQ(d.sound.FillSoundBuffer(), 0);
  EXPECT_EQ(d.sound.PlayStreamSoundBuffer(image.data()), 1);  // closed: ignored
  d.Until([] { return false; }, 50);
  EXPECT_EQ(d.engine.CountCalls("soundStatus"), 0);
  // The next start opens the device and plays.
  EXPECT_EQ(d.sound.PlaySound(image.data(), image.size(), 1), 1);
  EXPECT_TRUE(d.Until([&] { return d.engine.CountCalls("soundStatus") == 2; }, 5000));
  vzh::RemoveTree(dir);
}

// A stream format whose rate code names no rate opens the device at rate 0,
// which the track takes as its output's own rate.
TEST(SoundObject, UnknownRateCodeOpensTheDeviceAtRateZero) {
  RenderInto("null");
  Direct d;
  d.sound.Initialize(&d.host, 8, 1);
  ASSERT_EQ(d.sound.OpenStreamSoundDevice(), 1);
  ASSERT_NE(UnixSoundOSS::Track(), nullptr);
  EXPECT_EQ(UnixSoundOSS::Track()->sampleRate(), 44100u);
  EXPECT_EQ(UnixSoundOSS::Track()->channelCount(), 1);
}

// A ring that cannot be allocated whole leaves the device closed: blocks
// pushed then are ignored, and a later open succeeds.
TEST(SoundObject, OpenWhoseBlocksCannotBeAllocatedFails) {
  std::string dir = vzh::MakeTempDir("no-blocks");
  std::string wav = dir + "/out.wav";
  RenderInto(wav);
  Direct d;
  g_nothrowArraysBeforeFailure = 2;  // the third of the eight blocks
  EXPECT_EQ(d.sound.OpenStreamSoundDevice(), 0);
  EXPECT_EQ(g_nothrowArraysBeforeFailure, -1);  // the failure did happen
  ASSERT_NE(UnixSoundOSS::Track(), nullptr);
  EXPECT_FALSE(UnixSoundOSS::Track()->isPlaying());  // closed again
  std::vector<int16_t> block(8192, 1);
  EXPECT_EQ(d.sound.PlayStreamSoundBuffer(block.data()), 1);
  EXPECT_EQ(d.sound.FillSoundBuffer(), 0);
  d.Until([] { return false; }, 50);
  EXPECT_EQ(d.engine.CountCalls("streamBufferPlayed"), 0);
  EXPECT_EQ(vzh::WavFrames(wav), 0u);

  ASSERT_EQ(d.sound.OpenStreamSoundDevice(), 1);
  EXPECT_EQ(d.sound.PlayStreamSoundBuffer(block.data()), 1);
  EXPECT_TRUE(d.Until([&] { return d.engine.CountCalls("streamBufferPlayed") == 1; }, 2000));
  vzh::RemoveTree(dir);
}

TEST(SoundObject, AlarmStepsFeedTheLatestSoundObject) {
  EXPECT_EQ(GetSoundTimerInterval(), 180000);
  SetSoundTimerInterval(5000);
  EXPECT_EQ(GetSoundTimerInterval(), 5000);
  long start = GetTime();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_GE(GetTime() - start, 19);

  std::string dir = vzh::MakeTempDir("alarm");
  std::string wav = dir + "/out.wav";
  RenderInto(wav);
  Direct d;
  ASSERT_EQ(d.sound.OpenStreamSoundDevice(), 1);
  UnixSoundOSS(&d.sound).Unload();  // from here on only the alarm feeds
  std::vector<int16_t> block(8192, 1);
  for (int i = 0; i < 3; ++i) d.sound.PlayStreamSoundBuffer(block.data());
  d.Until([] { return false; }, 100);
  EXPECT_EQ(d.engine.CountCalls("streamBufferPlayed"), 0);

  ASSERT_EQ(regtimer(10000), 0);
  struct sigaction installed;
  ASSERT_EQ(sigaction(SIGALRM, nullptr, &installed), 0);
  EXPECT_EQ(installed.sa_handler, &sigalarm);
  EXPECT_TRUE(installed.sa_flags & SA_RESTART);
  itimerval period;
  ASSERT_EQ(getitimer(ITIMER_REAL, &period), 0);
  EXPECT_EQ(period.it_interval.tv_usec, 10000);
  EXPECT_TRUE(d.Until([&] { return d.engine.CountCalls("streamBufferPlayed") == 3; }, 2000));

  EXPECT_EQ(vzh::WavFrames(wav), 3u * 4096);

  d.sound.PauseSound();
  for (int i = 0; i < 2; ++i) d.sound.PlayStreamSoundBuffer(block.data());
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(vzh::WavFrames(wav), 3u * 4096);  // a paused object is not fed
  d.sound.ResumeSound();
  EXPECT_TRUE(d.Until([&] { return d.engine.CountCalls("streamBufferPlayed") == 5; }, 2000));
  EXPECT_EQ(vzh::WavFrames(wav), 5u * 4096);
  itimerval off = {};
  setitimer(ITIMER_REAL, &off, nullptr);
  vzh::RemoveTree(dir);
}

// The end of a sound is reported on the output thread; a new sound that the
// engine starts meanwhile must never be the one playing when the engine hears
// "finished", or the engine takes its new sound for ended.
TEST(SoundObject, EndReportNeverComesWhileANewerSoundPlays) {
  RenderInto("null");
  std::string dir = vzh::MakeTempDir("end-report");
  std::vector<unsigned char> image;
  ASSERT_TRUE(MakeMp3Image(dir, "blip", 22050, 1, 0.05, "-b 32", &image));
  vzh::RemoveTree(dir);
  Direct d;
  std::atomic<int> reports(0), whilePlaying(0);
  d.engine.onSoundStatus = [&](int finished) {
    if (finished != 1) return;
    ++reports;
    if (d.sound.CurrentKind() != SoundObject::kNone) ++whilePlaying;
  };
  // Each new sound starts the moment the last one is seen ending, as close
  // as can be to its end report.
  for (int round = 0; round < 12; ++round) {
    ASSERT_EQ(d.sound.PlaySound(image.data(), image.size(), 1), 1);
    while (d.sound.CurrentKind() != SoundObject::kNone) std::this_thread::yield();
  }
  d.Until([&] { return d.sound.CurrentKind() == SoundObject::kNone; }, 2000);
  EXPECT_GT(reports, 0);
  EXPECT_EQ(whilePlaying, 0) << "of " << reports << " end reports";
}

}  // namespace

}  // namespace vz
