#pragma once
// The outgoing bytes of one socket, first in first out, in a ring. The ring
// doubles when a send does not fit and is kept while the socket lives, so a
// socket that keeps sending allocates nothing per send; only a ring grown
// past kKeepBytes is given back once it empties.
#include <sys/types.h>

#include <cstddef>
#include <memory>

namespace vz {

class SendQueue {
 public:
  // The most bytes one queue holds (a socket's queued count is an int).
  static constexpr size_t kMaxBytes = 0x7FFFFFFF;
  // Rings up to this size are kept when they empty.
  static constexpr size_t kKeepBytes = 64 * 1024;

  SendQueue() = default;
  SendQueue(const SendQueue&) = delete;
  SendQueue& operator=(const SendQueue&) = delete;

  // Adds bytes behind the queued ones. False when they cannot be queued
  // (past kMaxBytes, or no memory); the queue is then unchanged.
  bool Append(const unsigned char* data, size_t length);
  // One non-blocking send of the queued bytes (both parts of a wrapped ring
  // in one call); the bytes sent leave the queue. Returns their count, or -1
  // with errno set.
  ssize_t SendTo(int fd);
  size_t Size() const { return m_size; }
  bool Empty() const { return m_size == 0; }
  // Drops every queued byte and gives the ring back.
  void Clear();

 private:
  bool Reserve(size_t needed);
  void Consume(size_t count);

  std::unique_ptr<unsigned char[]> m_ring;
  size_t m_capacity = 0;  // a power of two, or 0
  size_t m_head = 0;      // ring offset of the first queued byte
  size_t m_size = 0;      // queued bytes
};

}  // namespace vz
