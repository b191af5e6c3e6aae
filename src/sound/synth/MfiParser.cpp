// MFi melody chunks and events.
#include "sound/synth/MfiParser.h"

#include <cstring>

#include "sound/synth/ByteReader.h"
#include "sound/synth/FourCC.h"
#include "sound/synth/MelodyBuilder.h"

namespace vz {

namespace {

// Ticks per quarter note by the low four bits of a tempo status; 0 marks the
// two codes that name no time base.
const uint32_t kTimeBases[16] = {6, 12, 24, 48, 96, 192, 384, 0, 15, 30, 60, 120, 240, 480, 960, 0};

}  // namespace

MfiParser::MfiParser(ByteReader& reader, MelodyBuilder& builder) : m_reader(reader), m_builder(builder) {
  std::memset(m_bankType, 2, sizeof m_bankType);
}

bool MfiParser::ReadChunk(uint32_t id, uint32_t length) {
  if (id == FourCC("melo"))
    ReadHeader();
  else if (id == FourCC("trac"))
    ReadTrack(length);
  else
    return false;
  return true;
}

void MfiParser::ReadHeader() {
  uint16_t headerLength = m_reader.ReadU16();
  uint32_t headerEnd = 0;
  bool fits = m_reader.ChunkEnd(headerLength, &headerEnd);
  m_reader.Skip(3);  // types and track count: the tracks are read as they come
  m_builder.SetInitialRate(CTempoMap::MeloRate(m_tempo, m_timeBase));
  if (!fits || headerEnd <= m_reader.Position()) return;
  // A sub-chunk header that does not fit ends the header.
  while (m_reader.Position() < headerEnd && m_reader.Remaining(6)) {
    uint32_t id = m_reader.ReadU32();
    uint16_t length = m_reader.ReadU16();
    if (id == FourCC("note"))
      m_noteMessageType = m_reader.ReadU16();
    else if (id == FourCC("exst"))
      m_extStatusLength = m_reader.ReadU16();
    else
      m_reader.Skip(length);
  }
}

void MfiParser::ReadTrack(uint32_t length) {
  m_currentTick = 0;
  uint32_t end;
  if (!m_reader.ChunkEnd(length, &end)) return;
  while (m_reader.Position() < end) {
    m_currentTick += m_reader.ReadU8();
    unsigned char status = m_reader.ReadU8();
    if (status == 0x3F || status == 0x7F || status == 0xBF)
      HandleClassABC();
    else if (status == 0xFF)
      HandleExtendedStatus();
    else
      ReadNote(status);
  }
  m_builder.EndTrack(m_currentTick);
  ++m_trackIndex;
}

void MfiParser::ReadNote(unsigned char status) {
  unsigned channel = m_trackIndex * 4u + (status >> 6);
  bool drum = channel == MelodyBuilder::drumChannel.load();
  unsigned char key = static_cast<unsigned char>((status & 0x3F) + (drum ? 35 : 45));
  unsigned char gate = m_reader.ReadU8();
  unsigned char velocity = 127;
  if (m_noteMessageType != 0) {
    unsigned char b = m_reader.ReadU8();
    velocity = (b & 0xFC) >> 1;
    static const signed char kOctaveShift[4] = {0, 12, -24, -12};
    key = static_cast<unsigned char>(key + kOctaveShift[b & 3]);
  }
  if (channel >= 16) return;  // a fifth track or later has no channels left
  const unsigned char part = static_cast<unsigned char>(channel);
  const ChannelState& state = m_builder.Channel(part);
  m_builder.StartNote(m_currentTick, key, part, velocity, 0, state.program, state.volume);
  m_builder.StopNote(m_currentTick + gate, key, part, 0, 0);
}

void MfiParser::HandleClassABC() {
  unsigned char b = m_reader.ReadU8();
  if (b < 0x80) {
    m_reader.ReadU8();
    m_reader.Skip(m_extStatusLength);
  } else if (b < 0xF0) {
    m_reader.ReadU8();
  } else {
    m_reader.Skip(m_reader.ReadU16());
  }
}

void MfiParser::HandleExtendedStatus() {
  unsigned char b = m_reader.ReadU8();
  if (b < 0x80) {
    m_reader.ReadU8();
    m_reader.Skip(m_extStatusLength);
    return;
  }
  if (b >= 0xF0) {
    m_reader.Skip(m_reader.ReadU16());
    return;
  }
  unsigned char v = m_reader.ReadU8();
  unsigned char n = b & 0x0F;
  switch (b & 0xF0) {
    case 0xB0:
      HandleSoundSourceAll(n, v);
      break;
    case 0xC0:
      HandleTempo(n, v);
      break;
    case 0xD0:
      HandlePerformance(n, v);
      break;
    case 0xE0:
      HandleSoundSource(n, v);
      break;
    default:
      break;
  }
}

void MfiParser::HandleSoundSourceAll(unsigned char n, unsigned char v) {
  if (n == 0) {
    // Volumes are seven-bit levels: the gain tables have 128 entries.
    for (unsigned char channel = 0; channel < 16; ++channel) m_builder.Channel(channel).volume = v & 0x7F;
  } else if (n == 10 && (v & 7) == 1) {
    MelodyBuilder::drumChannel = (v & 0x78) >> 3;
  }
}

// A change applies from its tick on: earlier events keep their times, later
// ones are timed from the change's sample at the new rate, in every track.
void MfiParser::HandleTempo(unsigned char n, unsigned char v) {
  m_tempo = v < 20 ? 20 : v;
  // The two codes without a time base keep the one in force.
  if (kTimeBases[n] != 0) m_timeBase = kTimeBases[n];
  m_builder.AddTempo(m_currentTick, CTempoMap::MeloRate(m_tempo, m_timeBase));
}

void MfiParser::HandlePerformance(unsigned char n, unsigned char v) {
  if (n == 12) m_currentTick += uint32_t(v) * 256;
}

void MfiParser::HandleSoundSource(unsigned char n, unsigned char v) {
  unsigned channel = m_trackIndex * 4u + (v >> 6);
  if (channel >= 16) return;
  unsigned char x = v & 0x3F;
  ChannelState& state = m_builder.Channel(static_cast<unsigned char>(channel));
  if (n == 0) {
    if (channel == MelodyBuilder::drumChannel.load())
      state.program = 0;
    else
      state.program = static_cast<uint8_t>(x + (m_bankType[channel] == 3 ? 64 : 0));
  } else if (n == 1) {
    m_bankType[channel] = x;
  } else if (n == 2) {
    state.volume = static_cast<uint8_t>(x * 2);
  }
}

}  // namespace vz
