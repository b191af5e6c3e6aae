// libFuzzer target: standard MIDI and MFi melodies through the decoder's
// setup (both parse passes) and a short render at the start and in the
// middle of the melody. Every program of bank 0 and the drum kit have an
// instrument of a small generated set, so every note is built: looped and
// unlooped, 8- and 16-bit, 22050 and 44100 Hz waves, with and without an
// envelope. VZ_DLS may name another set.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "DlsWriter.h"
#include "sound/synth/CMidiDecomp.h"
#include "sound/synth/CPatchManager.h"

namespace {

constexpr long kRenderFrames = 2048;

std::string setPath;

dls::Wave Sine(uint32_t rate, uint16_t bits, size_t frames) {
  dls::Wave wave;
  wave.sampleRate = rate;
  wave.bitsPerSample = bits;
  for (size_t i = 0; i < frames; ++i) {
    double s = std::sin(2 * M_PI * double(i) / 50.0);
    if (bits == 8) {
      wave.data.push_back(uint8_t(128 + int(100 * s)));
    } else {
      int16_t v = int16_t(20000 * s);
      wave.data.push_back(uint8_t(v & 0xFF));
      wave.data.push_back(uint8_t((uint16_t(v) >> 8) & 0xFF));
    }
  }
  return wave;
}

// Program p plays wave p % 3, looped when p is even, with an envelope when
// p % 4 < 2; the drum kit plays the 8-bit wave unlooped.
dls::Set FuzzSet() {
  dls::Set set;
  set.waves = {Sine(22050, 16, 1000), Sine(44100, 16, 3000), Sine(22050, 8, 777)};
  for (uint32_t program = 0; program <= 128; ++program) {
    dls::Instrument ins;
    ins.program = program & 0x7F;
    ins.bank = program == 128 ? 0x80000000u : 0;
    dls::Region region;
    region.waveIndex = program % 3;
    region.unityNote = uint16_t(48 + program % 24);
    region.fineTune = int16_t(int(program % 7) * 10 - 30);
    if (program % 2 == 0 && program != 128) region.loops = {{100, 500}};
    ins.regions = {region};
    ins.hasArticulation = program % 4 < 2;
    if (ins.hasArticulation)
      ins.connections = {{0, 0, dls::kDestAttack, 0, -600000000},
                         {0, 0, dls::kDestDecay, 0, -100000000},
                         {0, 0, dls::kDestSustain, 0, 400 * 65536},
                         {0, 0, dls::kDestRelease, 0, -200000000}};
    set.instruments.push_back(ins);
  }
  return set;
}

void AttachFuzzSet() {
  char pattern[] = "/tmp/vz-fuzz-melody-XXXXXX";
  int fd = mkstemp(pattern);
  if (fd < 0) std::abort();
  std::vector<uint8_t> image = dls::Write(FuzzSet());
  if (write(fd, image.data(), image.size()) != ssize_t(image.size())) std::abort();
  close(fd);
  setPath = pattern;
  setenv("VZ_DLS", pattern, 1);
  std::atexit([] { unlink(setPath.c_str()); });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (std::getenv("VZ_DLS") == nullptr) AttachFuzzSet();
  CPatchManager::GetInstance();  // attaches the set once, outside the measured inputs
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  // The decoder reads the image in place; a copy of exactly `size` bytes
  // lets the address checker see a read one past the end.
  std::vector<unsigned char> image(bytes, bytes + size);
  CSound sound{0, image.data(), static_cast<uint32_t>(size)};
  CMidiDecomp decoder;
  // Most inputs render every channel; the input's length picks one now and then.
  if (size % 4 == 0) decoder.SetChannelFilter(static_cast<unsigned char>(size / 4 % 17));
  if (!decoder.Setup(&sound, false)) return 0;
  std::vector<short> pcm(kRenderFrames);
  decoder.Decompress(pcm.data(), kRenderFrames);
  // Skip to the middle without rendering, then render from there.
  long middle = static_cast<long>(sound.m_totalFrames / 2);
  if (middle > kRenderFrames) decoder.Decompress(nullptr, middle - kRenderFrames);
  decoder.Decompress(pcm.data(), kRenderFrames);
  CMidiDecomp::drumChannel = 9;  // an MFi melody may have moved it; each input starts alike
  return 0;
}
