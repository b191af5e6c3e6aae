#include "sound/synth/CMidiDecomp.h"

#include "sound/synth/FourCC.h"

#include <cmath>
#include <cstring>
#include <mutex>

namespace vz {

std::atomic<unsigned char> CMidiDecomp::drumChannel{9};
uint32_t CMidiDecomp::freqMap[128];
double CMidiDecomp::volTable[128];

namespace {

constexpr double kSemitone = 1.0594630943592953;

void BuildTables() {
  for (int v = 0; v < 128; ++v) CMidiDecomp::volTable[v] = std::pow(2.0, 6.0 * (v / 127.0 - 1.0));
  // Level 0 (a channel's volume or expression at 0) is silence, not the
  // curve's 36 dB below full.
  CMidiDecomp::volTable[0] = 0;
  // Each key continues from the unrounded frequency of its neighbour.
  double f = 440.0;
  CMidiDecomp::freqMap[69] = 440000;
  for (int k = 70; k < 128; ++k) {
    f *= kSemitone;
    CMidiDecomp::freqMap[k] = static_cast<uint32_t>(f * 1000.0 + 0.5);
  }
  f = 440.0;
  for (int k = 68; k >= 0; --k) {
    f /= kSemitone;
    CMidiDecomp::freqMap[k] = static_cast<uint32_t>(f * 1000.0 + 0.5);
  }
}

}  // namespace

void CMidiDecomp::EnsureTables() {
  static std::once_flag tablesBuilt;
  std::call_once(tablesBuilt, BuildTables);
}

CMidiDecomp::CMidiDecomp() : m_channelFilter(255) {
  EnsureTables();
  ResetState();
}

CMidiDecomp::~CMidiDecomp() { ResetState(); }

void CMidiDecomp::ResetState() {
  m_renderer.Clear();
  m_division = 0;
  m_runningStatus = 0;
  m_noteMessageType = 0;
  m_extStatusLength = 0;
  m_meloTempo = 125;
  m_meloTimeBase = 48;
  m_trackIndex = 0;
  std::memset(m_bankType, 2, sizeof m_bankType);
  m_data = nullptr;
  m_position = 0;
  m_length = 0;
  m_currentTick = 0;
  m_endSample = 0;
  m_renderPosition = 0;
  std::memset(m_bank, 0, sizeof m_bank);
  std::memset(m_program, 0, sizeof m_program);
  std::memset(m_volume, 100, sizeof m_volume);
  std::memset(m_expression, 127, sizeof m_expression);
  std::memset(m_sustain, 0, sizeof m_sustain);
  m_smpte = false;
  m_collectingTempo = false;
}

int CMidiDecomp::SetupSelf(CSound* sound, bool flag) {
  if (sound == nullptr) return 0;
  // First pass: the tempo events of every track; second pass: the notes,
  // timed by the complete tempo map. Until a header says otherwise there is
  // no timing: every event at sample 0.
  m_tempoMap.Reset(CTempoRate{0, 0});
  for (bool collecting : {true, false}) {
    ResetState();
    m_data = sound->m_image;
    m_length = m_data != nullptr ? sound->m_imageLength : 0;
    m_collectingTempo = collecting;
    if (!collecting) m_tempoMap.Build();
    Decode();
  }
  m_collectingTempo = false;
  FinishSong();
  sound->m_totalFrames = m_endSample;
  return 1;
}

int CMidiDecomp::Decode() {
  while (ReadChunk() != 0) {
  }
  return 1;
}

int CMidiDecomp::ReadChunk() {
  if (!Remaining(8)) return 0;
  uint32_t id = ReadU32();
  uint32_t length = ReadU32();
  if (id == FourCC("MThd")) {
    ReadSmfHeader();
  } else if (id == FourCC("MTrk")) {
    ReadSmfTrack(length);
  } else if (id == FourCC("melo")) {
    ReadMeloHeader();
  } else if (id == FourCC("trac")) {
    ReadMeloTrack(length);
  } else {
    return 0;
  }
  return 1;
}

long CMidiDecomp::Decompress(short* destination, long frames) {
  if (frames < 0) frames = 0;
  if (destination != nullptr) {
    std::memset(destination, 0, size_t(frames) * sizeof(short));
    m_renderer.Render(destination, m_renderPosition, uint64_t(m_renderPosition) + uint64_t(frames),
                      m_channelFilter);
  }
  m_renderPosition += uint32_t(frames);
  return frames;
}

unsigned char CMidiDecomp::ReadU8() {
  if (!Remaining(1)) return 0;
  return m_data[m_position++];
}

uint16_t CMidiDecomp::ReadU16() {
  if (!Remaining(2)) return 0;
  uint16_t value = uint16_t((m_data[m_position] << 8) | m_data[m_position + 1]);
  m_position += 2;
  return value;
}

uint32_t CMidiDecomp::ReadU32() {
  if (!Remaining(4)) return 0;
  const unsigned char* p = m_data + m_position;
  m_position += 4;
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

uint32_t CMidiDecomp::ReadVarLen() {
  uint32_t value = 0;
  while (Remaining(1)) {
    unsigned char byte = m_data[m_position++];
    value = (value << 7) | (byte & 0x7F);
    if ((byte & 0x80) == 0) break;
  }
  return value;
}

void CMidiDecomp::SkipBytes(uint32_t count) {
  // Never past the end of the data, so the position cannot wrap around.
  uint32_t left = m_length - m_position;
  m_position += count < left ? count : left;
}

bool CMidiDecomp::ChunkEnd(uint32_t length, uint32_t* end) const {
  uint64_t last = uint64_t(m_position) + length;
  if (last > m_length) return false;
  *end = uint32_t(last);
  return true;
}

void CMidiDecomp::RaiseEndSample(uint32_t sample) {
  if (sample > m_endSample) m_endSample = sample;
}

uint32_t CMidiDecomp::CurrentSample() {
  uint64_t sample = m_tempoMap.SampleAt(m_currentTick);
  return sample > 4294967295u ? 4294967295u : uint32_t(sample);
}

void CMidiDecomp::EndTrack() {
  if (!m_collectingTempo) RaiseEndSample(CurrentSample());
}

}  // namespace vz
