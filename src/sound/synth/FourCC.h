#pragma once
// Chunk identifiers as the 32-bit big-endian value of their four characters.
#include <cstdint>

namespace vz {

constexpr uint32_t FourCC(const char (&id)[5]) {
  return (uint32_t(uint8_t(id[0])) << 24) | (uint32_t(uint8_t(id[1])) << 16) |
         (uint32_t(uint8_t(id[2])) << 8) | uint32_t(uint8_t(id[3]));
}

}  // namespace vz
