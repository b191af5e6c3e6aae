#pragma once
// The chunks of a standard MIDI file: "MThd" sets the timing, each "MTrk"
// is a track of delta-timed events.
#include <cstdint>

#include "sound/synth/MelodyParser.h"

namespace vz {

class ByteReader;
class MelodyBuilder;

class SmfParser : public MelodyParser {
 public:
  SmfParser(ByteReader& reader, MelodyBuilder& builder) : m_reader(reader), m_builder(builder) {}

  bool ReadChunk(uint32_t id, uint32_t length) override;

 private:
  void ReadHeader();
  void ReadTrack(uint32_t length);
  void ReadCommand(unsigned char status);
  void HandleChannelMessage(unsigned char command, unsigned char channel);
  void HandleController(unsigned char channel, unsigned char controller, unsigned char value);
  void HandleMetaEvent(unsigned char type, uint32_t length);
  void StartNote(unsigned char key, unsigned char channel, unsigned char velocity);

  ByteReader& m_reader;
  MelodyBuilder& m_builder;
  uint16_t m_division = 0;
  // SMPTE timing: the header gave frames per second × ticks per frame, the
  // division holds that tick rate and tempo events do not apply.
  bool m_smpte = false;
  // Running status carries over from one track to the next.
  uint8_t m_runningStatus = 0;
  uint64_t m_currentTick = 0;
};

}  // namespace vz
