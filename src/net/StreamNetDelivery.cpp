// The download buffer of a network request and the delivery of its bytes
// into engine buffers. Every function runs with the registry lock held: the
// write callback's on the worker thread, the others on the engine thread.
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "net/StreamNetRequest.h"
#include "net/StreamText.h"

namespace vz {

bool StreamNetRequest::CopyData(const unsigned char* bytes, int count) {
  m_windowBytes += static_cast<unsigned int>(count);
  unsigned int now = getMSec();
  unsigned int elapsed = now - m_windowStart;
  if (elapsed > 4999) {
    m_bytesPerSecond = static_cast<int>(m_windowBytes / (elapsed / 1000));
    m_windowStart = now;
    m_windowBytes = 0;
    m_prebufferFactor = 10 / (m_bytesPerSecond / 40000 + 1);
    if (m_prebufferFactor < 5) m_prebufferFactor = 5;
  }
  if (m_state == kStreamClosed) return true;
  long long needed = static_cast<long long>(m_bufLen) + count;
  if (needed > m_maxBytes) {
    Refuse(CURLE_FILESIZE_EXCEEDED,
           "body larger than VZ_STREAM_MAX_BYTES (" + std::to_string(m_maxBytes) + " bytes)");
    return false;
  }
  if (needed > m_bufCapacity) {
    long long capacity = NextBufferCapacity(needed, m_bufCapacity);
    if (capacity > m_maxBytes) capacity = m_maxBytes;
    if (capacity < 0 || !GrowBuffer(capacity)) return false;
  }
  if (needed > m_prefaulted) Prefault(needed);
  std::memcpy(m_buffer + m_bufLen, bytes, count);
  m_bufLen += count;
  return true;
}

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

// Small buffers grow with realloc, which on failure leaves the old buffer as
// it was. A large one is moved once into a reservation: its pages are only
// committed as they are written, they can be 2 MiB pages where the system
// offers them (hundreds of page faults for a stream of hundreds of
// megabytes, instead of tens of thousands), and growing needs no further
// allocation. Where no such reservation can be made (a 32-bit address space,
// strict overcommit), realloc goes on.
bool StreamNetRequest::GrowBuffer(long long capacity) {
  if (m_bufReserved) {
    m_bufCapacity = static_cast<int>(capacity);
    return true;
  }
  if (sizeof(void*) >= 8 && m_bufLen >= kReserveFrom) {
    void* region = mmap(nullptr, ReservationSize(m_maxBytes), PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (region != MAP_FAILED) {
#ifdef MADV_HUGEPAGE
      madvise(region, ReservationSize(m_maxBytes), MADV_HUGEPAGE);
#endif
      if (m_bufLen > 0) std::memcpy(region, m_buffer, static_cast<size_t>(m_bufLen));
      std::free(m_buffer);
      m_buffer = static_cast<unsigned char*>(region);
      m_bufReserved = 1;
      m_bufCapacity = static_cast<int>(capacity);
      m_prefaulted = m_bufLen;  // the copy wrote those pages
      return true;
    }
  }
  void* grown = std::realloc(m_buffer, static_cast<size_t>(capacity));
  if (grown == nullptr) return false;
  m_buffer = static_cast<unsigned char*>(grown);
  m_bufCapacity = static_cast<int>(capacity);
  return true;
}

void StreamNetRequest::ReleaseBufferMemory() {
  if (m_bufReserved)
    munmap(m_buffer, ReservationSize(m_maxBytes));
  else
    std::free(m_buffer);
  m_buffer = nullptr;
  m_bufReserved = 0;
}

// A whole stream is kept in memory, so every page of the buffer is written
// once. Faulting the pages in ahead of the data, a quarter megabyte at a
// time, costs far less than taking one fault per page inside the copies, and
// commits little memory that many small streams would not use. Where the
// system cannot do that, the pages simply fault in as they are written.
void StreamNetRequest::Prefault(long long needed) {
  const long long kAhead = 256 << 10;
  const uintptr_t kPage = 4096;
  long long to = needed + kAhead < m_bufCapacity ? needed + kAhead : m_bufCapacity;
  uintptr_t base = reinterpret_cast<uintptr_t>(m_buffer);
  uintptr_t start = (base + static_cast<uintptr_t>(m_prefaulted) + kPage - 1) & ~(kPage - 1);
  uintptr_t end = (base + static_cast<uintptr_t>(to)) & ~(kPage - 1);
#ifdef MADV_POPULATE_WRITE
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#endif
  m_prefaulted = static_cast<int>(to);
}

void StreamNetRequest::ClearStreamBuffer() {
  if (m_buffer == nullptr) return;
  ReleaseBufferMemory();
  m_bufLen = m_bufSent = m_bufCapacity = m_prefaulted = 0;
}

// A buffer without memory is ignored: there is nothing to fill.
void StreamNetRequest::LoadBuffer(EI_NetworkBufferInfo* buffer) {
  if (buffer == nullptr || buffer->data == nullptr) return;
  m_engineBuffer = buffer;
  if (m_state == kStreamHeaders) m_state = kStreamTransferring;
  m_bufferState = kBufferWaiting;
  buffer->length = 0;
}

void StreamNetRequest::ReadNext() {
  if (m_terminate) {
    if (m_complete) m_state = kStreamClosed;
    return;
  }
  if (m_bufferState != kBufferWaiting || m_engineBuffer == nullptr) return;
  if (m_bufSent >= m_bufLen) {
    if (m_complete) m_state = kStreamComplete;
    return;
  }
  int waiting = m_bufLen - m_bufSent;
  if (m_isMedia && !m_complete && m_prebufferActive && waiting <= m_prebufferThreshold) return;
  int count = waiting;
  if (static_cast<unsigned int>(count) > m_engineBuffer->capacity)
    count = static_cast<int>(m_engineBuffer->capacity);
  std::memcpy(m_engineBuffer->data, m_buffer + m_bufSent, count);
  m_engineBuffer->length = static_cast<unsigned int>(count);
  m_bufferState = kBufferFilled;
  m_bufSent += count;
  m_state = kStreamTransferring;
  if (count == waiting) {
    m_prebufferThreshold = 40000 * m_prebufferFactor;
    m_prebufferActive = 1;
  } else {
    m_prebufferActive = 0;
  }
}

int StreamNetRequest::SeekBuffer(int offset, EI_NetworkBufferInfo* buffer) {
  if (static_cast<unsigned int>(offset) > static_cast<unsigned int>(m_bufLen)) return 0;
  if (m_closeDeferred) m_closeDeferred = 0;
  if (buffer != nullptr && buffer->data != nullptr) LoadBuffer(buffer);
  m_state = kStreamTransferring;
  m_bufSent = offset;
  return 1;
}

unsigned long StreamNetRequest::GetBytesLoaded() { return static_cast<unsigned long>(m_bufLen); }

// Only a successful response completes by its length: the body of an error
// response is delivered, and the stream then fails with that status.
int StreamNetRequest::CheckComplete() {
  if (m_headerStatus < 200 || m_headerStatus > 299 || m_contentLength == 0 ||
      static_cast<unsigned int>(m_contentLength) > static_cast<unsigned int>(m_bufSent))
    return 0;
  m_result_code = 200;
  m_state = kStreamComplete;
  m_bufferState = kBufferWaiting;
  return 1;
}

}  // namespace vz
