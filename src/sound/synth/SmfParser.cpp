// Standard MIDI file chunks, events and the tempo map.
#include <algorithm>

#include "sound/synth/CMidiDecomp.h"

namespace vz {

namespace {

constexpr uint32_t kDefaultTempo = 500000;  // 120 beats per minute
// Under SMPTE timing the division counts ticks per second, so one "quarter
// note" of the tempo formula is one second.
constexpr uint32_t kSmpteTempo = 1000000;

}  // namespace

void CMidiDecomp::ReadSmfHeader() {
  ReadU16();  // format: every track is read alike
  ReadU16();  // track count
  unsigned char first = ReadU8();
  unsigned char second = ReadU8();
  m_smpte = static_cast<signed char>(first) < 0;
  if (m_smpte)
    m_division = uint16_t(-static_cast<signed char>(first) * second);  // frames/s × ticks/frame
  else
    m_division = uint16_t(first * 256 + second);
  if (m_collectingTempo)
    m_tempoMap.SetInitialRate(CTempoMap::MidiRate(m_smpte ? kSmpteTempo : kDefaultTempo, m_division));
}

void CMidiDecomp::ReadSmfTrack(uint32_t length) {
  m_currentTick = 0;
  uint32_t end;
  if (!ChunkEnd(length, &end)) return;
  while (m_position < end) {
    uint32_t delta = ReadVarLen();
    bool statusRead = Remaining(1);
    unsigned char status = ReadU8();
    m_currentTick += delta;
    // A data byte in place of a status byte belongs to the running status
    // event and is given back; past the end there is nothing to give back.
    if (status & 0x80)
      m_runningStatus = status;
    else if (statusRead)
      --m_position;
    ReadMidiCommand(m_runningStatus);
  }
  EndTrack();
}

void CMidiDecomp::ReadMidiCommand(unsigned char status) {
  unsigned char channel = status & 0x0F;
  switch (status & 0xF0) {
    case 0x80:
    case 0x90:
    case 0xB0:
    case 0xC0:
      HandleChannelMessage(status & 0xF0, channel);
      break;
    case 0xA0:
    case 0xE0:
      ReadU8();
      ReadU8();
      break;
    case 0xD0:
      ReadU8();
      break;
    case 0xF0:
      if (channel == 0) {
        SkipBytes(ReadVarLen());
      } else if (channel == 15) {
        unsigned char type = ReadU8();
        HandleMetaEvent(type, ReadVarLen());
      }
      break;
    default:
      break;
  }
}

// The channel messages whose data bytes select table entries; data bytes are
// seven bits wide, so a stray top bit is dropped.
void CMidiDecomp::HandleChannelMessage(unsigned char command, unsigned char channel) {
  unsigned char first = ReadU8() & 0x7F;
  if (command == 0xC0) {
    m_program[channel] = first;
    return;
  }
  unsigned char second = ReadU8() & 0x7F;
  if (command == 0xB0)
    HandleController(channel, first, second);
  else if (command == 0x90 && second != 0)
    StartMidiNote(first, channel, second);
  else
    StopMidiNote(first, channel, second);
}

void CMidiDecomp::HandleController(unsigned char channel, unsigned char controller,
                                   unsigned char value) {
  switch (controller) {
    case 0:
      m_bank[channel] = value;
      break;
    case 32:
      m_bank[channel] = uint16_t(m_bank[channel] * 128 + value);
      break;
    case 7:
      m_volume[channel] = value;
      break;
    case 11:
      m_expression[channel] = value;
      break;
    case 64:
      if (value >= 64) {
        m_sustain[channel] = 1;
      } else {
        m_sustain[channel] = 0;
        uint32_t time = CurrentSample();
        m_renderer.CloseHeldNotes(channel, time);
      }
      break;
    case 121:
      m_expression[channel] = 127;
      m_volume[channel] = 100;
      break;
    default:
      break;
  }
}

void CMidiDecomp::HandleMetaEvent(unsigned char type, uint32_t length) {
  if (type == 0x51) {
    uint32_t tempo = uint32_t(ReadU8()) << 16;
    tempo |= uint32_t(ReadU8()) << 8;
    tempo |= ReadU8();
    // Tempo events only count under metrical timing; the map is built from
    // all of them before the notes are timed.
    if (m_collectingTempo && !m_smpte)
      m_tempoMap.AddEvent(m_currentTick, CTempoMap::MidiRate(tempo, m_division));
  } else if (type == 0x59) {
    ReadU8();  // key signature: sharps or flats, and major or minor; not used
    ReadU8();
  } else {
    SkipBytes(length);
  }
}

void CMidiDecomp::StartMidiNote(unsigned char key, unsigned char channel, unsigned char velocity) {
  if (m_collectingTempo) return;
  uint32_t time = CurrentSample();
  unsigned char volume = static_cast<unsigned char>(m_volume[channel] * m_expression[channel] / 127);
  m_renderer.AddNote(new CNote(key, m_bank[channel], m_program[channel], time, velocity, volume,
                               channel, channel == drumChannel.load()));
}

void CMidiDecomp::StopMidiNote(unsigned char key, unsigned char channel, unsigned char velocity) {
  if (m_collectingTempo) return;
  uint32_t time = CurrentSample();
  m_renderer.FindAndCloseNote(key, channel, time, velocity, m_sustain[channel]);
}

}  // namespace vz
