#include "sound/BufferRing.h"

#include <cstring>
#include <new>

namespace vz {

BufferRing::BufferRing() : m_lengths{}, m_readIndex(0), m_writeIndex(0), m_count(0) {
  for (std::atomic<int32_t>& state : m_states) state = kFree;
}

// The blocks are the library's largest allocations and their size follows
// the format the engine asks for; an open that cannot have them fails with
// the table's 0 instead of ending the engine's process, hence nothrow.
bool BufferRing::Allocate(int32_t bytes) {
  for (int i = 0; i < kBlockCount; ++i) {
    m_blocks[i].reset(new (std::nothrow) char[bytes]);
    if (m_blocks[i] == nullptr) {
      Release();
      return false;
    }
    m_lengths[i] = 0;
    m_states[i] = kFree;
  }
  m_count = kBlockCount;
  Rewind();
  return true;
}

void BufferRing::Release() {
  for (int i = 0; i < kBlockCount; ++i) {
    m_blocks[i].reset();
    m_lengths[i] = 0;
    m_states[i] = kFree;
  }
  m_count = 0;
}

void BufferRing::Rewind() { m_writeIndex = m_readIndex = 0; }

bool BufferRing::Push(const void* data, int32_t bytes) {
  const int index = m_writeIndex;
  if (index < 0) return false;
  std::memcpy(m_blocks[index].get(), data, static_cast<size_t>(bytes));
  m_lengths[index] = bytes;
  m_states[index] = kFilled;
  m_writeIndex = (index + 1) % kBlockCount;
  return true;
}

void BufferRing::CompleteWrite(int32_t bytes) {
  const int index = m_writeIndex;
  m_lengths[index] = bytes;
  m_states[index] = kFilled;
  const int next = (index + 1) % m_count;
  m_writeIndex = next == m_readIndex ? kParked : next;
}

void BufferRing::CompleteRead(BlockState playedState) {
  const int index = m_readIndex;
  if (m_writeIndex == kParked) m_writeIndex = index;
  m_states[index] = playedState;
  m_readIndex = (index + 1) % m_count;
}

}  // namespace vz
