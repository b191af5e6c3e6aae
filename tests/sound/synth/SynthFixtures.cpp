/*
 * Builds MIDI, MFi and DLS data in memory and runs it through the decoder and patch manager. Small
 * byte builders nest: events are joined into tracks, tracks into chunks and chunks into files,
 * with lengths computed from the contents. A parsed melody keeps its bytes beside the decoder, and
 * its notes are read back as plain values. Instrument sets take another path, through a temporary
 * file named in an environment variable.
 */
#include "SynthFixtures.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "sound/synth/CPatchManager.h"

namespace vz {

namespace synthtest {

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

Bytes VarLen(uint32_t value) {
  // The low seven bits form the last byte, and higher groups go in front with the top bit set: 480
  // becomes 0x83 0x60. Zero still yields one byte.
  Bytes groups{uint8_t(value & 0x7F)};
  while (value >>= 7) groups.insert(groups.begin(), uint8_t(0x80 | (value & 0x7F)));
  return groups;
}

// The id must have at least four characters. The length is big-endian and counts only the data.
Bytes Chunk(const char* id, const Bytes& data) {
  uint32_t n = uint32_t(data.size());
  Bytes out{uint8_t(id[0]), uint8_t(id[1]), uint8_t(id[2]), uint8_t(id[3]),
            uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// Takes the division as raw bytes, so a case can set the top bit that selects SMPTE timing. It
// declares one track.
Bytes SmfHeaderBytes(uint8_t first, uint8_t second) {
  return Chunk("MThd", {0, 1, 0, 1, first, second});
}

Bytes SmfHeader(uint16_t division, uint16_t tracks) {
  return Chunk("MThd", {0, 1, uint8_t(tracks >> 8), uint8_t(tracks), uint8_t(division >> 8),
                        uint8_t(division)});
}

Bytes Track(const Bytes& events) { return Chunk("MTrk", events); }

Bytes Tempo(uint32_t delta, uint32_t tempo) {
  return Concat({VarLen(delta), {0xFF, 0x51, 0x03, uint8_t(tempo >> 16), uint8_t(tempo >> 8),
                                  uint8_t(tempo)}});
}

Bytes MfiSub(const char* id, uint16_t value) {
  return {uint8_t(id[0]), uint8_t(id[1]), uint8_t(id[2]), uint8_t(id[3]), 0, 2,
          uint8_t(value >> 8), uint8_t(value)};
}

Bytes MfiFile(const Bytes& subChunks, std::initializer_list<Bytes> tracks) {
  // Counts the three fixed bytes after the length field plus the sub-chunks: 3 + 8 = 11 with one
  // MfiSub.
  uint16_t headerLength = uint16_t(3 + subChunks.size());
  Bytes body{uint8_t(headerLength >> 8), uint8_t(headerLength), 0, 0, uint8_t(tracks.size())};
  body.insert(body.end(), subChunks.begin(), subChunks.end());
  for (const Bytes& track : tracks) {
    Bytes chunk = Chunk("trac", track);
    body.insert(body.end(), chunk.begin(), chunk.end());
  }
  return Chunk("melo", body);
}

std::vector<NoteTimes> Notes(const CMidiDecomp& decoder) {
  std::vector<NoteTimes> notes;
  for (const CNoteHolder& cell : decoder.Renderer().Notes()) {
    const CNote* n = cell.m_note.get();
    // The values are positional and must follow the field order of NoteTimes.
    notes.push_back(NoteTimes{n->Channel(), n->Key(), n->Start(), n->Stop(), n->Velocity(), n->Volume(),
                              n->Program(), n->BankKey(), n->Drum()});
  }
  std::reverse(notes.begin(), notes.end());  // the list holds the newest first
  return notes;
}

Parsed::Parsed(Bytes bytes) : image(std::move(bytes)) {
  // The sound points into the image's buffer, so the image must stay unchanged for as long as the
  // decoder is used.
  sound.m_image = image.data();
  sound.m_imageLength = uint32_t(image.size());
  decoder.Setup(&sound, false);
}

std::string WriteTempFile(const Bytes& bytes, const char* suffix) {
  const char* dir = std::getenv("TMPDIR");
  std::string path = std::string(dir != nullptr && *dir ? dir : "/tmp") + "/vzsynthXXXXXX" + suffix;
  // mkstemps replaces the X's in place and needs the suffix length to find them.
  int fd = mkstemps(&path[0], int(std::string(suffix).size()));
  if (fd < 0) return std::string();
  ssize_t written = write(fd, bytes.data(), bytes.size());
  close(fd);
  return written == ssize_t(bytes.size()) ? path : std::string();
}

bool AttachSet(const vzh::dls::Set& set) { return AttachImage(vzh::dls::Write(set)); }

bool AttachImage(const Bytes& image) {
  std::string path = WriteTempFile(image, ".dls");
  if (path.empty()) return false;
  // The variable must be set before the manager opens the set; the file is removed afterwards
  // whether or not that succeeded.
  setenv("VZ_DLS", path.c_str(), 1);
  int attached = CPatchManager::GetInstance()->OpenPatchsetFile();
  unlink(path.c_str());
  return attached == 1;
}

vzh::dls::Wave Wave16(const std::vector<int16_t>& samples, uint32_t rate) {
  vzh::dls::Wave wave;
  wave.sampleRate = rate;
  wave.bitsPerSample = 16;
  for (int16_t s : samples) {
    // Low byte first: -2 is stored as 0xFE 0xFF.
    wave.data.push_back(uint8_t(s & 0xFF));
    wave.data.push_back(uint8_t((uint16_t(s) >> 8) & 0xFF));
  }
  return wave;
}

vzh::dls::Wave Wave8(const std::vector<uint8_t>& samples, uint32_t rate) {
  vzh::dls::Wave wave;
  wave.sampleRate = rate;
  wave.bitsPerSample = 8;
  wave.data = samples;
  return wave;
}

}  // namespace synthtest

}  // namespace vz
