#include "socket/SendQueue.h"

#include <sys/socket.h>
#include <sys/uio.h>

#include <cstring>
#include <new>

namespace vz {

namespace {

const size_t kFirstRing = 4096;

}  // namespace

bool SendQueue::Append(const unsigned char* data, size_t length) {
  if (length > kMaxBytes - m_size || !Reserve(m_size + length)) return false;
  size_t tail = (m_head + m_size) & (m_capacity - 1);
  size_t first = length < m_capacity - tail ? length : m_capacity - tail;
  std::memcpy(m_ring.get() + tail, data, first);
  std::memcpy(m_ring.get(), data + first, length - first);
  m_size += length;
  return true;
}

// The queued bytes move to the start of the new ring, unwrapped.
bool SendQueue::Reserve(size_t needed) {
  if (needed <= m_capacity) return true;
  size_t capacity = m_capacity != 0 ? m_capacity : kFirstRing;
  while (capacity < needed) capacity *= 2;
  // nothrow: the size comes from the engine's sends, and one too large for
  // memory is refused (Append returns false), not fatal.
  std::unique_ptr<unsigned char[]> ring(new (std::nothrow) unsigned char[capacity]);
  if (!ring) return false;
  size_t first = m_size < m_capacity - m_head ? m_size : m_capacity - m_head;
  if (m_size > 0) {
    std::memcpy(ring.get(), m_ring.get() + m_head, first);
    std::memcpy(ring.get() + first, m_ring.get(), m_size - first);
  }
  m_ring = std::move(ring);
  m_capacity = capacity;
  m_head = 0;
  return true;
}

// MSG_NOSIGNAL: a peer that went away must not raise SIGPIPE in the host.
// MSG_DONTWAIT: the engine's thread never waits for room in the socket.
ssize_t SendQueue::SendTo(int fd) {
  if (m_size == 0) return 0;
  size_t first = m_size < m_capacity - m_head ? m_size : m_capacity - m_head;
  iovec parts[2] = {{m_ring.get() + m_head, first}, {m_ring.get(), m_size - first}};
  msghdr message = {};
  message.msg_iov = parts;
  message.msg_iovlen = m_size > first ? 2 : 1;
  ssize_t sent = sendmsg(fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
  if (sent > 0) Consume(static_cast<size_t>(sent));
  return sent;
}

void SendQueue::Consume(size_t count) {
  m_size -= count;
  m_head = (m_head + count) & (m_capacity - 1);
  if (m_size != 0) return;
  m_head = 0;
  if (m_capacity > kKeepBytes) Clear();
}

void SendQueue::Clear() {
  m_ring.reset();
  m_capacity = m_head = m_size = 0;
}

}  // namespace vz
