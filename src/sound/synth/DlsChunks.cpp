/*
 * Navigates RIFF data in place: positions are plain pointers into the image, and nothing is
 * copied. The finders step from header to header by the clipped length plus pad byte, and the
 * field readers check against that same length, so a wrong size ends a search or gives 0. Offsets
 * count from the end of the parent's header, which puts the first child of a LIST at offset 4,
 * after its type.
 */
#include "sound/synth/DlsChunks.h"

#include <cstring>

namespace vz {

namespace {

uint32_t LE32(const unsigned char* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

}  // namespace

bool DlsChunks::IsId(const unsigned char* chunk, const char* id) {
  return std::memcmp(chunk, id, 4) == 0;
}

uint32_t DlsChunks::GetChunkLen(const unsigned char* chunk) const {
  if (!HeaderFits(chunk)) return 0;
  uint32_t length = LE32(chunk + 4);
  // HeaderFits has ensured at least 8 bytes here, so the difference cannot go negative. A length
  // of 100 with 40 bytes left from the chunk's start is cut to 32.
  uint64_t room = uint64_t(m_end - chunk - 8);
  return length < room ? length : uint32_t(room);
}

const unsigned char* DlsChunks::GetSubChunk(const unsigned char* chunk, uint32_t length,
                                            uint32_t offset) const {
  // The sums are 64-bit so that an offset near 2^32 cannot wrap and pass the test.
  if (uint64_t(offset) + 8 >= length || uint64_t(offset) + 8 > uint64_t(m_end - chunk)) return nullptr;
  const unsigned char* sub = chunk + 8 + offset;
  return HeaderFits(sub) ? sub : nullptr;
}

const unsigned char* DlsChunks::FindSubChunk(const unsigned char* chunk, uint32_t length,
                                             const char* id, uint32_t offset) const {
  // The first position is examined even when it lies at the parent's bound.
  uint64_t position = uint64_t(offset) + 8;
  do {
    if (position > uint64_t(m_end - chunk)) return nullptr;
    const unsigned char* sub = chunk + position;
    if (!HeaderFits(sub)) return nullptr;
    if (IsId(sub, id)) return sub;
    uint32_t subLength = GetChunkLen(sub);
    // A length of 5 advances 8 + 5 + 1 = 14 bytes. Even an empty chunk advances 8, so the loop
    // ends.
    position += 8 + uint64_t(subLength) + (subLength & 1);
  } while (position < length);
  return nullptr;
}

const unsigned char* DlsChunks::FindList(const unsigned char* chunk, uint32_t length,
                                         const char* type, uint32_t offset) const {
  for (const unsigned char* sub = GetSubChunk(chunk, length, offset); sub != nullptr;) {
    if (IsId(sub, "LIST") && GetChunkLen(sub) >= 4 && std::memcmp(sub + 8, type, 4) == 0) return sub;
    uint64_t next = NextOffset(chunk, sub);
    // Cast to 32 bits, a larger offset would wrap to an earlier chunk and the walk could repeat.
    if (next > 0xFFFFFFFFu) return nullptr;
    sub = GetSubChunk(chunk, length, uint32_t(next));
  }
  return nullptr;
}

const unsigned char* DlsChunks::FindRIFF() const {
  if (m_start == nullptr) return nullptr;
  for (const unsigned char* p = m_start; m_end - p >= 4; ++p)
    if (IsId(p, "RIFF")) return p;
  return nullptr;
}

uint32_t DlsChunks::Data32(const unsigned char* chunk, uint32_t offset) const {
  if (uint64_t(offset) + 4 > GetChunkLen(chunk)) return 0;
  return LE32(chunk + 8 + offset);
}

uint16_t DlsChunks::Data16(const unsigned char* chunk, uint32_t offset) const {
  if (uint64_t(offset) + 2 > GetChunkLen(chunk)) return 0;
  const unsigned char* p = chunk + 8 + offset;
  return uint16_t(p[0] | (p[1] << 8));
}

}  // namespace vz
