#pragma once
// The allocator of every melody buffer (note blocks, the generator's scratch
// area, the wave table). It keeps a process-wide account of the bytes it has
// handed out and refuses a request that would take the total past
// kMidiMemoryBudget, so a file of thousands of long overlapping notes ends in
// silent notes instead of exhausting memory.
#include <cstddef>
#include <memory>

namespace vz {

constexpr size_t kMidiMemoryBudget = size_t(256) << 20;

// A block of `bytes` bytes, or null when `bytes` is negative, the budget is
// spent or the system has no memory left.
void* MIDI_Malloc(int bytes);
// Releases a block of MIDI_Malloc; null is ignored.
void MIDI_Free(void* block);
// Bytes currently handed out by MIDI_Malloc.
size_t MIDI_BytesInUse();

// Ownership of a MIDI_Malloc block of T elements.
struct MidiFree {
  void operator()(void* block) const { MIDI_Free(block); }
};
template <class T>
using MidiBuffer = std::unique_ptr<T[], MidiFree>;

}  // namespace vz
