#include "Convert.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace vzh::sf2 {
namespace {

constexpr uint32_t kDrumBank = 0x80000000u;
constexpr int kDefaultTimeCents = -12000;  // SoundFont default: about a millisecond
// Waves are scaled down so that a chord of several loud notes does not
// saturate the 16-bit mix.
constexpr double kHeadroom = 0.6;

// A zone of an instrument as it sounds under one preset zone: instrument
// values over the instrument's global zone, plus the preset's additive ones.
struct Layer {
  const Zone* presetGlobal;
  const Zone* preset;
  const Zone* instrumentGlobal;
  const Zone* instrument;

  int Absolute(Generator g, int fallback) const {
    return instrument->Get(g, instrumentGlobal->Get(g, fallback));
  }
  int Relative(Generator g) const { return preset->Get(g, presetGlobal->Get(g, 0)); }
  int Sum(Generator g, int fallback) const { return Absolute(g, fallback) + Relative(g); }
  // A sample position moved by a fine offset generator and a coarse one, in
  // steps of 32768 samples.
  int64_t Moved(uint32_t position, Generator fine, Generator coarse) const {
    return int64_t(position) + Absolute(fine, 0) + 32768 * int64_t(Absolute(coarse, 0));
  }
  int RangeLow(Generator g) const {
    const Zone& own = instrument->set[g] ? *instrument : *instrumentGlobal;
    const Zone& outer = preset->set[g] ? *preset : *presetGlobal;
    return std::max(own.Low(g), outer.Low(g));
  }
  int RangeHigh(Generator g) const {
    const Zone& own = instrument->set[g] ? *instrument : *instrumentGlobal;
    const Zone& outer = preset->set[g] ? *preset : *presetGlobal;
    return std::min(own.High(g), outer.High(g));
  }
};

// Waves are shared by every region that plays the same stretch of a sample.
class WavePool {
 public:
  WavePool(const File& file, dls::Set* set) : m_file(file), m_set(set) {}

  // The wave index of [start, end) of the sample data, attenuated by
  // `centibels` (the synthesizer applies no attenuation of its own).
  uint32_t Add(uint32_t start, uint32_t end, uint32_t rate, int centibels) {
    auto key = std::make_tuple(start, end, rate, centibels);
    auto found = m_index.find(key);
    if (found != m_index.end()) return found->second;
    dls::Wave wave;
    wave.sampleRate = rate;
    wave.data.resize(size_t(end - start) * 2);
    double gain = kHeadroom * std::pow(10.0, -centibels / 200.0);
    for (uint32_t i = start; i < end; ++i) {
      int16_t v = int16_t(std::lround(m_file.sampleData[i] * gain));
      wave.data[2 * (i - start)] = uint8_t(v & 0xFF);
      wave.data[2 * (i - start) + 1] = uint8_t((uint16_t(v) >> 8) & 0xFF);
    }
    m_set->waves.push_back(std::move(wave));
    uint32_t index = uint32_t(m_set->waves.size() - 1);
    m_index[key] = index;
    return index;
  }

 private:
  const File& m_file;
  dls::Set* m_set;
  std::map<std::tuple<uint32_t, uint32_t, uint32_t, int>, uint32_t> m_index;
};

bool MakeRegion(const File& file, const Layer& layer, WavePool* pool, dls::Region* region) {
  int sampleId = layer.instrument->Get(kSampleId, -1);
  if (sampleId < 0 || size_t(sampleId) >= file.samples.size()) return false;
  const Sample& sample = file.samples[size_t(sampleId)];
  if (sample.type & 0x8000) return false;  // ROM samples have no data here
  region->keyLow = uint16_t(layer.RangeLow(kKeyRange));
  region->keyHigh = uint16_t(layer.RangeHigh(kKeyRange));
  region->velocityLow = uint16_t(layer.RangeLow(kVelRange));
  region->velocityHigh = uint16_t(layer.RangeHigh(kVelRange));
  if (region->keyLow > region->keyHigh || region->velocityLow > region->velocityHigh) return false;
  int64_t start = layer.Moved(sample.start, kStartOffset, kStartCoarseOffset);
  int64_t end = layer.Moved(sample.end, kEndOffset, kEndCoarseOffset);
  int64_t size = int64_t(file.sampleData.size());
  start = std::clamp<int64_t>(start, 0, size);
  end = std::clamp<int64_t>(end, start, size);
  if (end - start < 2) return false;
  int attenuation = std::clamp(layer.Sum(kInitialAttenuation, 0), 0, 1440);
  region->waveIndex = pool->Add(uint32_t(start), uint32_t(end), sample.sampleRate, attenuation);

  // Whole semitones move the unity note, the rest is the fine tune.
  int root = layer.Absolute(kOverridingRootKey, -1);
  if (root < 0 || root > 127) root = sample.originalPitch <= 127 ? sample.originalPitch : 60;
  int cents = sample.pitchCorrection + layer.Sum(kFineTune, 0) + 100 * layer.Sum(kCoarseTune, 0);
  int semitones = int(std::lround(cents / 100.0));
  region->unityNote = uint16_t(std::clamp(root - semitones, 0, 127));
  region->fineTune = int16_t(cents - 100 * semitones);

  int mode = layer.Absolute(kSampleModes, 0);
  int64_t loopStart = layer.Moved(sample.loopStart, kLoopStartOffset, kLoopStartCoarseOffset);
  int64_t loopEnd = layer.Moved(sample.loopEnd, kLoopEndOffset, kLoopEndCoarseOffset);
  if ((mode & 1) && loopStart >= start && loopEnd <= end && loopEnd > loopStart)
    region->loops.push_back({uint32_t(loopStart - start), uint32_t(loopEnd - loopStart)});
  return true;
}

// The volume envelope as DLS connections: times in absolute time cents
// (16.16), the sustain level in 0.1 % units (16.16).
std::vector<dls::Connection> Envelope(const Layer& layer) {
  auto cents = [&](Generator g) {
    int tc = std::clamp(layer.Sum(g, kDefaultTimeCents), -12000, 8000);
    return int32_t(tc * 65536);
  };
  int attenuation = std::clamp(layer.Sum(kSustainVolEnv, 0), 0, 1440);  // centibels
  double level = std::pow(10.0, -attenuation / 200.0);
  return {
      {0, 0, dls::kDestAttack, 0, cents(kAttackVolEnv)},
      {0, 0, dls::kDestDecay, 0, cents(kDecayVolEnv)},
      {0, 0, dls::kDestSustain, 0, int32_t(level * 1000 * 65536)},
      {0, 0, dls::kDestRelease, 0, cents(kReleaseVolEnv)},
  };
}

// The layer whose range is nearest middle C gives the instrument's one
// envelope (the synthesizer reads articulation per instrument only).
bool CloserToMiddle(const dls::Region& a, const dls::Region& b) {
  auto distance = [](const dls::Region& r) {
    return r.keyLow > 60 ? r.keyLow - 60 : r.keyHigh < 60 ? 60 - r.keyHigh : 0;
  };
  return distance(a) < distance(b);
}

bool ConvertPreset(const File& file, const Preset& preset, WavePool* pool, dls::Instrument* out) {
  out->bank = preset.bank == 128 ? kDrumBank : 0;
  out->program = preset.program;
  dls::Region best;
  for (const Zone& presetZone : preset.zones) {
    int id = presetZone.Get(kInstrument, -1);
    if (id < 0 || size_t(id) >= file.instruments.size()) continue;
    const Instrument& instrument = file.instruments[size_t(id)];
    for (const Zone& zone : instrument.zones) {
      Layer layer{&preset.global, &presetZone, &instrument.global, &zone};
      dls::Region region;
      if (!MakeRegion(file, layer, pool, &region)) continue;
      if (out->regions.empty() || CloserToMiddle(region, best)) {
        best = region;
        out->connections = Envelope(layer);
      }
      out->regions.push_back(region);
    }
  }
  out->hasArticulation = !out->regions.empty();
  return !out->regions.empty();
}

}  // namespace

dls::Set Convert(const File& file) {
  dls::Set set;
  WavePool pool(file, &set);
  for (const Preset& preset : file.presets) {
    if (preset.bank != 0 && preset.bank != 128) continue;
    dls::Instrument instrument;
    if (ConvertPreset(file, preset, &pool, &instrument)) set.instruments.push_back(std::move(instrument));
  }
  return set;
}

}  // namespace vzh::sf2
