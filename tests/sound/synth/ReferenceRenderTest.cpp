// Level curves of small melodies against fluidsynth rendering the same files
// from Debian's General MIDI SoundFont, which the synthesizer plays converted
// to DLS: the release after a note-off, notes never stopped, muted channels.
// Levels are compared relative to each renderer's own reference, so the two
// renderers' different overall gains do not matter.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "Convert.h"
#include "SynthFixtures.h"
#include "harness/SoundFixtures.h"

namespace vz {

using namespace synthtest;

namespace {

constexpr size_t kRate = 22050, kWindow = 441;  // 20 ms
constexpr uint32_t kSecond = 960;               // ticks at 120 bpm and division 480

struct Pcm {
  std::vector<short> samples;
  // RMS level of [from, from + count) in dB of full scale; −inf for silence.
  double Level(size_t from, size_t count = kWindow) const {
    double sum = 0;
    size_t n = 0;
    for (size_t i = from; i < from + count && i < samples.size(); ++i, ++n) sum += double(samples[i]) * samples[i];
    if (n == 0 || sum == 0) return -std::numeric_limits<double>::infinity();
    return 10 * std::log10(sum / double(n)) - 20 * std::log10(32768.0);
  }
};

Bytes Song(const Bytes& events) { return Concat({SmfHeader(480), Track(events)}); }
Bytes Ev(uint32_t delta, std::initializer_list<uint8_t> bytes) { return Concat({VarLen(delta), Bytes(bytes)}); }
Bytes End(uint32_t delta) { return Ev(delta, {0xFF, 0x2F, 0}); }

class ReferenceRender : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(VZ_SF2_SOURCE, R_OK) != 0) GTEST_SKIP() << "no SoundFont at " << VZ_SF2_SOURCE;
    if (std::system("fluidsynth --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no fluidsynth";
    vzh::sf2::File file;
    std::string error;
    ASSERT_TRUE(vzh::sf2::Read(VZ_SF2_SOURCE, &file, &error)) << error;
    ASSERT_TRUE(AttachSet(vzh::sf2::Convert(file)));
  }

  static Pcm Ours(const Bytes& song) {
    Parsed parsed(song);
    Pcm pcm;
    pcm.samples.resize(parsed.sound.m_totalFrames);
    for (size_t at = 0; at < pcm.samples.size(); at += 4096)
      parsed.decoder.Decompress(pcm.samples.data() + at, long(std::min<size_t>(4096, pcm.samples.size() - at)));
    return pcm;
  }

  // fluidsynth's left channel at 22050 Hz, reverb and chorus off.
  static Pcm Fluidsynth(const Bytes& song) {
    Pcm pcm;
    std::string midi = WriteTempFile(song, ".mid");
    std::string wav = midi + ".wav";
    std::string command = "fluidsynth -ni -R 0 -C 0 -g 1 -r 22050 -T wav -F '" + wav + "' '" VZ_SF2_SOURCE "' '" +
                          midi + "' >/dev/null 2>&1";
    if (!midi.empty() && std::system(command.c_str()) == 0) {
      vzh::WavFile file = vzh::ReadWav(wav);
      for (size_t i = 0; file.ok && i < file.Frames(); ++i) pcm.samples.push_back(file.samples[i * size_t(file.channels)]);
    }
    unlink(midi.c_str());
    unlink(wav.c_str());
    return pcm;
  }
};

// A piano note at full volume released after 0.5 s (in its decay) and
// after 2 s: from the
// note-off on, no 20 ms window is louder than the last one before it, as in
// fluidsynth, and where the note had come to and how fast the release falls
// agree with fluidsynth within 6 dB.
TEST_F(ReferenceRender, ReleaseFallsFromTheLevelReached) {
  for (double held : {0.5, 2.0}) {
    SCOPED_TRACE("held " + std::to_string(held) + " s");
    uint32_t ticks = uint32_t(held * kSecond);
    Bytes song =
        Song(Concat({Ev(0, {0xB0, 7, 127}), Ev(0, {0x90, 60, 127}), Ev(ticks, {0x80, 60, 0}), End(kSecond)}));
    size_t off = size_t(ticks) * kRate / kSecond;
    struct Curve {
      double reached, loudestAfter, after200ms;
    } curves[2];
    Pcm renders[2] = {Ours(song), Fluidsynth(song)};
    for (int r = 0; r < 2; ++r) {
      const Pcm& pcm = renders[r];
      ASSERT_GT(pcm.samples.size(), off + kRate / 2) << (r == 0 ? "ours" : "fluidsynth");
      double peak = -std::numeric_limits<double>::infinity();
      for (size_t at = 0; at + kWindow <= off; at += kWindow) peak = std::max(peak, pcm.Level(at));
      double before = pcm.Level(off - kWindow);
      double loudest = -std::numeric_limits<double>::infinity();
      for (size_t at = off; at < off + kRate * 9 / 10; at += kWindow) loudest = std::max(loudest, pcm.Level(at));
      curves[r] = {before - peak, loudest - before, pcm.Level(off + kRate / 5) - before};
      EXPECT_LE(curves[r].loudestAfter, 0.5) << (r == 0 ? "ours" : "fluidsynth") << " rises after the note-off";
    }
    EXPECT_NEAR(curves[0].reached, curves[1].reached, 6.0) << "level at note-off, dB below the peak";
    EXPECT_NEAR(curves[0].after200ms, curves[1].after200ms, 6.0) << "fall over the first 200 ms";
  }
}

// A snare hit without note-off sounds as one closed after an eighth note,
// and a piano note held by a pedal never lifted sounds as one held to the
// end of the track; fluidsynth renders both pairs alike too.
TEST_F(ReferenceRender, NotesNeverStoppedSound) {
  struct Case {
    const char* name;
    Bytes open, closed;
    size_t at;  // where the levels are compared
  } cases[] = {
      {"snare without note-off", Song(Concat({Ev(0, {0x99, 38, 100}), End(2 * kSecond)})),
       Song(Concat({Ev(0, {0x99, 38, 100}), Ev(240, {0x89, 38, 0}), End(2 * kSecond - 240)})), 0},
      {"pedal never lifted",
       Song(Concat({Ev(0, {0xB0, 64, 127}), Ev(0, {0x90, 60, 100}), Ev(kSecond, {0x80, 60, 0}), End(kSecond)})),
       Song(Concat({Ev(0, {0x90, 60, 100}), Ev(2 * kSecond, {0x80, 60, 0}), End(0)})), kRate * 3 / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool reference : {false, true}) {
      SCOPED_TRACE(reference ? "fluidsynth" : "ours");
      Pcm open = reference ? Fluidsynth(c.open) : Ours(c.open);
      Pcm closed = reference ? Fluidsynth(c.closed) : Ours(c.closed);
      double level = open.Level(c.at, 2205);
      EXPECT_GT(level, -90.0) << "the note sounds";
      EXPECT_NEAR(level, closed.Level(c.at, 2205), 1.0);
    }
  }
}

// Channel volume or expression 0: our rendering is exact silence; fluidsynth
// renders it at least 60 dB below volume 100.
TEST_F(ReferenceRender, MutedChannelIsSilent) {
  auto song = [](uint8_t controller, uint8_t value) {
    return Song(Concat({Ev(0, {0xB0, controller, value}), Ev(0, {0x90, 60, 100}), Ev(kSecond, {0x80, 60, 0}),
                        End(kSecond)}));
  };
  double oursFull = Ours(song(7, 100)).Level(0, kRate), theirsFull = Fluidsynth(song(7, 100)).Level(0, kRate);
  ASSERT_GT(oursFull, -60.0);
  for (uint8_t controller : {7, 11}) {
    SCOPED_TRACE(controller == 7 ? "volume 0" : "expression 0");
    Pcm ours = Ours(song(controller, 0));
    ASSERT_FALSE(ours.samples.empty());
    for (short s : ours.samples) ASSERT_EQ(s, 0);
    EXPECT_LT(Fluidsynth(song(controller, 0)).Level(0, kRate) - theirsFull, -60.0);
  }
}

}  // namespace

}  // namespace vz
