// vzhost play / mp3info, and the sound demo scenarios: an MP3 event sound and
// a PCM stream sound rendered to WAV files.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "harness/Library.h"
#include "harness/SoundFixtures.h"
#include "sound/MP3Header.h"
#include "vorazaduz/Sound.h"
#include "vzhost/Command.h"

namespace {

const int kTickMs = 10;

bool DanglingOption(const vzhost::Args& args, const char* name) {
  return !args.empty() && args.back() == name;
}

// Plays `image` through SI_PlaySound and waits for soundStatus(1), at most
// `limitSeconds`. Returns the SI_PlaySound result; *finished tells the wait.
int PlayAndWait(const std::vector<unsigned char>& image, unsigned long loops, double limitSeconds,
                bool* finished) {
  vzh::Harness h;
  *finished = false;
  if (!h.Start()) {
    std::fprintf(stderr, "cannot start the library: %s\n", h.library.Error().c_str());
    return 0;
  }
  void* data = const_cast<unsigned char*>(image.data());
  short result = h.library.T().initSoundControlFncsTable.SI_PlaySound(h.Handle(), data,
                                                                       image.size(), loops);
  if (result == 1) {
    int maxTicks = static_cast<int>(limitSeconds * 1000 / kTickMs);
    *finished = h.TickUntil([&] { return h.engine.CountCalls("soundStatus") >= 2; }, maxTicks,
                            kTickMs);
  }
  h.library.Stop();
  return result;
}

int RunPlay(const vzhost::Args& given) {
  vzhost::Args args = given;
  std::string out, loopsText = "1";
  if (DanglingOption(args, "-o") || DanglingOption(args, "--loops"))
    return vzhost::UsageError("play", "option '" + args.back() + "' needs a value");
  vzhost::TakeOption(args, "-o", &out);
  vzhost::TakeOption(args, "--loops", &loopsText);
  if (args.size() != 1) return vzhost::UsageError("play", "expected one FILE");
  char* end = nullptr;
  unsigned long loops = std::strtoul(loopsText.c_str(), &end, 10);
  if (loopsText.empty() || *end != '\0' || loops == 0)
    return vzhost::UsageError("play", "--loops wants a positive number, not '" + loopsText + "'");
  std::vector<unsigned char> image;
  if (!vzh::ReadFileBytes(args[0], &image)) {
    std::fprintf(stderr, "play: cannot read %s\n", args[0].c_str());
    return 1;
  }
  if (!out.empty()) {
    setenv("VZ_AUDIO_OUT", out.c_str(), 1);
    setenv("VZ_AUDIO_FAST", "1", 1);  // rendering to a file need not wait for real time
  }
  // An MP3 says about how long it lasts (a VBR stream up to several times
  // that); a melody gets ten minutes a pass.
  unsigned long samples = 0;
  unsigned short rate = 0;
  int channels = 0;
  double seconds = 600.0;
  if (GetMP3SoundInfo(image.data(), image.size(), &samples, &rate, &channels) && rate != 0)
    seconds = 10.0 * static_cast<double>(samples) / rate;
  bool finished = false;
  int result = PlayAndWait(image, loops, seconds * loops + 10.0, &finished);
  if (result != 1) {
    std::fprintf(stderr, "play: SI_PlaySound returned %d (%s)\n", result,
                 result == -2 ? "not a recognised sound" : "device or decoder failure");
    return 1;
  }
  std::printf("played %s%s%s\n", args[0].c_str(), out.empty() ? "" : " into ", out.c_str());
  if (!finished) {
    std::fprintf(stderr, "play: no end of sound reported\n");
    return 1;
  }
  return 0;
}

int RunMp3Info(const vzhost::Args& args) {
  if (args.size() != 1) return vzhost::UsageError("mp3info", "expected one FILE");
  std::vector<unsigned char> image;
  if (!vzh::ReadFileBytes(args[0], &image)) {
    std::fprintf(stderr, "mp3info: cannot read %s\n", args[0].c_str());
    return 1;
  }
  unsigned long samples = 0;
  unsigned short rate = 0;
  int channels = 0;
  if (!GetMP3SoundInfo(image.data(), image.size(), &samples, &rate, &channels)) {
    std::printf("%s: no MPEG audio stream found\n", args[0].c_str());
    return 1;
  }
  std::printf("rate %u Hz, channels %d, samples %lu, duration %.3f s\n", rate, channels, samples,
              static_cast<double>(samples) / rate);
  return 0;
}

std::string DemoDir() {
  std::string dir = vzh::MakeTempDir("vzhost-sound");
  if (dir.empty()) std::printf("cannot make a temporary directory\n");
  return dir;
}

bool DemoMp3EventSound() {
  std::string dir = DemoDir();
  if (dir.empty()) return false;
  std::string mp3 = vzh::MakeMp3(dir, "tone", 44100, 2, 2.0, "-b 128");
  std::vector<unsigned char> image;
  if (mp3.empty() || !vzh::ReadFileBytes(mp3, &image)) {
    std::printf("cannot make an MP3 with sox and lame\n");
    return false;
  }
  std::string wav = dir + "/mp3-event-sound.wav";
  setenv("VZ_AUDIO_OUT", wav.c_str(), 1);
  setenv("VZ_AUDIO_FAST", "1", 1);
  bool finished = false;
  int result = PlayAndWait(image, 1, 20.0, &finished);
  vzh::WavFile out = vzh::ReadWav(wav);
  std::printf("2 s 440 Hz MP3 (%zu bytes): SI_PlaySound %d, end reported: %s\n", image.size(),
              result, finished ? "yes" : "no");
  std::printf("rendered %s: %u Hz, %d channels, %.3f s, tone %.0f Hz\n", wav.c_str(), out.rate,
              out.channels, out.ok ? static_cast<double>(out.Frames()) / out.rate : 0.0,
              vzh::ToneFrequency(out));
  return result == 1 && finished && out.ok && std::fabs(out.Frames() / 44100.0 - 2.0) < 0.1;
}

// The engine's side of stream sound: learn the block size, keep eight blocks
// outstanding, push the next one whenever one has played.
bool DemoPcmStreamSound() {
  std::string dir = DemoDir();
  if (dir.empty()) return false;
  std::string wav = dir + "/pcm-stream-sound.wav";
  setenv("VZ_AUDIO_OUT", wav.c_str(), 1);
  setenv("VZ_AUDIO_FAST", "1", 1);
  vzh::Harness h;
  if (!vzhost::StartForDemo(h)) return false;
  int blockBytes = 0;
  h.engine.onSoundInfoChanged = [&](EI_StreamSoundInfo*, StreamBufferInfo* buffer) {
    blockBytes = buffer->bufferBytes;
  };
  h.library.Object()->updateSoundInfo(0, nullptr);
  const SI_SoundControlFncs& sound = h.library.T().initSoundControlFncsTable;
  sound.SI_OpenStreamSoundDevice(h.Handle());
  const int kBlocks = 20;
  std::vector<int16_t> block(static_cast<size_t>(blockBytes) / 2);
  int pushed = 0;
  auto push = [&] {
    for (size_t i = 0; i < block.size(); i += 2) {  // 22050 Hz stereo, 441 Hz
      size_t frame = static_cast<size_t>(pushed) * block.size() / 2 + i / 2;
      block[i] = block[i + 1] =
          static_cast<int16_t>(8000 * std::sin(2 * M_PI * 441.0 * frame / 22050.0));
    }
    sound.SI_PlayStreamSoundBuffer(h.Handle(), block.data());
    ++pushed;
  };
  h.engine.onStreamBufferPlayed = [&] {
    if (pushed < kBlocks) push();
  };
  while (pushed < 8) push();
  h.TickUntil([&] { return h.engine.CountCalls("streamBufferPlayed") >= kBlocks; }, 2000, 2);
  int played = h.engine.CountCalls("streamBufferPlayed");
  sound.SI_CloseStreamSoundDevice(h.Handle());
  h.library.Stop();
  vzh::WavFile out = vzh::ReadWav(wav);
  std::printf("%d blocks of %d bytes pushed, %d reported played\n", pushed, blockBytes, played);
  std::printf("rendered %s: %u Hz, %d channels, %zu frames, tone %.0f Hz\n", wav.c_str(), out.rate,
              out.channels, out.Frames(), vzh::ToneFrequency(out));
  return played == kBlocks && out.ok &&
         out.Frames() == static_cast<size_t>(kBlocks) * static_cast<size_t>(blockBytes) / 4;
}

}  // namespace

VZHOST_COMMAND("play", " FILE [-o out.wav] [--loops N]  play an MP3, SMF or MFi image through "
               "SI_PlaySound until it ends (-o: render into a WAV file, not in real time)",
               RunPlay);
VZHOST_COMMAND("mp3info", " FILE  print the rate, channels, samples and duration of an MP3",
               RunMp3Info);
VZHOST_DEMO("sound: MP3 event sound to WAV", 70, DemoMp3EventSound);
VZHOST_DEMO("sound: PCM stream sound to WAV", 71, DemoPcmStreamSound);
