/*
 * Generates MP3 tones by running sox and lame through the shell, and reads WAV files back to check
 * their format, length and pitch. Both WAV readers expect one fixed 44-byte header and decode its
 * fields with the same little-endian helper. ReadWav validates the header and loads the samples
 * that ToneFrequency measures, while WavFrames trusts the header's size field alone.
 */
#include "harness/SoundFixtures.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace vzh {

bool ReadFileBytes(const std::string& path, std::vector<unsigned char>* bytes) {
  // Opening at the end makes tellg return the file's size.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  std::streamoff size = in.tellg();
  if (size < 0) return false;
  bytes->resize(static_cast<size_t>(size));
  in.seekg(0);
  return static_cast<bool>(in.read(reinterpret_cast<char*>(bytes->data()), size)) || size == 0;
}

std::string MakeMp3(const std::string& dir, const std::string& name, int rate, int channels,
                    double seconds, const std::string& lameOptions) {
  std::string wav = dir + "/" + name + ".wav";
  std::string mp3 = dir + "/" + name + ".mp3";
  std::ostringstream sox;
  sox << "sox -n -r " << rate << " -c " << channels << " '" << wav << "' synth " << seconds
      << " sine 440 gain -3 2>/dev/null";
  std::string lame = "lame --quiet " + lameOptions + " '" + wav + "' '" + mp3 + "' 2>/dev/null";
  // lame needs the WAV that sox writes, so it runs only after sox has succeeded. lameOptions goes
  // in unquoted so that the shell splits it into separate options.
  if (std::system(sox.str().c_str()) != 0 || std::system(lame.c_str()) != 0) return "";
  std::remove(wav.c_str());
  return mp3;
}

namespace {
// Starts at the highest byte: 44 AC 00 00 (hex) becomes 0xAC44, which is 44100.
uint32_t LE(const unsigned char* p, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
}  // namespace

WavFile ReadWav(const std::string& path) {
  WavFile wav;
  std::vector<unsigned char> b;
  if (!ReadFileBytes(path, &b) || b.size() < 44) return wav;
  // "data" must follow the 16-byte format block directly, at offset 36. A file with another chunk
  // in between is returned with `ok` false.
  if (std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVEfmt ", 8) != 0 ||
      std::memcmp(b.data() + 36, "data", 4) != 0)
    return wav;
  if (LE(&b[20], 2) != 1 || LE(&b[34], 2) != 16) return wav;
  wav.channels = static_cast<int>(LE(&b[22], 2));
  wav.rate = LE(&b[24], 4);
  wav.declaredBytes = LE(&b[40], 4);
  // The RIFF size leaves out its own first 8 bytes: 1000 data bytes need a RIFF size of 1036 and a
  // file of at least 1044 bytes.
  if (LE(&b[4], 4) != 36 + wav.declaredBytes || wav.declaredBytes > b.size() - 44) return wav;
  wav.samples.resize(wav.declaredBytes / 2);
  if (!wav.samples.empty()) std::memcpy(wav.samples.data(), b.data() + 44, wav.samples.size() * 2);
  wav.ok = true;
  return wav;
}

size_t WavFrames(const std::string& path) {
  unsigned char h[44];
  std::ifstream in(path, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return 0;
  uint32_t channels = LE(&h[22], 2);
  // A frame is 2 bytes per channel, so 176400 declared stereo bytes are 44100 frames.
  return channels != 0 ? LE(&h[40], 4) / (2 * channels) : 0;
}

double ToneFrequency(const WavFile& wav) {
  if (wav.channels <= 0 || wav.rate == 0 || wav.Frames() < 2) return 0.0;
  // Crossings count only after the signal has left a band around zero, so
  // coding noise in quiet stretches is not taken for cycles.
  const int kBand = 2000;
  size_t step = static_cast<size_t>(wav.channels);
  size_t first = 0, last = 0, cycles = 0;
  int side = 0;  // -1 below the band, +1 above, 0 not yet known
  for (size_t i = 0; i < wav.Frames(); ++i) {
    int v = wav.samples[i * step];
    // Only a move from below the band to above it counts. Inside the band `side` keeps its value,
    // so a slow crossing still counts once.
    if (v > kBand && side < 0) {
      if (cycles++ == 0) first = i;
      last = i;
    }
    if (v > kBand) side = 1;
    if (v < -kBand) side = -1;
  }
  if (cycles < 2) return 0.0;
  // N crossings enclose N - 1 periods: 5 crossings spanning 400 frames at 44100 Hz give 4 * 44100
  // / 400 = 441 Hz.
  return (cycles - 1) * static_cast<double>(wav.rate) / static_cast<double>(last - first);
}

}  // namespace vzh
