/*
 * Big-endian reads and bounds checks built on one invariant: m_position never exceeds m_length, so
 * their difference cannot wrap.
 */
#include "sound/synth/ByteReader.h"

namespace vz {

uint16_t ByteReader::ReadU16() {
  if (!Remaining(2)) return 0;
  uint16_t value = uint16_t((m_data[m_position] << 8) | m_data[m_position + 1]);
  m_position += 2;
  return value;
}

uint32_t ByteReader::ReadU32() {
  if (!Remaining(4)) return 0;
  const unsigned char* p = m_data + m_position;
  m_position += 4;
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

void ByteReader::Skip(uint32_t count) {
  // Never past the end of the data, so the position cannot wrap around.
  uint32_t left = m_length - m_position;
  m_position += count < left ? count : left;
}

bool ByteReader::ChunkEnd(uint32_t length, uint32_t* end) const {
  // Summed in 64 bits: at position 16 a length of 0xFFFFFFF8 would wrap to 8 in 32 bits and pass
  // the test.
  uint64_t last = uint64_t(m_position) + length;
  if (last > m_length) return false;
  *end = uint32_t(last);
  return true;
}

}  // namespace vz
