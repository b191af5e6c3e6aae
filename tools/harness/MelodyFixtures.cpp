/*
 * Builds small sound data in memory: a two-instrument DLS set that is written to disk, and two
 * melodies returned as bytes. The set is computed from a sine and seeded noise, so each run gives
 * the same samples. Both melodies are assembled from the same tagged chunks, innermost first,
 * because a chunk's length is known only once its contents are complete.
 */
#include "harness/MelodyFixtures.h"

#include <cmath>
#include <cstdint>
#include <fstream>

#include "DlsWriter.h"

namespace vzh {
namespace {

using Bytes = std::vector<unsigned char>;

void Append(Bytes* out, std::initializer_list<unsigned char> bytes) { out->insert(out->end(), bytes); }

// Writes the four id characters, a big-endian 32-bit length and the data, with no padding; six
// data bytes give the length 00 00 00 06. The id needs at least four characters.
void Chunk(Bytes* out, const char* id, const Bytes& data) {
  uint32_t n = uint32_t(data.size());
  Append(out, {uint8_t(id[0]), uint8_t(id[1]), uint8_t(id[2]), uint8_t(id[3]), uint8_t(n >> 24),
               uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
  out->insert(out->end(), data.begin(), data.end());
}

// Stores each sample low byte first: -2 becomes FE FF.
vzh::dls::Wave SampleWave(const std::vector<int16_t>& samples) {
  vzh::dls::Wave wave;
  for (int16_t s : samples) {
    wave.data.push_back(uint8_t(s & 0xFF));
    wave.data.push_back(uint8_t((uint16_t(s) >> 8) & 0xFF));
  }
  return wave;
}

}  // namespace

bool WriteDemoInstrumentSet(const std::string& path) {
  std::vector<int16_t> sine(2000), noise(4000);
  for (size_t i = 0; i < sine.size(); ++i)  // 40 periods of 50 samples: 441 Hz
    sine[i] = int16_t(12000 * std::sin(2 * M_PI * double(i) / 50.0));
  uint32_t seed = 1;
  for (size_t i = 0; i < noise.size(); ++i) {
    seed = seed * 1103515245u + 12345u;
    // The random part lies in -16384 to 16383 and is scaled by the samples left over 4000: full at
    // i = 0, half at i = 2000. The product is computed as int, where 16384 * 4000 still fits.
    noise[i] = int16_t(int((seed >> 16) & 0x7FFF) - 16384) * int16_t(noise.size() - i) / 4000;
  }
  vzh::dls::Set set;
  set.waves = {SampleWave(sine), SampleWave(noise)};
  vzh::dls::Instrument melodic;
  vzh::dls::Region tone;
  tone.unityNote = 69;
  // The loop spans all 40 whole periods, so its end meets its start without a jump.
  tone.loops = {{0, 2000}};
  melodic.regions = {tone};
  melodic.hasArticulation = true;
  const int32_t kSecond = 0, kTenMs = -522494976;  // absolute time cents: 2^(x / 78643200) s
  // Sustain counts tenths of a percent times 65536, so 500 means half level; the release of -2 *
  // 78643200 is 2^-2, a quarter of a second.
  melodic.connections = {{0, 0, vzh::dls::kDestAttack, 0, kTenMs},
                         {0, 0, vzh::dls::kDestDecay, 0, kSecond},
                         {0, 0, vzh::dls::kDestSustain, 0, 500 * 65536},
                         {0, 0, vzh::dls::kDestRelease, 0, -2 * 78643200}};
  vzh::dls::Instrument drums;
  // The top bit of the bank marks a DLS drum kit.
  drums.bank = 0x80000000u;
  vzh::dls::Region hit;
  hit.waveIndex = 1;
  drums.regions = {hit};
  set.instruments = {melodic, drums};
  std::vector<uint8_t> image = vzh::dls::Write(set);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
  return bool(out);
}

std::vector<unsigned char> DemoSmfMelody() {
  Bytes track;
  Append(&track, {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});  // 500000 µs a quarter
  Append(&track, {0x00, 0x90, 69, 100, 0x87, 0x40, 0x80, 69, 0});  // 960 ticks: one second
  // 0x83 0x60 is a variable-length delta: 3 * 128 + 96 = 480 ticks, one quarter.
  for (unsigned char key : {60, 62, 64, 65, 67, 69, 71, 72})
    Append(&track, {0x00, 0x90, key, 90, 0x83, 0x60, 0x80, key, 0});
  Append(&track, {0x00, 0xFF, 0x2F, 0x00});
  Bytes file;
  Chunk(&file, "MThd", {0, 0, 0, 1, 0x01, 0xE0});
  Chunk(&file, "MTrk", track);
  return file;
}

std::vector<unsigned char> DemoMfiMelody() {
  // Notes of key 45 + (status & 0x3F) on channel 0, gate 40 ticks, a quarter apart.
  Bytes track = {0, 0x1B, 40, 48, 0x1D, 40, 48, 0x1F, 40, 48, 0x20, 96};
  Bytes body = {0, 3, 0, 0, 1};  // header: 3 bytes after the length, one track
  Chunk(&body, "trac", track);
  Bytes file;
  // The track chunk is nested in the body, so this length covers both: 5 header bytes, 8 of chunk
  // head and 12 of track make 25.
  Chunk(&file, "melo", body);
  return file;
}

}  // namespace vzh
