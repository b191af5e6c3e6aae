#pragma once
// The chunks of an MFi melody: "melo" holds the header and its sub-chunks,
// each "trac" a track of tick-timed events. Track n plays channels 4n to
// 4n + 3.
#include <cstdint>

#include "sound/synth/MelodyParser.h"

namespace vz {

class ByteReader;
class MelodyBuilder;

class MfiParser : public MelodyParser {
 public:
  MfiParser(ByteReader& reader, MelodyBuilder& builder);

  bool ReadChunk(uint32_t id, uint32_t length) override;

 private:
  void ReadHeader();
  void ReadTrack(uint32_t length);
  void ReadNote(unsigned char status);
  void HandleClassABC();
  void HandleExtendedStatus();
  void HandleSoundSourceAll(unsigned char n, unsigned char v);
  void HandleTempo(unsigned char n, unsigned char v);
  void HandlePerformance(unsigned char n, unsigned char v);
  void HandleSoundSource(unsigned char n, unsigned char v);

  ByteReader& m_reader;
  MelodyBuilder& m_builder;
  // Set by the header: a note message carries a velocity and octave byte,
  // and the length of an extended status's data.
  uint16_t m_noteMessageType = 0;
  uint16_t m_extStatusLength = 0;
  uint32_t m_tempo = 125;
  uint32_t m_timeBase = 48;
  uint8_t m_trackIndex = 0;
  uint8_t m_bankType[16];
  uint64_t m_currentTick = 0;
};

}  // namespace vz
