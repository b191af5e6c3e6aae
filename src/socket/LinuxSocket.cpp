/*
 * Runs one IPv4 TCP connection for a caller that polls it from a tick. Connect resolves and
 * connects with a bounded wait, and leaves the state at kConnecting until MarkConnected confirms
 * it. Send only queues bytes, and SendData later writes what the descriptor takes. The object owns
 * its descriptor until Close or ReleaseDescriptor sets it to -1, after which it cannot connect
 * again.
 */
#include "socket/LinuxSocket.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace vz {

namespace {

const int kConnectWaitMs = 3000;
// Longer texts are no host name; they fail without reaching the resolver.
const size_t kMaxHostName = 255;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Accepts exactly four decimal parts from 0 to 255 with nothing after them. `octets` may be partly
// written on failure: "1.2.x" stores 1 and 2 before it fails.
bool ParseDottedIPv4(const char* text, unsigned char octets[4]) {
  if (text == nullptr) return false;
  const char* p = text;
  for (int part = 0; part < 4; ++part) {
    if (part > 0 && *p++ != '.') return false;
    if (!IsDigit(*p)) return false;
    int value = 0;
    while (IsDigit(*p)) {
      value = value * 10 + (*p++ - '0');
      // Checked after each digit, so a long run of digits cannot overflow: "256" goes 2, 25, 256
      // and stops.
      if (value > 255) return false;
    }
    octets[part] = static_cast<unsigned char>(value);
  }
  return *p == '\0';
}

LinuxSocket::LinuxSocket(DescriptorListener* listener)
    : m_state(kConnecting),
      m_connectResult(0),
      m_sendPending(false),
      m_listener(listener),
      m_fd(socket(AF_INET, SOCK_STREAM, 0)),
      m_port(0xFFFF),
      m_reportAddress(false),
      m_connectStart(0) {
  if (m_fd < 0) m_state = kFailed;
}

// Takes over a descriptor that is already connected, so no Connect is needed, and closes it like
// one of its own.
LinuxSocket::LinuxSocket(DescriptorListener* listener, int connectedFd)
    : m_state(kConnected),
      m_connectResult(1),
      m_sendPending(false),
      m_listener(listener),
      m_fd(connectedFd),
      m_port(0xFFFF),
      m_reportAddress(false),
      m_connectStart(0) {}

LinuxSocket::~LinuxSocket() {
  if (m_fd >= 0) Close();
}

void LinuxSocket::StartAddressRecord(unsigned short port) {
  m_port = port;
  m_ipInfo = std::make_unique<EI_IpInfo>();
}

int LinuxSocket::Connect(const char* host, int port, bool reportAddress) {
  m_port = static_cast<unsigned short>(port);
  m_connectResult = 0;
  m_reportAddress = reportAddress;
  if (m_reportAddress) StartAddressRecord(m_port);
  if (m_fd >= 0) {
    in_addr_t address = host != nullptr ? inet_addr(host) : INADDR_NONE;
    // A dotted address is used as it is; the address record stays zero.
    if (address != INADDR_NONE) {
      m_connectResult = ConnectByAddress(address);
    } else {
      m_connectResult = ConnectByName(host != nullptr ? host : "localhost");
    }
  }
  if (m_connectResult == 1) {
    m_state = kConnecting;
    return 1;
  }
  Close();
  // Set after Close, which would otherwise leave kClosed.
  m_state = kFailed;
  return 0;
}

// Resolves `host` and connects to its first address. A name that cannot be
// resolved fails like a refused connection, so the engine hears "failed".
int LinuxSocket::ConnectByName(const char* host) {
  // Looks at no more than 256 characters, so a longer text counts as 256 and fails the limit of
  // 255. An empty name fails too.
  size_t length = strnlen(host, kMaxHostName + 1);
  hostent* entry = length > 0 && length <= kMaxHostName ? gethostbyname(host) : nullptr;
  if (entry == nullptr || entry->h_addrtype != AF_INET || entry->h_length != 4 ||
      entry->h_addr_list[0] == nullptr) {
    perror("Gethostbyname Failed\n");
    return 0;
  }
  in_addr address;
  // Copied out because gethostbyname returns static storage that a later lookup may overwrite.
  std::memcpy(&address, entry->h_addr_list[0], sizeof(address));
  if (m_ipInfo != nullptr) {
    char text[INET_ADDRSTRLEN];
    if (inet_ntop(AF_INET, &address, text, sizeof(text)) == nullptr || !FillIpFromString(text))
      m_ipInfo.reset();
  }
  return ConnectByAddress(address.s_addr);
}

// Non-blocking connect that waits at most kConnectWaitMs for completion. A
// wait that runs out without a pending error counts as success; the tick then
// confirms the connection or gives up after its own limit.
int LinuxSocket::ConnectByAddress(in_addr_t address) {
  int flags = fcntl(m_fd, F_GETFL, 0);
  if (flags < 0 || fcntl(m_fd, F_SETFL, flags | O_NONBLOCK) < 0) {
    perror("Connect Failed or In progress");
    return 0;
  }
  sockaddr_in peer;
  std::memset(&peer, 0, sizeof(peer));
  peer.sin_family = AF_INET;
  peer.sin_port = htons(m_port);
  peer.sin_addr.s_addr = address;
  int result = 0;
  if (connect(m_fd, reinterpret_cast<sockaddr*>(&peer), sizeof(peer)) == 0) {
    result = 1;
  } else if (errno == EINPROGRESS) {
    // POLLOUT reports the end of the attempt, good or bad; SO_ERROR tells which. A refused
    // connection leaves ECONNREFUSED there, so the result stays 0.
    pollfd wait = {m_fd, POLLOUT, 0};
    int ready;
    do {
      ready = poll(&wait, 1, kConnectWaitMs);
    } while (ready < 0 && errno == EINTR);
    int pending = 0;
    socklen_t size = sizeof(pending);
    if (ready >= 0 && getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &pending, &size) == 0 && pending == 0)
      result = 1;
  }
  // Puts the descriptor back to its earlier mode, which is why Receive asks for MSG_DONTWAIT
  // itself.
  fcntl(m_fd, F_SETFL, flags);
  if (result == 0) perror("Connect Failed or In progress");
  return result;
}

// Returns the full length once the data is queued, before any of it is sent. If the queue cannot
// take it, everything still waiting is dropped as well.
int LinuxSocket::Send(const unsigned char* data, int length) {
  if (data == nullptr || length <= 0) return 0;
  if (!m_sendQueue.Append(data, static_cast<size_t>(length))) {
    DropSendQueue();
    return 0;
  }
  m_sendPending = true;
  return length;
}

void LinuxSocket::SendData() {
  if (!m_sendPending || m_fd < 0) return;
  ssize_t sent = m_sendQueue.SendTo(m_fd);
  if (sent < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
    // Saved first because closing may change errno, and the choice between kClosed and kFailed
    // depends on it.
    int error = errno;
    Close();
    m_state = error == EPIPE ? kClosed : kFailed;
    DropSendQueue();
    return;
  }
  m_sendPending = !m_sendQueue.Empty();
}

int LinuxSocket::Receive(char* buffer, int size) {
  if (m_fd < 0) {
    errno = EBADF;
    return -1;
  }
  return static_cast<int>(recv(m_fd, buffer, size, MSG_DONTWAIT));
}

int LinuxSocket::Close() {
  int result = 1;
  if (m_fd >= 0) {
    // The listener must hear first: once closed, the number may be given to another descriptor.
    if (m_listener != nullptr) m_listener->DescriptorClosing(m_fd);
    result = close(m_fd) == 0 ? 1 : 0;
    m_fd = -1;
  }
  m_state = kClosed;
  return result;
}

int LinuxSocket::FillIpFromString(const char* text) {
  unsigned char octets[4];
  if (m_ipInfo == nullptr || !ParseDottedIPv4(text, octets)) return 0;
  *m_ipInfo = EI_IpInfo{};
  std::memcpy(m_ipInfo->address, octets, sizeof(octets));
  m_ipInfo->zero = 0;
  m_ipInfo->port = m_port;
  return 1;
}

// Only a connecting socket moves on, so a late confirmation cannot revive a closed or failed one.
void LinuxSocket::MarkConnected() {
  if (m_state == kConnecting) m_state = kConnected;
}

// The first call starts the clock. With a limit of 3000 and a start at 5000, 8000 is still in time
// and 8001 has expired.
bool LinuxSocket::ConnectWaitExpired(unsigned long now, unsigned long limitMs) {
  if (m_connectStart == 0) {
    m_connectStart = now;
    return false;
  }
  return now - m_connectStart > limitMs;
}

// The caller now owns the descriptor; the listener is not told and the state stays as it was.
int LinuxSocket::ReleaseDescriptor() {
  int fd = m_fd;
  m_fd = -1;
  return fd;
}

void LinuxSocket::DropSendQueue() {
  m_sendQueue.Clear();
  m_sendPending = false;
}

}  // namespace vz
