// The output device on the stand-in audio track and thread: open, retry,
// refusal, close, unload, volume; and the stand-in track's own behaviour
// (WAV sink, underrun counting, short writes, argument checks).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "SoundSession.h"
#include "android/AudioTrack.h"
#include "android/Thread.h"
#include "android/log.h"
#include "harness/SoundFixtures.h"
#include "harness/TempFolder.h"
#include "sound/UnixSoundOSS.h"

namespace vz {

namespace {

using android::AudioTrack;

// Collects log lines as priority/tag: text while it lives. The hook is global and holds a pointer
// to this object, so two captures must not overlap.
class LogCapture {
 public:
  LogCapture() {
    vz::androidlog::SetCapture([this](int prio, const std::string& tag, const std::string& text) {
      // Guards the list because a line may be logged on another thread, such as the feeder, while
      // the test reads.
      std::lock_guard<std::mutex> hold(m_lock);
      m_lines.push_back(std::to_string(prio) + "/" + tag + ": " + text);
    });
  }
  // Unhooks before the mutex and the list are destroyed; a later log call would otherwise write
  // into a dead object.
  ~LogCapture() { vz::androidlog::SetCapture(nullptr); }
  std::vector<std::string> Lines() {
    // Returns a copy made under the lock, so the caller can walk it while more lines arrive.
    std::lock_guard<std::mutex> hold(m_lock);
    return m_lines;
  }

 private:
  std::mutex m_lock;
  std::vector<std::string> m_lines;
};

class AudioDevice : public ::testing::Test {
 protected:
  void SetUp() override { soundtest::RenderInto("null"); }
  // Ends the feeder thread before the device member is destroyed. It also runs after tests that
  // started no thread, which Unload accepts.
  void TearDown() override { device.Unload(); }

  UnixSoundOSS device{nullptr};  // no owner: the thread finds nothing to feed
};

// The tag is empty, hence the slash followed directly by a colon.
const std::string kRetryLine = std::to_string(ANDROID_LOG_INFO) + "/: UnixSoundOSS: reset frameCount to 6000";

TEST_F(AudioDevice, RetriesARejectedFrameCountOnceWith6000) {
  LogCapture log;
  // The forced status hits one set call, so the first attempt fails and the retry with 6000 frames
  // goes through.
  AudioTrack::FailNextSet(android::BAD_VALUE);
  ASSERT_EQ(device.OpenDevice(12, 16, 22050, 16384, "/dev/dsp"), 1);
  EXPECT_EQ(log.Lines(), std::vector<std::string>{kRetryLine});
  ASSERT_NE(UnixSoundOSS::Track(), nullptr);
  EXPECT_EQ(UnixSoundOSS::Track()->frameCount(), 6000);
  EXPECT_TRUE(UnixSoundOSS::Track()->isPlaying());
  EXPECT_TRUE(UnixSoundOSS::HasFeederThread());
}

TEST_F(AudioDevice, FailsWithoutATrackWhenTheRetryIsRejectedToo) {
  LogCapture log;
  // Channel mask 0 is refused at every frame count.
  EXPECT_EQ(device.OpenDevice(0, 16, 22050, 16384, "/dev/dsp"), 0);
  // One line for two refusals: the message announces the retry, and the failure of the retry adds
  // nothing.
  EXPECT_EQ(log.Lines(), std::vector<std::string>{kRetryLine});
  EXPECT_EQ(UnixSoundOSS::Track(), nullptr);
  EXPECT_FALSE(UnixSoundOSS::HasFeederThread());
  // Any other status fails at once, without a retry.
  AudioTrack::FailNextSet(android::NO_INIT);
  EXPECT_EQ(device.OpenDevice(12, 16, 22050, 16384, "/dev/dsp"), 0);
  // The count is still 1, left from the attempt with mask 0, which shows that NO_INIT did not lead
  // to a retry.
  EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_F(AudioDevice, RefusesEightBitsAndStartsNoThread) {
  EXPECT_EQ(device.OpenDevice(4, 8, 11025, 4096, "/dev/dsp"), 0);
  EXPECT_FALSE(UnixSoundOSS::HasFeederThread());
  ASSERT_NE(UnixSoundOSS::Track(), nullptr);  // set up, never started
  EXPECT_FALSE(UnixSoundOSS::Track()->isPlaying());
  // After the refused open a write answers 0, and the null buffer must not be read although its
  // length is 16.
  EXPECT_EQ(device.FillSoundBuffer(nullptr, 16), 0);
}

TEST_F(AudioDevice, CloseStopsTheTrackAndLogsOnlyWhenThereIsOne) {
  LogCapture log;
  // Closing without a track still counts as success, so the result does not tell whether anything
  // was stopped.
  EXPECT_EQ(device.CloseDevice(), 1);
  EXPECT_TRUE(log.Lines().empty());
  ASSERT_EQ(device.OpenDevice(12, 16, 22050, 16384, "/dev/dsp"), 1);
  EXPECT_EQ(device.CloseDevice(), 1);
  ASSERT_EQ(log.Lines().size(), 1u);
  // Just fragments are compared, leaving the rest of the line free to change.
  EXPECT_NE(log.Lines()[0].find(std::to_string(ANDROID_LOG_DEBUG) + "/: ----"), std::string::npos);
  EXPECT_NE(log.Lines()[0].find("> call AudioTrack stop()"), std::string::npos);
  ASSERT_NE(UnixSoundOSS::Track(), nullptr);  // kept until the next open
  EXPECT_FALSE(UnixSoundOSS::Track()->isPlaying());
}

TEST_F(AudioDevice, UnloadEndsTheThreadAndTheNextOpenStartsANewOne) {
  device.Unload();  // no thread yet: nothing happens
  ASSERT_EQ(device.OpenDevice(4, 16, 22050, 8192, "/dev/dsp"), 1);
  EXPECT_TRUE(UnixSoundOSS::HasFeederThread());
  device.Unload();
  EXPECT_FALSE(UnixSoundOSS::HasFeederThread());
  EXPECT_NE(UnixSoundOSS::Track(), nullptr);  // the track is not touched
  // Opening again after Unload must bring back a feeder thread even though the old track is still
  // there.
  ASSERT_EQ(device.OpenDevice(4, 16, 22050, 8192, "/dev/dsp"), 1);
  EXPECT_TRUE(UnixSoundOSS::HasFeederThread());
}

TEST_F(AudioDevice, VolumeReachesTheTrackAndScalesWhatItPlays) {
  EXPECT_FLOAT_EQ(GetVolume(), 1.0f);
  // The value is not kept for later: the track opened below starts at 1.0, not 0.25.
  SetVolume(0.25f);  // no track: nothing to set
  std::string dir = vzh::MakeTempDir("volume");
  std::string wav = dir + "/out.wav";
  // Replaces the null output from SetUp. It must come before the open, since the track creates its
  // file while being set up.
  setenv("VZ_AUDIO_OUT", wav.c_str(), 1);
  ASSERT_EQ(device.OpenDevice(12, 16, 22050, 16384, "/dev/dsp"), 1);
  EXPECT_FLOAT_EQ(GetVolume(), 1.0f);
  SetVolume(0.5f);
  EXPECT_FLOAT_EQ(GetVolume(), 0.5f);
  float left = 0, right = 0;
  UnixSoundOSS::Track()->getVolume(&left, &right);
  EXPECT_FLOAT_EQ(left, 0.5f);
  EXPECT_FLOAT_EQ(right, 0.5f);
  // 100 stereo frames are 200 samples of 2 bytes, the 400 bytes passed below.
  std::vector<int16_t> block(2 * 100, 1000);
  EXPECT_EQ(device.FillSoundBuffer(reinterpret_cast<const char*>(block.data()), 400), 1);
  // An empty write succeeds and adds nothing, so the file still holds 100 frames.
  EXPECT_EQ(device.FillSoundBuffer(reinterpret_cast<const char*>(block.data()), 0), 1);
  device.CloseDevice();
  vzh::WavFile out = vzh::ReadWav(wav);
  ASSERT_TRUE(out.ok);
  ASSERT_EQ(out.Frames(), 100u);
  // 1000 * 0.5 = 500, checked at the first and the last sample.
  EXPECT_EQ(out.samples[0], 500);
  EXPECT_EQ(out.samples[199], 500);
  vzh::RemoveTree(dir);
}

// The stand-in track itself.

android::status_t SetUpTrack(AudioTrack& track, uint32_t rate, int mask, int frames = 4800,
                             int format = android::AUDIO_FORMAT_PCM_16_BIT) {
  // No callback and no shared buffer are passed, so sound reaches the track through write alone.
  // The status is handed back so that refusals can be tested.
  return track.set(android::AUDIO_STREAM_MUSIC, rate, format, mask, frames, 0, nullptr, nullptr,
                   0, nullptr, false, 0);
}

TEST(AudioTrackStandIn, SetChecksItsArguments) {
  setenv("VZ_AUDIO_OUT", "null", 1);
  // Each refused row spoils one argument. The plain 1 in the format column is 16-bit PCM, mask 4
  // is mono and mask 12 is stereo.
  struct Case {
    const char* what;
    uint32_t rate;
    int mask, frames, format;
    android::status_t status;
  } cases[] = {
      {"8-bit format", 22050, 4, 4800, android::AUDIO_FORMAT_PCM_8_BIT, android::BAD_VALUE},
      {"no channels", 22050, 0, 4800, 1, android::BAD_VALUE},
      {"rate too high", 200000, 12, 4800, 1, android::BAD_VALUE},
      {"no frames", 22050, 12, 0, 1, android::BAD_VALUE},
      {"mono 8000", 8000, 4, 4800, 1, android::NO_ERROR},
  };
  for (const Case& c : cases) {
    // A new track for each row, because one that was set up successfully refuses another set, as
    // the last check shows.
    AudioTrack track;
    EXPECT_EQ(SetUpTrack(track, c.rate, c.mask, c.frames, c.format), c.status) << c.what;
  }
  AudioTrack track;
  // Before set there is no output to write to, so the answer is an error status instead of a byte
  // count.
  EXPECT_EQ(track.write("abcd", 4), android::NO_INIT);
  ASSERT_EQ(SetUpTrack(track, 0, 12), android::NO_ERROR);
  EXPECT_EQ(track.sampleRate(), 44100u);  // rate 0: the output's rate
  EXPECT_EQ(track.channelCount(), 2);
  EXPECT_EQ(SetUpTrack(track, 22050, 12), android::INVALID_OPERATION);
}

TEST(AudioTrackStandIn, WavSinkIsPlayableAfterEveryWrite) {
  std::string dir = vzh::MakeTempDir("wavsink");
  std::string wav = dir + "/out.wav";
  setenv("VZ_AUDIO_OUT", wav.c_str(), 1);
  setenv("VZ_AUDIO_FAST", "1", 1);
  AudioTrack track;
  ASSERT_EQ(SetUpTrack(track, 11025, 4), android::NO_ERROR);
  EXPECT_TRUE(vzh::ReadWav(wav).ok);  // empty but valid from the start
  track.start();
  std::vector<int16_t> samples(3000);
  // Each sample holds its own index, so a lost, doubled or moved sample breaks the comparison.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i);
  // 3000 mono samples of 2 bytes make 6000 bytes, which fit in the 4800-frame buffer.
  EXPECT_EQ(track.write(samples.data(), 6000), 6000);
  // Reads the file while the track is still open, so its header must already count the samples
  // just written.
  vzh::WavFile mid = vzh::ReadWav(wav);
  ASSERT_TRUE(mid.ok);
  EXPECT_EQ(mid.rate, 11025u);
  EXPECT_EQ(mid.channels, 1);
  EXPECT_EQ(mid.samples, samples);
  track.flush();
  track.stop();
  // Neither flush nor stop may remove or add frames in the file.
  EXPECT_EQ(vzh::ReadWav(wav).Frames(), 3000u);
  vzh::RemoveTree(dir);
}

TEST(AudioTrackStandIn, DefaultOutputWithoutASoundServerFallsBackToNullSayingSoOnce) {
  std::string dir = vzh::MakeTempDir("no-server");
  // Points the PulseAudio client at a socket inside a new, empty folder, so connecting cannot
  // succeed even where a sound server runs.
  setenv("PULSE_SERVER", ("unix:" + dir + "/no-server").c_str(), 1);
  setenv("VZ_AUDIO_OUT", "default", 1);
  setenv("VZ_AUDIO_FAST", "1", 1);
  LogCapture log;
  // The second track has to fall back as well but stay silent, so the notice is kept once across
  // tracks, not once per track.
  for (int i = 0; i < 2; ++i) {
    AudioTrack track;
    ASSERT_EQ(SetUpTrack(track, 22050, 12), android::NO_ERROR);
    track.start();
    std::vector<int16_t> samples(2 * 512);
    EXPECT_EQ(track.write(samples.data(), samples.size() * 2), 2048);
  }
  std::vector<std::string> lines = log.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("AudioTrack: no sound server"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("sound goes to null"), std::string::npos) << lines[0];
  vzh::RemoveTree(dir);
}

TEST(AudioTrackStandIn, AStoppedOrPausedFullTrackTakesWhatFitsAndReturns) {
  setenv("VZ_AUDIO_OUT", "null", 1);
  setenv("VZ_AUDIO_FAST", "0", 1);
  AudioTrack track;
  // 1000 stereo frames of 4 bytes give a buffer of 4000 bytes, while the writes below offer 12000.
  ASSERT_EQ(SetUpTrack(track, 44100, 12, 1000), android::NO_ERROR);
  std::vector<int16_t> samples(2 * 3000);
  // Nothing drains a track that is not playing, so waiting for room would never end; the write
  // must return with a short count.
  EXPECT_EQ(track.write(samples.data(), samples.size() * 2), 4000);  // never started
  track.start();
  track.pause();
  // Paused: it takes only the room that playing between start and pause made.
  EXPECT_LE(track.write(samples.data(), samples.size() * 2), 4000);
  track.flush();
  // The flush emptied the buffer, so its full 4000 bytes are free again although the track is
  // still paused.
  EXPECT_EQ(track.write(samples.data(), samples.size() * 2), 4000);
}

// Real time: a gap longer than the buffer lasts is one underrun, counted when
// the late data arrives; back-to-back blocking writes are none.
TEST(AudioTrackStandIn, CountsAnUnderrunWhenDataComesAfterTheBufferRanDry) {
  setenv("VZ_AUDIO_OUT", "null", 1);
  setenv("VZ_AUDIO_FAST", "0", 1);
  AudioTrack track;
  ASSERT_EQ(SetUpTrack(track, 44100, 12, 4800), android::NO_ERROR);  // 109 ms
  track.start();
  std::vector<int16_t> block(2 * 2048);
  const size_t bytes = block.size() * 2;
  // Four blocks are 8192 frames against a buffer of 4800, so the later writes must wait while
  // about 3400 frames play.
  for (int i = 0; i < 4; ++i) ASSERT_EQ(track.write(block.data(), bytes), static_cast<ssize_t>(bytes));
  EXPECT_EQ(track.underrunCount(), 0u);
  // 250 ms is well beyond the 109 ms the full buffer lasts, so it has run dry by the end.
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  EXPECT_EQ(track.underrunCount(), 0u);  // no data has come yet
  ASSERT_EQ(track.write(block.data(), bytes), static_cast<ssize_t>(bytes));
  EXPECT_EQ(track.underrunCount(), 1u);
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  // The buffer has run dry a second time here, but stop comes before new data, so the write after
  // the restart leaves the count at 1.
  track.stop();  // the end of the sound: running dry is not an underrun
  track.start();
  ASSERT_EQ(track.write(block.data(), bytes), static_cast<ssize_t>(bytes));
  EXPECT_EQ(track.underrunCount(), 1u);
}

// Counts its passes and, during the first, tries to wait for its own end. The fields read by the
// test are atomic because the thread writes them.
class CountingThread : public android::Thread {
 public:
  explicit CountingThread(android::status_t ready) : m_ready(ready) {}
  std::atomic<int> loops{0};
  std::atomic<android::status_t> selfWait{1};

 private:
  // Runs on the new thread before the loop; a status other than NO_ERROR ends the thread without a
  // pass.
  android::status_t readyToRun() override { return m_ready; }
  bool threadLoop() override {
    // A thread that waited for itself would hang for good, so the call must return at once. It
    // must not end the loop either, as the test waits for three passes.
    if (loops++ == 0) selfWait = requestExitAndWait();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // True asks for another pass, so the thread goes on until an exit is requested from outside.
    return true;
  }
  android::status_t m_ready;
};

TEST(ThreadStandIn, LoopsUntilExitIsRequestedAndEndsOnAFailedStart) {
  CountingThread running(android::NO_ERROR);
  ASSERT_EQ(running.run("counting", 0, 0), android::NO_ERROR);
  EXPECT_EQ(running.run("again", 0, 0), android::INVALID_OPERATION);
  while (running.loops < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(running.requestExitAndWait(), android::NO_ERROR);
  int after = running.loops;
  // At about 1 ms a pass, a thread still alive would raise the count several times in this pause.
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(running.loops, after);
  EXPECT_EQ(running.selfWait, android::WOULD_BLOCK);

  CountingThread refused(android::NO_INIT);
  // Starting succeeds because readyToRun is called on the new thread, too late for its status to
  // be returned here.
  ASSERT_EQ(refused.run("refused", 0, 0), android::NO_ERROR);
  // Joins the thread before its object leaves scope and before the count is read, so 0 is final.
  EXPECT_EQ(refused.requestExitAndWait(), android::NO_ERROR);
  EXPECT_EQ(refused.loops, 0);
}

}  // namespace

}  // namespace vz
