#pragma once
// Sound helpers for tests, benchmarks and vzhost: the built decoder library,
// MP3 images made with sox and lame, and reading back what the WAV sink wrote.
#include <stdint.h>

#include <string>
#include <vector>

namespace vzh {

// The sound decoder library built with the project, or "" when it was not.
std::string SoundDecoderLibraryPath();

bool ReadFileBytes(const std::string& path, std::vector<unsigned char>* bytes);

// A sine tone of `seconds` at `rate` Hz with `channels`, encoded by lame with
// `lameOptions` (for example "-b 128 -t"). Returns the MP3's path, or "" when
// sox or lame failed.
std::string MakeMp3(const std::string& dir, const std::string& name, int rate, int channels,
                    double seconds, const std::string& lameOptions);

struct WavFile {
  bool ok = false;  // a well-formed 16-bit PCM WAV file
  uint32_t rate = 0;
  int channels = 0;
  uint32_t declaredBytes = 0;  // the data chunk's size field
  std::vector<int16_t> samples;
  size_t Frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
};
WavFile ReadWav(const std::string& path);
// The frame count the header of a WAV file declares (0 when unreadable):
// cheap enough to poll while a sound plays.
size_t WavFrames(const std::string& path);

// The frequency of a pure tone in the first channel, from its zero
// crossings: enough to tell a tone played at the wrong rate.
double ToneFrequency(const WavFile& wav);

}  // namespace vzh
