#include "device/PlayerMemory.h"

#include <cstdlib>
#include <iterator>

namespace vz {

namespace device {

void* PlayerMemory::Allocate(unsigned short units) {
  unsigned long bytes = units * kUnitBytes;
  void* block = std::malloc(bytes);
  if (block == nullptr && bytes != 0) return nullptr;
  m_blocks.push_back(Block{block, units});
  m_bytesInUse += bytes;
  return block;
}

void PlayerMemory::Release(void* block) {
  for (auto at = m_blocks.rbegin(); at != m_blocks.rend(); ++at) {
    if (at->address != block) continue;
    m_bytesInUse -= at->units * kUnitBytes;
    std::free(at->address);
    m_blocks.erase(std::next(at).base());
    return;
  }
}

}  // namespace device

}  // namespace vz
