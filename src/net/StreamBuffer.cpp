#include "net/StreamBuffer.h"

#include <sys/mman.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace vz {

namespace {

// A buffer that holds this many bytes when it must grow moves into one
// reservation of address space as large as the stream ceiling, where it
// never moves again. Smaller streams cost no more than their bytes (many of
// them may be open at once); larger ones fill 2 MiB pages, which costs far
// less than filling small ones.
const long long kReserveFrom = 2 << 20;
const size_t kLargePage = 2 << 20;

// The ceiling rounded up to whole 2 MiB pages.
size_t ReservationSize(long long maxBytes) {
  return (static_cast<size_t>(maxBytes) + kLargePage - 1) & ~(kLargePage - 1);
}

}  // namespace

StreamBuffer::StreamBuffer(long long maxBytes) : m_maxBytes(maxBytes) {}

StreamBuffer::~StreamBuffer() { ReleaseMemory(); }

long long StreamBuffer::NextCapacity(long long needed, long long capacity) {
  if (needed > INT_MAX) return -1;
  long long next = needed + 10280;
  if (next > 1024000) {
    next = 2 * capacity;
    if (next < needed) next = needed;
  }
  return next > INT_MAX ? INT_MAX : next;
}

StreamBuffer::Appended StreamBuffer::Append(const unsigned char* bytes, int count) {
  long long needed = static_cast<long long>(m_length) + count;
  if (needed > m_maxBytes) return Appended::kPastCeiling;
  if (needed > m_capacity) {
    long long capacity = NextCapacity(needed, m_capacity);
    if (capacity > m_maxBytes) capacity = m_maxBytes;
    if (capacity < 0 || !Grow(capacity)) return Appended::kNoMemory;
  }
  if (needed > m_prefaulted) Prefault(needed);
  std::memcpy(m_data + m_length, bytes, count);
  m_length += count;
  return Appended::kStored;
}

int StreamBuffer::Deliver(unsigned char* dst, unsigned int capacity) {
  int count = m_length - m_sent;
  if (static_cast<unsigned int>(count) > capacity) count = static_cast<int>(capacity);
  if (count <= 0) return 0;
  std::memcpy(dst, m_data + m_sent, count);
  m_sent += count;
  return count;
}

bool StreamBuffer::SeekTo(int offset) {
  if (static_cast<unsigned int>(offset) > static_cast<unsigned int>(m_length)) return false;
  m_sent = offset;
  return true;
}

void StreamBuffer::Clear() {
  if (m_data == nullptr) return;
  ReleaseMemory();
  m_length = m_sent = m_capacity = m_prefaulted = 0;
}

// Small buffers grow with realloc, which on failure leaves the old buffer as
// it was. A large one is moved once into a reservation: its pages are only
// committed as they are written, they can be 2 MiB pages where the system
// offers them (hundreds of page faults for a stream of hundreds of
// megabytes, instead of tens of thousands), and growing needs no further
// allocation. Where no such reservation can be made (a 32-bit address space,
// strict overcommit), realloc goes on.
bool StreamBuffer::Grow(long long capacity) {
  if (m_reserved) {
    m_capacity = static_cast<int>(capacity);
    return true;
  }
  if (sizeof(void*) >= 8 && m_length >= kReserveFrom && MoveIntoReservation(capacity)) return true;
  void* grown = std::realloc(m_data, static_cast<size_t>(capacity));
  if (grown == nullptr) return false;
  m_data = static_cast<unsigned char*>(grown);
  m_capacity = static_cast<int>(capacity);
  return true;
}

bool StreamBuffer::MoveIntoReservation(long long capacity) {
  void* region = mmap(nullptr, ReservationSize(m_maxBytes), PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (region == MAP_FAILED) return false;
#ifdef MADV_HUGEPAGE
  madvise(region, ReservationSize(m_maxBytes), MADV_HUGEPAGE);
#endif
  if (m_length > 0) std::memcpy(region, m_data, static_cast<size_t>(m_length));
  std::free(m_data);
  m_data = static_cast<unsigned char*>(region);
  m_reserved = true;
  m_capacity = static_cast<int>(capacity);
  m_prefaulted = m_length;  // the copy wrote those pages
  return true;
}

void StreamBuffer::ReleaseMemory() {
  if (m_reserved)
    munmap(m_data, ReservationSize(m_maxBytes));
  else
    std::free(m_data);
  m_data = nullptr;
  m_reserved = false;
}

// Every page of the buffer is written once. Faulting the pages in ahead of
// the data, a quarter megabyte at a time, costs far less than taking one
// fault per page inside the copies, and commits little memory that many
// small streams would not use. Where the system cannot do that, the pages
// simply fault in as they are written.
void StreamBuffer::Prefault(long long needed) {
  const long long kAhead = 256 << 10;
  const uintptr_t kPage = 4096;
  long long to = needed + kAhead < m_capacity ? needed + kAhead : m_capacity;
  uintptr_t base = reinterpret_cast<uintptr_t>(m_data);
  uintptr_t start = (base + static_cast<uintptr_t>(m_prefaulted) + kPage - 1) & ~(kPage - 1);
  uintptr_t end = (base + static_cast<uintptr_t>(to)) & ~(kPage - 1);
#ifdef MADV_POPULATE_WRITE
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#endif
  m_prefaulted = static_cast<int>(to);
}

}  // namespace vz
