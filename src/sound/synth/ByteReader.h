#pragma once
// Big-endian reads over a file image that never pass its end: a read that
// does not fit yields 0 and leaves the position where it was, and a skip
// stops at the end. A damaged melody thus parses to whatever its bytes
// allow, never outside them.
#include <cstdint>

namespace vz {

class ByteReader {
 public:
  ByteReader(const unsigned char* data, uint32_t length)
      : m_data(data), m_length(data != nullptr ? length : 0), m_position(0) {}

  uint32_t Position() const { return m_position; }
  bool Remaining(uint32_t count) const { return m_length - m_position >= count; }

  // Defined here: the parsers read every event byte by byte.
  unsigned char ReadU8() { return Remaining(1) ? m_data[m_position++] : 0; }
  uint16_t ReadU16();
  uint32_t ReadU32();
  // A MIDI variable-length quantity: seven bits a byte, the top bit set on
  // every byte but the last; cut short at the end of the data.
  uint32_t ReadVarLen() {
    uint32_t value = 0;
    while (Remaining(1)) {
      unsigned char byte = m_data[m_position++];
      value = (value << 7) | (byte & 0x7F);
      if ((byte & 0x80) == 0) break;
    }
    return value;
  }
  void Skip(uint32_t count);
  // Steps back over the byte just read.
  void Unread() { --m_position; }
  // Sets `end` to the end of a chunk of `length` bytes starting at the read
  // position; false when the chunk would pass the end of the data.
  bool ChunkEnd(uint32_t length, uint32_t* end) const;

 private:
  const unsigned char* m_data;
  uint32_t m_length;
  uint32_t m_position;
};

}  // namespace vz
