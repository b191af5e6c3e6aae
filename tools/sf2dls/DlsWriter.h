#pragma once
// Writes a DLS level-1 instrument set (RIFF "DLS ") from a plain description:
// instruments with regions and an instrument-level articulation, and a pool
// of mono PCM waves.
#include <cstdint>
#include <vector>

namespace vzh::dls {

struct Wave {
  uint32_t sampleRate = 22050;
  uint16_t bitsPerSample = 16;
  std::vector<uint8_t> data;  // little-endian 16-bit or unsigned 8-bit frames
};

struct Loop {
  uint32_t start = 0;
  uint32_t length = 0;
};

struct Region {
  uint16_t keyLow = 0, keyHigh = 127, velocityLow = 0, velocityHigh = 127;
  uint16_t unityNote = 60;
  int16_t fineTune = 0;  // cents
  int32_t attenuation = 0;
  std::vector<Loop> loops;
  uint32_t waveIndex = 0;
};

struct Connection {
  uint16_t source = 0, control = 0, destination = 0, transform = 0;
  int32_t scale = 0;
};

struct Instrument {
  uint32_t bank = 0;  // bit 31: drum instrument
  uint32_t program = 0;
  std::vector<Region> regions;
  bool hasArticulation = false;
  std::vector<Connection> connections;  // of the instrument's one "art1"
};

struct Set {
  std::vector<Instrument> instruments;
  std::vector<Wave> waves;
};

// DLS connection values of the volume envelope.
constexpr uint16_t kDestAttack = 0x0206;
constexpr uint16_t kDestDecay = 0x0207;
constexpr uint16_t kDestRelease = 0x0209;
constexpr uint16_t kDestSustain = 0x020A;
constexpr uint16_t kSourceVelocity = 2;
constexpr uint16_t kSourceKey = 3;

std::vector<uint8_t> Write(const Set& set);

}  // namespace vzh::dls
