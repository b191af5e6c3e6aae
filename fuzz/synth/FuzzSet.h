#pragma once
// A small DLS level-1 set for the synthesizer's fuzz targets: every program
// of bank 0 and a drum kit, over looped and unlooped, 8- and 16-bit, 22050
// and 44100 Hz waves, with and without an envelope.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "DlsWriter.h"

namespace vz {

namespace fuzzset {

inline vzh::dls::Wave Sine(uint32_t rate, uint16_t bits, size_t frames) {
  vzh::dls::Wave wave;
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
inline vzh::dls::Set FuzzSet() {
  vzh::dls::Set set;
  set.waves = {Sine(22050, 16, 1000), Sine(44100, 16, 3000), Sine(22050, 8, 777)};
  for (uint32_t program = 0; program <= 128; ++program) {
    vzh::dls::Instrument ins;
    ins.program = program & 0x7F;
    ins.bank = program == 128 ? 0x80000000u : 0;
    vzh::dls::Region region;
    region.waveIndex = program % 3;
    region.unityNote = uint16_t(48 + program % 24);
    region.fineTune = int16_t(int(program % 7) * 10 - 30);
    if (program % 2 == 0 && program != 128) region.loops = {{100, 500}};
    ins.regions = {region};
    ins.hasArticulation = program % 4 < 2;
    if (ins.hasArticulation)
      ins.connections = {{0, 0, vzh::dls::kDestAttack, 0, -600000000},
                         {0, 0, vzh::dls::kDestDecay, 0, -100000000},
                         {0, 0, vzh::dls::kDestSustain, 0, 400 * 65536},
                         {0, 0, vzh::dls::kDestRelease, 0, -200000000}};
    set.instruments.push_back(ins);
  }
  return set;
}

// Writes the set to `path`; false when it cannot.
inline bool WriteFuzzSet(const std::string& path) {
  std::vector<uint8_t> image = vzh::dls::Write(FuzzSet());
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool written = std::fwrite(image.data(), 1, image.size(), file) == image.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace fuzzset

}  // namespace vz
