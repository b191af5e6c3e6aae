#pragma once
// Small builders for the synthesizer tests: standard MIDI and MFi images
// byte by byte, a parsed melody's notes, and DLS sets written to a temporary
// file and attached to the instrument manager.
#include <cstdint>
#include <string>
#include <vector>

#include "DlsWriter.h"
#include "sound/synth/CMidiDecomp.h"

namespace vz {

namespace synthtest {

using Bytes = std::vector<uint8_t>;

Bytes Concat(std::initializer_list<Bytes> parts);
Bytes VarLen(uint32_t value);
// A chunk: four identifier bytes, a big-endian 32-bit length, the data.
Bytes Chunk(const char* id, const Bytes& data);
// "MThd" of format 1 with `tracks` tracks and the two division bytes.
Bytes SmfHeader(uint16_t division, uint16_t tracks = 1);
Bytes SmfHeaderBytes(uint8_t first, uint8_t second);
// "MTrk" around `events` (delta-time + event bytes, as written).
Bytes Track(const Bytes& events);
// A tempo meta event after `delta` ticks.
Bytes Tempo(uint32_t delta, uint32_t microsecondsPerQuarter);

// "melo" header with the given sub-chunks, then "trac" chunks; the "melo"
// chunk length covers everything, as MFi files do.
Bytes MfiFile(const Bytes& subChunks, std::initializer_list<Bytes> tracks);
Bytes MfiSub(const char* id, uint16_t value);

struct NoteTimes {
  unsigned channel, key;
  uint32_t start, stop;
  unsigned velocity, volume, program, bank, drum;
  bool operator==(const NoteTimes& o) const {
    return channel == o.channel && key == o.key && start == o.start && stop == o.stop;
  }
};

// The notes of a parsed melody in creation order.
std::vector<NoteTimes> Notes(const CMidiDecomp& decoder);

// Parses `image` with a fresh decoder; the decoder keeps a pointer to the
// CSound inside, so both live together.
struct Parsed {
  CMidiDecomp decoder{*CPatchManager::GetInstance()};
  CSound sound{};
  Bytes image;
  explicit Parsed(Bytes bytes);
  std::vector<NoteTimes> notes() const { return Notes(decoder); }
};

// Writes `set` to a temporary file, points VZ_DLS at it and reattaches the
// instrument manager. Returns false when the set could not be attached.
bool AttachSet(const vzh::dls::Set& set);
// The same for an image given byte by byte, damaged or not.
bool AttachImage(const Bytes& image);
// A 16-bit wave from sample values.
vzh::dls::Wave Wave16(const std::vector<int16_t>& samples, uint32_t rate = 22050);
vzh::dls::Wave Wave8(const std::vector<uint8_t>& samples, uint32_t rate = 22050);
// The path of a fresh temporary file holding `bytes`.
std::string WriteTempFile(const Bytes& bytes, const char* suffix);

}  // namespace synthtest

}  // namespace vz
