#pragma once
// A SoundFont 2 file read into its preset, instrument and sample tables.
#include <cstdint>
#include <string>
#include <vector>

namespace vzh::sf2 {

// Generator operators the converter uses.
enum Generator : uint16_t {
  kStartOffset = 0,
  kEndOffset = 1,
  kLoopStartOffset = 2,
  kLoopEndOffset = 3,
  kStartCoarseOffset = 4,
  kEndCoarseOffset = 12,
  kAttackVolEnv = 34,
  kDecayVolEnv = 36,
  kSustainVolEnv = 37,
  kReleaseVolEnv = 38,
  kInstrument = 41,
  kInitialAttenuation = 48,
  kKeyRange = 43,
  kVelRange = 44,
  kLoopStartCoarseOffset = 45,
  kLoopEndCoarseOffset = 50,
  kCoarseTune = 51,
  kFineTune = 52,
  kSampleId = 53,
  kSampleModes = 54,
  kOverridingRootKey = 58,
  kGeneratorCount = 61,
};

// The generator values of one zone; `set` tells which were given.
struct Zone {
  int16_t value[kGeneratorCount] = {};
  bool set[kGeneratorCount] = {};
  int Get(Generator g, int fallback) const { return set[g] ? value[g] : fallback; }
  // Key or velocity range as low and high byte.
  int Low(Generator g) const { return set[g] ? uint16_t(value[g]) & 0xFF : 0; }
  int High(Generator g) const { return set[g] ? uint16_t(value[g]) >> 8 : 127; }
};

struct Preset {
  std::string name;
  uint16_t program = 0, bank = 0;
  Zone global;
  std::vector<Zone> zones;  // each with kInstrument
};

struct Instrument {
  std::string name;
  Zone global;
  std::vector<Zone> zones;  // each with kSampleId
};

struct Sample {
  std::string name;
  uint32_t start = 0, end = 0, loopStart = 0, loopEnd = 0, sampleRate = 0;
  uint8_t originalPitch = 60;
  int8_t pitchCorrection = 0;
  uint16_t type = 0;  // bit 15: ROM sample
};

struct File {
  std::vector<Preset> presets;
  std::vector<Instrument> instruments;
  std::vector<Sample> samples;
  std::vector<int16_t> sampleData;  // the 16-bit "smpl" pool
};

// Reads `path`; false with `error` set when it is not a usable SoundFont.
bool Read(const std::string& path, File* file, std::string* error);

}  // namespace vzh::sf2
