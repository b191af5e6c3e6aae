#pragma once
// The memory blocks handed to the engine, in units of 32 KiB, and the bytes
// they add up to. The blocks cross the engine's interface: the engine owns
// each one until it hands it back, so they are plain malloc blocks that this
// record does not free on its own.
#include <vector>

namespace vz {

namespace device {

class PlayerMemory {
 public:
  static constexpr unsigned long kUnitBytes = 32768;

  // A new block of `units` units, recorded; null when malloc fails (a block
  // of zero units may be null too).
  void* Allocate(unsigned short units);
  // Frees a recorded block (the newest record of it); an unknown one is left
  // alone.
  void Release(void* block);
  unsigned long BytesInUse() const { return m_bytesInUse; }

 private:
  struct Block {
    void* address;
    unsigned short units;
  };

  std::vector<Block> m_blocks;  // oldest first
  unsigned long m_bytesInUse = 0;
};

}  // namespace device

}  // namespace vz
