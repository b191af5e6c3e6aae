// vzhost play / mp3info, and the sound demo scenarios: an MP3 event sound and
// a PCM stream sound rendered to WAV files.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "harness/Library.h"
#include "harness/SoundFixtures.h"
#include "harness/TempFolder.h"
#include "sound/MP3Header.h"
#include "util/Settings.h"
#include "vorazaduz/Sound.h"
#include "vzhost/Command.h"
#include "vzhost/Console.h"
#include "vzhost/DemoFiles.h"
#include "vzhost/Invocation.h"

namespace {

// Milliseconds for each tick while a sound plays. PlayAndWait also divides by it to turn a time
// limit into a number of ticks.
const int kTickMs = 10;
// Shared by play and mp3info. Each command's table below lists the ones it can return, so a new
// use of a status has to be added there as well.
enum PlayStatus {
  kUnreadable = 4,
  kNotASound = 5,
  kOutputNotWritable = 6,
  kUnsupportedOutput = 7,
  kSilentMelody = 8,
  kPlayFailed = 9,
};

// What an MP3's headers say about its length: the first frame's size as
// for a constant bitrate, so for a VBR stream an estimate.
struct Mp3Estimate {
  bool found = false;
  unsigned long samples = 0;
  unsigned short rate = 0;
  int channels = 0;
  // The samples are counted per channel: 88200 samples at 44100 Hz last 2 s, in mono or stereo. A
  // rate of 0 gives 0, which PlayAndWait takes as an unknown length.
  double Seconds() const { return rate != 0 ? static_cast<double>(samples) / rate : 0.0; }
};

Mp3Estimate EstimateMp3(const std::vector<unsigned char>& image) {
  Mp3Estimate e;
  // A header with a rate of 0 counts as not found, so `found` also promises that Seconds() divided
  // by a real rate.
  e.found = vz::GetMP3SoundInfo(image.data(), image.size(), &e.samples, &e.rate, &e.channels) != 0 &&
            e.rate != 0;
  return e;
}

bool IsMelody(const std::vector<unsigned char>& image) {
  // Standard MIDI files start with "MThd" and MFi melodies with "melo". The size test comes first
  // because memcmp would read past the end of a shorter image.
  return image.size() >= 4 && (std::memcmp(image.data(), "MThd", 4) == 0 ||
                               std::memcmp(image.data(), "melo", 4) == 0);
}

// The instrument set the synthesizer reads: VZ_DLS, else instruments.dls
// in the player's data folder.
std::string InstrumentSetPath() {
  std::string given = vz::settings::Get("VZ_DLS");
  return !given.empty() ? given : vz::settings::Get("VZ_PLAYER_DATA_DIR") + "/instruments.dls";
}

std::string Clock(double seconds) {
  char text[32];
  // Minutes and seconds with one decimal, the seconds padded to four characters: 65.5 becomes
  // "1:05.5".
  std::snprintf(text, sizeof text, "%d:%04.1f", static_cast<int>(seconds) / 60,
                seconds - 60 * (static_cast<int>(seconds) / 60));
  return text;
}

struct PlayOutcome {
  // The callers tell three cases apart: 1 means playing has begun, -2 that the library does not
  // recognise the data, and anything else a failure of the device or decoder.
  int result = 0;         // SI_PlaySound's
  bool finished = false;  // the end was reported
};

// Plays `image` through SI_PlaySound and waits for soundStatus(1), at most
// `limitSeconds`, showing position and length (`length` 0: unknown).
PlayOutcome PlayAndWait(vzh::Harness& h, const std::vector<unsigned char>& image,
                        unsigned long loops, double limitSeconds, double length) {
  // The library is stopped on every path out of here, whether or not the sound started. A harness
  // therefore serves one call, and a WAV file being rendered can be read once this returns.
  PlayOutcome outcome;
  void* data = const_cast<unsigned char*>(image.data());
  outcome.result = h.library.T().initSoundControlFncsTable.SI_PlaySound(h.Handle(), data,
                                                                        image.size(), loops);
  if (outcome.result == 1) {
    vzh::Console& console = vzh::Console::Get();
    auto start = std::chrono::steady_clock::now();
    // A limit of 30 s becomes 3000 ticks of 10 ms. The limit is counted in ticks, so it is no
    // exact measure of wall-clock time.
    int maxTicks = static_cast<int>(limitSeconds * 1000 / kTickMs), ticks = 0;
    outcome.finished = h.TickUntil(
        [&] {
          // The position line is refreshed on every 20th check, about every 200 ms at this tick
          // length. It shows wall-clock time since the start, not a position reported by the
          // library.
          if (++ticks % 20 == 0) {
            double at = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            console.Progress("playing " + Clock(at) + (length > 0 ? " / " + Clock(length) : ""));
          }
          // The end is recognised by count and not by value: the first soundStatus report belongs
          // to the start and the second to the end.
          return h.engine.CountCalls("soundStatus") >= 2;
        },
        maxTicks, kTickMs);
    console.EndProgress();
  }
  h.library.Stop();
  return outcome;
}

// The synthesizer's line saying that its notes are silent, since `mark`.
bool SilentMelodyLogged(uint64_t mark, std::string* why) {
  vzh::LogLine line;
  auto silent = [](const vzh::LogLine& l) {
    // 19 is the length of "melody instruments:" and must change with it. The word "silent" may
    // stand anywhere in the rest of the line.
    return l.text.compare(0, 19, "melody instruments:") == 0 &&
           l.text.find("silent") != std::string::npos;
  };
  // `why` is left as it was when no such line is found.
  if (!vzh::Console::Get().NewestLog(mark, silent, &line)) return false;
  *why = line.text;
  return true;
}

// Checks the output before the sound plays: the WAV sink would otherwise
// fall back to no output at all.
int CheckOutput(const std::string& out) {
  // The size test guards the subtraction, which would wrap for a name shorter than four
  // characters. The comparison is case-sensitive, so "a.WAV" is refused.
  if (out.size() < 4 || out.compare(out.size() - 4, 4, ".wav") != 0)
    return vzh::Fail("play", kUnsupportedOutput, "cannot render into " + out,
                        "only WAV output is supported (a name ending in .wav)");
  // Opening without O_TRUNC proves the file can be written yet keeps the contents of an existing
  // one. A file that did not exist is left behind empty.
  int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return vzh::Fail("play", kOutputNotWritable, "cannot write " + out, std::strerror(errno));
  close(fd);
  return vzh::kSuccess;
}

// Everything that can be refused without the library is checked first: arguments, input file,
// instrument set, output. The environment is changed only after those checks and before the
// harness starts the library.
int RunPlay(const vzh::Invocation& call) {
  if (call.Operands().size() != 1) return call.UsageError("expected one FILE");
  const std::string& file = call.Operands()[0];
  std::string out = call.Value("output");
  long long loops = 1;
  // The upper bound keeps the count within 32 bits, so the later cast to unsigned long loses
  // nothing even where that type is 32 bits wide.
  if (call.Has("loops") && !vzh::ParseNumber(call.Value("loops"), 1, UINT32_MAX, &loops))
    return call.UsageError("--loops wants a positive number, not '" + call.Value("loops") + "'");
  // Set before anything plays. Rendering into a file implies quiet, since the position line
  // follows the wall clock and would say nothing about a rendering that runs faster.
  vzh::Console::Get().SetQuiet(call.Has("quiet") || !out.empty());
  std::vector<unsigned char> image;
  if (!vzh::ReadFileBytes(file, &image))
    return vzh::Fail("play", kUnreadable, "cannot read " + file, std::strerror(errno));
  bool allowSilent = call.Has("allow-silent");
  // Only melodies need an instrument set, so an MP3 passes without one. This finds a set that is
  // missing or unreadable; one that opens but yields no sound is caught after playing by
  // SilentMelodyLogged.
  if (IsMelody(image) && !allowSilent && access(InstrumentSetPath().c_str(), R_OK) != 0)
    return vzh::Fail("play", kSilentMelody, file + " would play silent",
                        "no instrument set " + InstrumentSetPath() + " (" + std::strerror(errno) +
                            "; VZ_DLS names one, --allow-silent plays anyway)");
  if (!out.empty()) {
    int status = CheckOutput(out);
    if (status != vzh::kSuccess) return status;
    // The last argument makes setenv replace a value the user had set, so --output wins over
    // VZ_AUDIO_OUT.
    setenv("VZ_AUDIO_OUT", out.c_str(), 1);
    setenv("VZ_AUDIO_FAST", "1", 1);  // rendering to a file need not wait for real time
  }
  // An MP3 says about how long it lasts (a VBR stream up to several times
  // that); a melody gets ten minutes a pass.
  Mp3Estimate mp3 = EstimateMp3(image);
  // The limit for one pass, multiplied by the loops below with 10 s added. An MP3 estimated at 180
  // s and played twice gets 2 * 1800 + 10 = 3610 s, a melody played once 610 s.
  double seconds = mp3.found ? 10.0 * mp3.Seconds() : 600.0;
  vzh::Harness h;
  if (!vzh::StartForCommand(h, "play")) return vzh::kNoLibrary;
  // Taken after the start, so that only lines logged while this file plays can mark it as silent.
  uint64_t mark = vzh::Console::Get().Mark();
  PlayOutcome played = PlayAndWait(h, image, static_cast<unsigned long>(loops),
                                   seconds * static_cast<double>(loops) + 10.0, mp3.Seconds() * static_cast<double>(loops));
  if (played.result == -2)
    return vzh::Fail("play", kNotASound, "cannot play " + file,
                        "not an MP3, standard MIDI file or MFi melody the library recognises");
  if (played.result != 1)
    return vzh::Fail("play", kPlayFailed, "cannot play " + file,
                        "SI_PlaySound returned " + std::to_string(played.result) +
                            " (device or decoder failure)");
  std::string why;
  // This comes before the test for a missing end, so a silent melody is reported as such even if
  // its end never came. The rendering is deleted so that no silent file passes for a result.
  if (!allowSilent && SilentMelodyLogged(mark, &why)) {
    if (!out.empty()) std::remove(out.c_str());
    return vzh::Fail("play", kSilentMelody, file + " played silent",
                        why + " (--allow-silent keeps such a rendering)");
  }
  if (!played.finished) return vzh::Fail("play", kPlayFailed, "no end of " + file + " reported");
  vzh::Print("played %s%s%s\n", file.c_str(), out.empty() ? "" : " into ", out.c_str());
  return vzh::kSuccess;
}

// The length the library's decoder gives: the sound rendered into a
// scratch WAV file and its frames counted.
bool DecodedSeconds(const std::vector<unsigned char>& image, double* seconds) {
  // The rendering goes into a temporary folder of its own, which is removed on success and failure
  // alike once it has been made.
  std::string dir = vzh::MakeTempDir("vzhost-mp3info");
  if (dir.empty()) return false;
  std::string wav = dir + "/decoded.wav";
  setenv("VZ_AUDIO_OUT", wav.c_str(), 1);
  setenv("VZ_AUDIO_FAST", "1", 1);
  vzh::Harness h;
  bool ok = vzh::StartForCommand(h, "mp3info");
  // The estimate may be far too short for a VBR stream, hence ten times its length plus 10 s as
  // the limit. The length passed on is 0, so the progress line shows no total.
  PlayOutcome played = ok ? PlayAndWait(h, image, 1, 10.0 * EstimateMp3(image).Seconds() + 10.0, 0)
                          : PlayOutcome{};
  // Order matters: PlayAndWait has stopped the library, the file is read into memory, and only
  // then is the folder deleted.
  vzh::WavFile decoded = vzh::ReadWav(wav);
  vzh::RemoveTree(dir);
  // Each condition must hold before the frames are trusted as a length. A nonzero rate also keeps
  // the division below valid, and `seconds` is written only on success.
  ok = ok && played.result == 1 && played.finished && decoded.ok && decoded.rate != 0;
  if (ok) *seconds = static_cast<double>(decoded.Frames()) / decoded.rate;
  return ok;
}

int RunMp3Info(const vzh::Invocation& call) {
  if (call.Operands().size() != 1) return call.UsageError("expected one FILE");
  const std::string& file = call.Operands()[0];
  std::vector<unsigned char> image;
  if (!vzh::ReadFileBytes(file, &image))
    return vzh::Fail("mp3info", kUnreadable, "cannot read " + file, std::strerror(errno));
  Mp3Estimate mp3 = EstimateMp3(image);
  // Without --decode the command goes no further than the headers, so it works without the library
  // being loaded. With it, the estimate is printed first and stays visible even if decoding fails.
  if (!mp3.found) return vzh::Fail("mp3info", kNotASound, file + ": no MPEG audio stream found");
  vzh::Print("rate %u Hz, channels %d, samples %lu, duration %.3f s (estimated from the first "
                "frame's bitrate)\n",
                mp3.rate, mp3.channels, mp3.samples, mp3.Seconds());
  if (!call.Has("decode")) return vzh::kSuccess;
  double seconds = 0;
  if (!DecodedSeconds(image, &seconds))
    return vzh::Fail("mp3info", kPlayFailed, "cannot decode " + file, "the decoder rendered nothing");
  vzh::Print("decoded duration %.3f s\n", seconds);
  return vzh::kSuccess;
}

bool DemoMp3EventSound() {
  std::string dir = vzh::DemoFolder();
  if (dir.empty()) return false;
  // The sound is made by external tools, sox and lame, so this scenario fails on a machine without
  // them.
  std::string mp3 = vzh::MakeMp3(dir, "tone", 44100, 2, 2.0, "-b 128");
  std::vector<unsigned char> image;
  if (mp3.empty() || !vzh::ReadFileBytes(mp3, &image)) {
    vzh::Print("cannot make an MP3 with sox and lame\n");
    return false;
  }
  vzh::DemoFile("tone.mp3");
  std::string wav = vzh::DemoFile("mp3-event-sound.wav");
  setenv("VZ_AUDIO_OUT", wav.c_str(), 1);
  setenv("VZ_AUDIO_FAST", "1", 1);
  vzh::Harness h;
  if (!vzh::StartForDemo(h)) return false;
  PlayOutcome played = PlayAndWait(h, image, 1, 20.0, 0);
  vzh::WavFile out = vzh::ReadWav(wav);
  vzh::Print("2 s 440 Hz MP3 (%zu bytes): SI_PlaySound %d, end reported: %s\n", image.size(),
                played.result, played.finished ? "yes" : "no");
  vzh::Print("rendered %s: %u Hz, %d channels, %.3f s, tone %.0f Hz\n", wav.c_str(), out.rate,
                out.channels, out.ok ? static_cast<double>(out.Frames()) / out.rate : 0.0,
                vzh::ToneFrequency(out));
  // The length may differ by 0.1 s, or 4410 frames at 44100 Hz, because MP3 encoding pads the
  // sound to whole frames and adds a delay.
  return played.result == 1 && played.finished && out.ok &&
         std::fabs(out.Frames() / 44100.0 - 2.0) < 0.1;
}

// The engine's side of stream sound: learn the block size, keep eight blocks
// outstanding, push the next one whenever one has played.
bool DemoPcmStreamSound() {
  std::string wav = vzh::DemoFile("pcm-stream-sound.wav");
  if (wav.empty()) return false;
  setenv("VZ_AUDIO_OUT", wav.c_str(), 1);
  setenv("VZ_AUDIO_FAST", "1", 1);
  vzh::Harness h;
  if (!vzh::StartForDemo(h)) return false;
  int blockBytes = 0;
  // The block size comes from the library through this callback. updateSoundInfo must therefore
  // run before `block` is sized, or the buffer would have no samples.
  h.engine.onSoundInfoChanged = [&](EI_StreamSoundInfo*, StreamBufferInfo* buffer) {
    blockBytes = buffer->bufferBytes;
  };
  h.library.Object()->updateSoundInfo(0, nullptr);
  const SI_SoundControlFncs& sound = h.library.T().initSoundControlFncsTable;
  sound.SI_OpenStreamSoundDevice(h.Handle());
  const int kBlocks = 20;
  // Two bytes per 16-bit sample. Left and right alternate, so two samples make one frame.
  std::vector<int16_t> block(static_cast<size_t>(blockBytes) / 2);
  int pushed = 0;
  auto push = [&] {
    for (size_t i = 0; i < block.size(); i += 2) {  // 22050 Hz stereo, 441 Hz
      // Counting frames across blocks keeps the sine free of jumps where blocks meet. With blocks
      // of 4000 bytes, 2000 samples or 1000 frames, the third block (pushed is 2) starts at frame
      // 2000.
      size_t frame = static_cast<size_t>(pushed) * block.size() / 2 + i / 2;
      block[i] = block[i + 1] =
          static_cast<int16_t>(8000 * std::sin(2 * M_PI * 441.0 * frame / 22050.0));
    }
    sound.SI_PlayStreamSoundBuffer(h.Handle(), block.data());
    ++pushed;
  };
  // Each block reported as played makes room for one more. The eight pushed up front and twelve
  // from here make kBlocks, after which the queue runs dry.
  h.engine.onStreamBufferPlayed = [&] {
    if (pushed < kBlocks) push();
  };
  while (pushed < 8) push();
  h.TickUntil([&] { return h.engine.CountCalls("streamBufferPlayed") >= kBlocks; }, 2000, 2);
  // Counted before the device is closed, so reports caused by the close cannot stand in for blocks
  // that were played.
  int played = h.engine.CountCalls("streamBufferPlayed");
  sound.SI_CloseStreamSoundDevice(h.Handle());
  h.library.Stop();
  vzh::WavFile out = vzh::ReadWav(wav);
  vzh::Print("%d blocks of %d bytes pushed, %d reported played\n", pushed, blockBytes, played);
  vzh::Print("rendered %s: %u Hz, %d channels, %zu frames, tone %.0f Hz\n", wav.c_str(), out.rate,
              out.channels, out.Frames(), vzh::ToneFrequency(out));
  // A frame takes 4 bytes, two channels of 16 bits: 20 blocks of 4000 bytes must give exactly
  // 20000 frames. Nothing is lossy here, so no margin is allowed.
  return played == kBlocks && out.ok &&
         out.Frames() == static_cast<size_t>(kBlocks) * static_cast<size_t>(blockBytes) / 4;
}

}  // namespace

// The 0 in place of a letter makes --allow-silent a long-only option, and a null value name marks
// a flag that takes no argument.
VZHOST_COMMAND("play", "FILE",
               "play an MP3, SMF or MFi image through SI_PlaySound until it ends, in real time "
               "or (-o) rendered into a WAV file",
               {{"output", 'o', "OUT.wav", "render into a WAV file, not in real time"},
                {"loops", 'l', "N", "play N times (default 1)"},
                {"allow-silent", 0, nullptr, "play a melody even without a usable instrument set"},
                {"quiet", 'q', nullptr, "no position line"}},
               {{kUnreadable, "FILE cannot be read"},
                {kNotASound, "FILE is no sound the library plays"},
                {kOutputNotWritable, "the output file cannot be written"},
                {kUnsupportedOutput, "the output is not a .wav file"},
                {kSilentMelody, "a melody without a usable instrument set (refused unless --allow-silent)"},
                {kPlayFailed, "the device or the decoder failed, or no end was reported"}},
               RunPlay);
VZHOST_COMMAND("mp3info", "FILE",
               "print the rate, channels, samples and duration of an MP3 (an estimate from its "
               "first frame; --decode for the decoded length)",
               {{"decode", 'd', nullptr, "also decode it through the library and print that length"}},
               {{kUnreadable, "FILE cannot be read"},
                {kNotASound, "no MPEG audio stream in FILE"},
                {kPlayFailed, "the decoder failed (--decode)"}},
               RunMp3Info);
VZHOST_DEMO("sound: MP3 event sound to WAV", 70, DemoMp3EventSound);
VZHOST_DEMO("sound: PCM stream sound to WAV", 71, DemoPcmStreamSound);
