// MFi melody chunks and events. Tracks map to channels four parts at a time.
#include "sound/synth/CMidiDecomp.h"
#include "sound/synth/FourCC.h"

namespace vz {

namespace {

// Ticks per quarter note by the low four bits of a tempo status; 0 marks the
// two codes that name no time base.
const uint32_t kTimeBases[16] = {6, 12, 24, 48, 96, 192, 384, 0, 15, 30, 60, 120, 240, 480, 960, 0};

}  // namespace

void CMidiDecomp::ReadMeloHeader() {
  uint16_t headerLength = ReadU16();
  uint64_t headerEnd = uint64_t(m_position) + headerLength;
  SkipBytes(3);  // types and track count: the tracks are read as they come
  if (m_collectingTempo) m_tempoMap.SetInitialRate(CTempoMap::MeloRate(m_meloTempo, m_meloTimeBase));
  if (headerEnd > m_length || headerEnd <= m_position) return;
  // A sub-chunk header that does not fit ends the header.
  while (m_position < headerEnd && Remaining(6)) {
    uint32_t id = ReadU32();
    uint16_t length = ReadU16();
    if (id == FourCC("note"))
      m_noteMessageType = ReadU16();
    else if (id == FourCC("exst"))
      m_extStatusLength = ReadU16();
    else
      SkipBytes(length);
  }
}

void CMidiDecomp::ReadMeloTrack(uint32_t length) {
  m_currentTick = 0;
  uint32_t end;
  if (!ChunkEnd(length, &end)) return;
  while (m_position < end) {
    m_currentTick += ReadU8();
    unsigned char status = ReadU8();
    if (status == 0x3F || status == 0x7F || status == 0xBF)
      HandleClassABC();
    else if (status == 0xFF)
      HandleExtendedStatus();
    else
      ReadMeloNote(status);
  }
  EndTrack();
  ++m_trackIndex;
}

void CMidiDecomp::ReadMeloNote(unsigned char status) {
  unsigned channel = m_trackIndex * 4u + (status >> 6);
  bool drum = channel == drumChannel.load();
  unsigned char key = static_cast<unsigned char>((status & 0x3F) + (drum ? 35 : 45));
  unsigned char gate = ReadU8();
  unsigned char velocity = 127;
  if (m_noteMessageType != 0) {
    unsigned char b = ReadU8();
    velocity = (b & 0xFC) >> 1;
    static const signed char kOctaveShift[4] = {0, 12, -24, -12};
    key = static_cast<unsigned char>(key + kOctaveShift[b & 3]);
  }
  if (channel >= 16) return;  // a fifth track or later has no channels left
  StartMeloNote(key, static_cast<unsigned char>(channel), velocity);
  m_currentTick += gate;
  StopMeloNote(key, static_cast<unsigned char>(channel));
  m_currentTick -= gate;
}

void CMidiDecomp::HandleClassABC() {
  unsigned char b = ReadU8();
  if (b < 0x80) {
    ReadU8();
    SkipBytes(m_extStatusLength);
  } else if (b < 0xF0) {
    ReadU8();
  } else {
    SkipBytes(ReadU16());
  }
}

void CMidiDecomp::HandleExtendedStatus() {
  unsigned char b = ReadU8();
  if (b < 0x80) {
    ReadU8();
    SkipBytes(m_extStatusLength);
    return;
  }
  if (b >= 0xF0) {
    SkipBytes(ReadU16());
    return;
  }
  unsigned char v = ReadU8();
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

void CMidiDecomp::HandleSoundSourceAll(unsigned char n, unsigned char v) {
  if (n == 0) {
    // Volumes are seven-bit levels: the gain tables have 128 entries.
    for (uint8_t& volume : m_volume) volume = v & 0x7F;
  } else if (n == 10 && (v & 7) == 1) {
    drumChannel = (v & 0x78) >> 3;
  }
}

// A change applies from its tick on: earlier events keep their times, later
// ones are timed from the change's sample at the new rate, in every track.
void CMidiDecomp::HandleTempo(unsigned char n, unsigned char v) {
  m_meloTempo = v < 20 ? 20 : v;
  // The two codes without a time base keep the one in force.
  if (kTimeBases[n] != 0) m_meloTimeBase = kTimeBases[n];
  if (m_collectingTempo)
    m_tempoMap.AddEvent(m_currentTick, CTempoMap::MeloRate(m_meloTempo, m_meloTimeBase));
}

void CMidiDecomp::HandlePerformance(unsigned char n, unsigned char v) {
  if (n == 12) m_currentTick += uint32_t(v) * 256;
}

void CMidiDecomp::HandleSoundSource(unsigned char n, unsigned char v) {
  unsigned channel = m_trackIndex * 4u + (v >> 6);
  if (channel >= 16) return;
  unsigned char x = v & 0x3F;
  if (n == 0) {
    if (channel == drumChannel.load())
      m_program[channel] = 0;
    else
      m_program[channel] = static_cast<uint8_t>(x + (m_bankType[channel] == 3 ? 64 : 0));
  } else if (n == 1) {
    m_bankType[channel] = x;
  } else if (n == 2) {
    m_volume[channel] = static_cast<uint8_t>(x * 2);
  }
}

void CMidiDecomp::StartMeloNote(unsigned char key, unsigned char channel, unsigned char velocity) {
  if (m_collectingTempo) return;
  uint32_t time = CurrentSample();
  m_renderer.AddNote(new CNote(key, 0, m_program[channel], time, velocity, m_volume[channel],
                               channel, channel == drumChannel.load()));
}

void CMidiDecomp::StopMeloNote(unsigned char key, unsigned char channel) {
  if (m_collectingTempo) return;
  uint32_t time = CurrentSample();
  m_renderer.FindAndCloseNote(key, channel, time, 0, 0);
}

}  // namespace vz
