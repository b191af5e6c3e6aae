#pragma once
// One library instance with the sound decoder library, playing into a WAV
// sink as fast as it decodes: the set-up of the sound integration tests.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "harness/Library.h"
#include "harness/SoundFixtures.h"
#include "harness/TempFolder.h"
#include "vorazaduz/Sound.h"

namespace vz {

namespace soundtest {

// The calls of `engine` that equal `call` exactly, e.g. "soundStatus(1)".
inline int Count(const vzh::RecordingEngine& engine, const std::string& call) {
  int n = 0;
  for (const std::string& c : engine.Calls()) n += c == call;
  return n;
}

enum class Pacing { kFast, kRealTime };

// Points the sink at `out` (a WAV file's path, or "null" to discard what
// plays), writing as fast as it decodes unless asked for real time, and
// quiets the log.
inline void RenderInto(const std::string& out, Pacing pacing = Pacing::kFast) {
  setenv("VZ_AUDIO_OUT", out.c_str(), 1);
  setenv("VZ_AUDIO_FAST", pacing == Pacing::kFast ? "1" : "0", 1);
  setenv("VZ_LOG", "off", 1);
}

// A fresh directory for the test, with the sink rendering into its out.wav.
class WavSinkTest : public ::testing::Test {
 protected:
  explicit WavSinkTest(const char* dirPrefix) : m_dirPrefix(dirPrefix) {}
  void SetUp() override {
    dir = vzh::MakeTempDir(m_dirPrefix);
    ASSERT_FALSE(dir.empty());
    wav = dir + "/out.wav";
    RenderInto(wav);
  }
  void TearDown() override { vzh::RemoveTree(dir); }

  std::string dir, wav;

 private:
  const char* m_dirPrefix;
};

struct Session {
  vzh::Harness h;

  explicit Session(const std::string& decoderPath = vzh::SoundDecoderLibraryPath()) {
    h.host.soundLibraryPath = decoderPath;
    started = h.Start();
  }
  ~Session() { h.library.Stop(); }

  const SI_SoundControlFncs& S() { return h.library.T().initSoundControlFncsTable; }
  short Play(const std::vector<unsigned char>& image, unsigned long loops = 1) {
    return S().SI_PlaySound(h.Handle(), const_cast<unsigned char*>(image.data()), image.size(),
                            loops);
  }
  int Count(const std::string& call) { return soundtest::Count(h.engine, call); }
  // Ticks until `finished` soundStatus(1) calls have come (at most ~5 s).
  bool WaitFinished(int finished = 1) {
    return h.TickUntil([&] { return Count("soundStatus(1)") >= finished; }, 4000, 5);
  }

  bool started = false;
};

// mpg123's own decoding of `mp3`: the reference for lengths and rates.
inline vzh::WavFile ReferenceDecode(const std::string& mp3, const std::string& dir) {
  std::string out = dir + "/reference.wav";
  std::string command = "mpg123 -q -w '" + out + "' '" + mp3 + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return vzh::WavFile();
  return vzh::ReadWav(out);
}

}  // namespace soundtest

}  // namespace vz
