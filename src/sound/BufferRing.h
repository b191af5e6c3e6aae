#pragma once
// The ring of PCM blocks between a producer (the engine's pushes of stream
// sound, or an event sound's decoder) and the output device. The sound
// object guards it with its buffer lock; the block states, the write
// position and the block count are atomic as well, because its timer tick
// reads them without the lock.
#include <stdint.h>

#include <atomic>
#include <memory>

namespace vz {

class BufferRing {
 public:
  enum BlockState { kFree = 0, kFilled = 1, kWritten = 2 };
  static constexpr int kBlockCount = 8;
  // The write position parked while an event sound's ring is full.
  static constexpr int kParked = -1;

  BufferRing();
  BufferRing(const BufferRing&) = delete;
  BufferRing& operator=(const BufferRing&) = delete;

  // Gives every block `bytes` bytes, all free, both positions at the start.
  // False, with the ring released, when a block cannot be allocated.
  bool Allocate(int32_t bytes);
  // Frees the blocks; the count becomes 0.
  void Release();
  // Both positions back to the start of the ring.
  void Rewind();

  // kBlockCount while allocated, else 0.
  int Count() const { return m_count; }
  int ReadIndex() const { return m_readIndex; }
  int WriteIndex() const { return m_writeIndex; }

  char* Block(int index) const { return m_blocks[index].get(); }
  int32_t Length(int index) const { return m_lengths[index]; }
  BlockState State(int index) const { return static_cast<BlockState>(m_states[index].load()); }
  void SetState(int index, BlockState state) { m_states[index] = state; }

  // Copies `bytes` bytes into the block at the write position, marks it
  // filled and moves on; false, copying nothing, while the position is parked.
  bool Push(const void* data, int32_t bytes);
  // Marks the block at the write position filled with `bytes` valid bytes and
  // moves on, parking the position when the ring has become full.
  void CompleteWrite(int32_t bytes);
  // Moves the read position on after its block went to the device, giving a
  // parked write position the block just freed.
  void CompleteRead(BlockState playedState);

 private:
  std::unique_ptr<char[]> m_blocks[kBlockCount];
  int32_t m_lengths[kBlockCount];  // valid bytes
  std::atomic<int32_t> m_states[kBlockCount];
  int32_t m_readIndex;
  std::atomic<int32_t> m_writeIndex;  // kParked while an event sound's ring is full
  std::atomic<int32_t> m_count;
};

}  // namespace vz
