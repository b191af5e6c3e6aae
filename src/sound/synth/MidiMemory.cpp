/*
 * Puts a size header before each malloc block and tracks the total in one atomic counter, so
 * blocks must be released through MIDI_Free.
 */
#include "sound/synth/MidiMemory.h"

#include <atomic>
#include <cstdlib>

namespace vz {

namespace {

// Blocks carry their size in front, so that freeing can settle the account.
struct alignas(std::max_align_t) BlockHeader {
  size_t bytes;
};

std::atomic<size_t> g_bytesInUse{0};

}  // namespace

void* MIDI_Malloc(int bytes) {
  if (bytes < 0) return nullptr;
  size_t size = size_t(bytes);
  // Reserving before testing keeps concurrent callers from jointly passing the budget; each
  // failure path returns its reservation. Header bytes are not counted.
  size_t used = g_bytesInUse.fetch_add(size);
  if (used + size > kMidiMemoryBudget) {
    g_bytesInUse.fetch_sub(size);
    return nullptr;
  }
  auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
  if (header == nullptr) {
    g_bytesInUse.fetch_sub(size);
    return nullptr;
  }
  header->bytes = size;
  // The header's alignment keeps the address after it suitably aligned too.
  return header + 1;
}

void MIDI_Free(void* block) {
  if (block == nullptr) return;
  BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
  g_bytesInUse.fetch_sub(header->bytes);
  std::free(header);
}

size_t MIDI_BytesInUse() { return g_bytesInUse.load(); }

}  // namespace vz
