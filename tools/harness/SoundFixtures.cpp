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

std::string SoundDecoderLibraryPath() { return VZ_SOUND_DECODER_LIBRARY; }

std::string MakeTempDir(const std::string& prefix) {
  std::error_code error;
  std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) return "";
  std::string pattern = (base / (prefix + "-XXXXXX")).string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  return mkdtemp(buffer.data()) != nullptr ? std::string(buffer.data()) : std::string();
}

void RemoveTree(const std::string& dir) {
  std::error_code error;
  if (!dir.empty()) std::filesystem::remove_all(dir, error);
}

bool ReadFileBytes(const std::string& path, std::vector<unsigned char>* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

std::string MakeMp3(const std::string& dir, const std::string& name, int rate, int channels,
                    double seconds, const std::string& lameOptions) {
  std::string wav = dir + "/" + name + ".wav";
  std::string mp3 = dir + "/" + name + ".mp3";
  std::ostringstream sox;
  sox << "sox -n -r " << rate << " -c " << channels << " '" << wav << "' synth " << seconds
      << " sine 440 gain -3 2>/dev/null";
  std::string lame = "lame --quiet " + lameOptions + " '" + wav + "' '" + mp3 + "' 2>/dev/null";
  if (std::system(sox.str().c_str()) != 0 || std::system(lame.c_str()) != 0) return "";
  std::remove(wav.c_str());
  return mp3;
}

namespace {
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
  if (std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVEfmt ", 8) != 0 ||
      std::memcmp(b.data() + 36, "data", 4) != 0)
    return wav;
  if (LE(&b[20], 2) != 1 || LE(&b[34], 2) != 16) return wav;
  wav.channels = static_cast<int>(LE(&b[22], 2));
  wav.rate = LE(&b[24], 4);
  wav.declaredBytes = LE(&b[40], 4);
  if (LE(&b[4], 4) != 36 + wav.declaredBytes || wav.declaredBytes > b.size() - 44) return wav;
  wav.samples.resize(wav.declaredBytes / 2);
  if (!wav.samples.empty()) std::memcpy(wav.samples.data(), b.data() + 44, wav.samples.size() * 2);
  wav.ok = true;
  return wav;
}

double ToneFrequency(const WavFile& wav) {
  if (wav.channels <= 0 || wav.rate == 0 || wav.Frames() < 2) return 0.0;
  size_t crossings = 0;
  size_t frames = wav.Frames();
  size_t step = static_cast<size_t>(wav.channels);
  for (size_t i = 1; i < frames; ++i) {
    int16_t a = wav.samples[(i - 1) * step], b = wav.samples[i * step];
    if ((a < 0 && b >= 0) || (a >= 0 && b < 0)) ++crossings;
  }
  return crossings / 2.0 * wav.rate / static_cast<double>(frames);
}

}  // namespace vzh
