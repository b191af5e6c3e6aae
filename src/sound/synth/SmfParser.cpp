// Standard MIDI file chunks and events.
#include "sound/synth/SmfParser.h"

#include "sound/synth/ByteReader.h"
#include "sound/synth/FourCC.h"
#include "sound/synth/MelodyBuilder.h"

namespace vz {

namespace {

constexpr uint32_t kDefaultTempo = 500000;  // 120 beats per minute
// Under SMPTE timing the division counts ticks per second, so one "quarter
// note" of the tempo formula is one second.
constexpr uint32_t kSmpteTempo = 1000000;

}  // namespace

bool SmfParser::ReadChunk(uint32_t id, uint32_t length) {
  if (id == FourCC("MThd"))
    ReadHeader();
  else if (id == FourCC("MTrk"))
    ReadTrack(length);
  else
    return false;
  return true;
}

void SmfParser::ReadHeader() {
  m_reader.ReadU16();  // format: every track is read alike
  m_reader.ReadU16();  // track count
  unsigned char first = m_reader.ReadU8();
  unsigned char second = m_reader.ReadU8();
  m_smpte = static_cast<signed char>(first) < 0;
  if (m_smpte)
    m_division = uint16_t(-static_cast<signed char>(first) * second);  // frames/s × ticks/frame
  else
    m_division = uint16_t(first * 256 + second);
  m_builder.SetInitialRate(CTempoMap::MidiRate(m_smpte ? kSmpteTempo : kDefaultTempo, m_division));
}

void SmfParser::ReadTrack(uint32_t length) {
  m_currentTick = 0;
  uint32_t end;
  if (!m_reader.ChunkEnd(length, &end)) return;
  while (m_reader.Position() < end) {
    uint32_t delta = m_reader.ReadVarLen();
    bool statusRead = m_reader.Remaining(1);
    unsigned char status = m_reader.ReadU8();
    m_currentTick += delta;
    // A data byte in place of a status byte belongs to the running status
    // event and is given back; past the end there is nothing to give back.
    if (status & 0x80)
      m_runningStatus = status;
    else if (statusRead)
      m_reader.Unread();
    ReadCommand(m_runningStatus);
  }
  m_builder.EndTrack(m_currentTick);
}

void SmfParser::ReadCommand(unsigned char status) {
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
      m_reader.ReadU8();
      m_reader.ReadU8();
      break;
    case 0xD0:
      m_reader.ReadU8();
      break;
    case 0xF0:
      if (channel == 0) {
        m_reader.Skip(m_reader.ReadVarLen());
      } else if (channel == 15) {
        unsigned char type = m_reader.ReadU8();
        HandleMetaEvent(type, m_reader.ReadVarLen());
      }
      break;
    default:
      break;
  }
}

// The channel messages whose data bytes select table entries; data bytes are
// seven bits wide, so a stray top bit is dropped.
void SmfParser::HandleChannelMessage(unsigned char command, unsigned char channel) {
  unsigned char first = m_reader.ReadU8() & 0x7F;
  if (command == 0xC0) {
    m_builder.Channel(channel).program = first;
    return;
  }
  unsigned char second = m_reader.ReadU8() & 0x7F;
  if (command == 0xB0)
    HandleController(channel, first, second);
  else if (command == 0x90 && second != 0)
    StartNote(first, channel, second);
  else
    m_builder.StopNote(m_currentTick, first, channel, second, m_builder.Channel(channel).sustain);
}

void SmfParser::HandleController(unsigned char channel, unsigned char controller,
                                 unsigned char value) {
  ChannelState& state = m_builder.Channel(channel);
  switch (controller) {
    case 0:
      state.bank = value;
      break;
    case 32:
      state.bank = uint16_t(state.bank * 128 + value);
      break;
    case 7:
      state.volume = value;
      break;
    case 11:
      state.expression = value;
      break;
    case 64:
      if (value >= 64) {
        state.sustain = 1;
      } else {
        state.sustain = 0;
        m_builder.CloseHeldNotes(m_currentTick, channel);
      }
      break;
    case 121:
      state.expression = 127;
      state.volume = 100;
      break;
    default:
      break;
  }
}

void SmfParser::HandleMetaEvent(unsigned char type, uint32_t length) {
  if (type == 0x51) {
    uint32_t tempo = uint32_t(m_reader.ReadU8()) << 16;
    tempo |= uint32_t(m_reader.ReadU8()) << 8;
    tempo |= m_reader.ReadU8();
    // Tempo events only count under metrical timing; the map is built from
    // all of them before the notes are timed.
    if (!m_smpte) m_builder.AddTempo(m_currentTick, CTempoMap::MidiRate(tempo, m_division));
  } else if (type == 0x59) {
    m_reader.ReadU8();  // key signature: sharps or flats, and major or minor; not used
    m_reader.ReadU8();
  } else {
    m_reader.Skip(length);
  }
}

void SmfParser::StartNote(unsigned char key, unsigned char channel, unsigned char velocity) {
  const ChannelState& state = m_builder.Channel(channel);
  unsigned char volume = static_cast<unsigned char>(state.volume * state.expression / 127);
  m_builder.StartNote(m_currentTick, key, channel, velocity, state.bank, state.program, volume);
}

}  // namespace vz
