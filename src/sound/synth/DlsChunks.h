#pragma once
// Walking RIFF chunks of a DLS image in place. A chunk is four identifier
// bytes, a little-endian 32-bit data length and the data. Every operation
// stays inside the image, whatever the lengths and offsets in the file say:
// a chunk's length is cut to what the image holds, and a field that lies
// outside its chunk reads as 0.
#include <cstdint>

namespace vz {

class DlsChunks {
 public:
  DlsChunks(const unsigned char* start, const unsigned char* end) : m_start(start), m_end(end) {}

  // The data length of `chunk`, cut to the image; 0 when its header does not
  // fit.
  uint32_t GetChunkLen(const unsigned char* chunk) const;
  // The chunk `offset` bytes after the parent's header, or null when that
  // position is not below parent + `length` or its header leaves the image.
  const unsigned char* GetSubChunk(const unsigned char* chunk, uint32_t length,
                                   uint32_t offset) const;
  // The first chunk with identifier `id`, stepping from GetSubChunk's
  // position chunk by chunk; null when none is met.
  const unsigned char* FindSubChunk(const unsigned char* chunk, uint32_t length, const char* id,
                                    uint32_t offset) const;
  // The first "LIST" chunk of list type `type`, stepping the same way.
  const unsigned char* FindList(const unsigned char* chunk, uint32_t length, const char* type,
                                uint32_t offset) const;
  // The first "RIFF" in the image, found byte by byte; null when none.
  const unsigned char* FindRIFF() const;

  // Little-endian fields at `offset` into the chunk's data; 0 outside it.
  uint32_t Data32(const unsigned char* chunk, uint32_t offset) const;
  uint16_t Data16(const unsigned char* chunk, uint32_t offset) const;

  // The offset, past the parent's header, of the chunk that follows `sub`;
  // an odd-sized chunk is followed by its RIFF pad byte.
  uint64_t NextOffset(const unsigned char* parent, const unsigned char* sub) const {
    uint32_t length = GetChunkLen(sub);
    return uint64_t(sub - parent - 8) + 8 + length + (length & 1);
  }
  static bool IsId(const unsigned char* chunk, const char* id);

 private:
  bool HeaderFits(const unsigned char* chunk) const {
    return chunk >= m_start && m_end - chunk >= 8;
  }
  const unsigned char* m_start;
  const unsigned char* m_end;
};

}  // namespace vz
