#include "socket/SocketHandler.h"

#include <errno.h>
#include <sys/socket.h>

#include "si/EngineCallbacks.h"
#include "socket/LinuxSocket.h"

namespace vz {

namespace {

// The fd_set macros must never see a number outside the set: glibc's checked
// versions abort on it.
bool InSetRange(int fd) { return fd >= 0 && fd < FD_SETSIZE; }

bool IsSet(int fd, const fd_set& set) { return InSetRange(fd) && FD_ISSET(fd, &set); }

}  // namespace

SocketHandler::SocketHandler(WMClientInterface* host) : m_host(host), m_maxFd(0) {
  FD_ZERO(&m_fdSet);
}

SocketHandler::~SocketHandler() {
  while (!m_sockets.empty()) RemoveSocket(m_sockets.front()->Id());
}

LinuxSocket* SocketHandler::Find(unsigned long socket) const {
  auto found = m_index.find(socket);
  return found != m_index.end() ? found->second->get() : nullptr;
}

int SocketHandler::OpenSocket(EI_SocketConnectionInfo* info) {
  if (info == nullptr) return 0;
  auto made = std::make_unique<LinuxSocket>(this);
  // A descriptor beyond the set could never be polled; refuse it outright.
  if (!InSetRange(made->Descriptor())) return 0;
  LinuxSocket* socket = made.get();
  m_index[socket->Id()] = m_sockets.insert(m_sockets.end(), std::move(made));
  FD_SET(socket->Descriptor(), &m_fdSet);
  if (socket->Descriptor() > m_maxFd) m_maxFd = socket->Descriptor();
  info->socket = socket->Id();
  // A failed socket stays registered until the next tick reports it.
  return socket->Connect(info->host, info->port, info->reportAddress != 0);
}

int SocketHandler::SendData(unsigned long socket, const unsigned char* data, int length) {
  LinuxSocket* s = Find(socket);
  return s != nullptr ? s->Send(data, length) : 0;
}

// The socket stays registered in state closed: the next tick tells the engine.
void SocketHandler::CloseSocket(unsigned long socket) {
  LinuxSocket* s = Find(socket);
  if (s != nullptr) s->Close();
}

// The largest descriptor is counted again without the closing one.
void SocketHandler::DescriptorClosing(int fd) {
  if (InSetRange(fd)) FD_CLR(fd, &m_fdSet);
  m_maxFd = 0;
  for (const std::unique_ptr<LinuxSocket>& socket : m_sockets) {
    int other = socket->Descriptor();
    if (other != fd && other > m_maxFd) m_maxFd = other;
  }
}

void SocketHandler::TimerTick(unsigned long now) {
  if (m_sockets.empty()) return;
  fd_set readable = m_fdSet;
  fd_set writable = m_fdSet;
  timeval zero = {0, 0};
  // A failed poll leaves the sets undefined: count it as nothing ready.
  if (select(m_maxFd + 1, &readable, &writable, nullptr, &zero) < 0) {
    FD_ZERO(&readable);
    FD_ZERO(&writable);
  }
  for (SocketList::iterator at = m_sockets.begin(); at != m_sockets.end();) {
    LinuxSocket* socket = (at++)->get();  // the socket may be removed while it is handled
    TickSocket(socket, readable, writable, now);
  }
}

void SocketHandler::TickSocket(LinuxSocket* socket, const fd_set& readable,
                               const fd_set& writable, unsigned long now) {
  bool canRead = IsSet(socket->Descriptor(), readable);
  bool canWrite = IsSet(socket->Descriptor(), writable);
  switch (socket->State()) {
    case LinuxSocket::kConnecting:
      TickConnecting(socket, canRead || canWrite, now);
      break;
    case LinuxSocket::kFailed:
      NotifySocketStatus(socket->Id(), kStatusFailed, socket->ConnectResult());
      break;
    case LinuxSocket::kClosed:
      NotifySocketStatus(socket->Id(), kStatusClosed, 0);
      break;
    case LinuxSocket::kConnected:
      if (canWrite && socket->SendPending()) socket->SendData();
      if (canRead && socket->State() == LinuxSocket::kConnected) ReceiveSome(socket);
      break;
    default:
      break;
  }
}

void SocketHandler::TickConnecting(LinuxSocket* socket, bool ready, unsigned long now) {
  if (ready) {
    EI_IpInfo* address = socket->AddressToReport();
    if (address != nullptr) NotifyResolvedAddress(socket->Id(), address);
    NotifySocketStatus(socket->Id(), kStatusConnected, 0);
    // The engine may have closed the socket inside its callback.
    socket->MarkConnected();
  } else if (socket->ConnectWaitExpired(now, kConnectLimitMs)) {
    socket->Close();  // reported as closed on the next tick
  }
}

// Reads until nothing is left for now or the tick's share is read. Stops at
// end of stream, on any error, and when the engine closed the socket inside
// its data callback.
void SocketHandler::ReceiveSome(LinuxSocket* socket) {
  char piece[kReceivePiece];
  for (int reads = 0; reads < kReadsPerTick && socket->State() == LinuxSocket::kConnected;
       ++reads) {
    int count = socket->Receive(piece, sizeof(piece));
    if (count > 0) {
      ReceiveData(socket->Id(), piece, count);
      continue;
    }
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) break;
    socket->Close();  // end of stream or a real error
  }
}

// Closed and failed sockets are reported once and then deleted.
void SocketHandler::NotifySocketStatus(unsigned long socket, int status, int code) {
  auto callbacks = FindEngineCallbacks(m_host, &EI_EngineInstance::socketCallbacks);
  if (callbacks && callbacks->socketStatus != nullptr)
    callbacks->socketStatus(callbacks.handle, socket, static_cast<unsigned short>(status),
                           static_cast<short>(code));
  if (status == kStatusClosed || status == kStatusFailed) RemoveSocket(socket);
}

void SocketHandler::ReceiveData(unsigned long socket, char* data, int length) {
  auto callbacks = FindEngineCallbacks(m_host, &EI_EngineInstance::socketCallbacks);
  if (!callbacks || callbacks->socketDataReceived == nullptr) return;
  EI_NetworkBufferInfo buffer = {reinterpret_cast<unsigned char*>(data), kReceivePiece,
                                 static_cast<uint32_t>(length), 0};
  callbacks->socketDataReceived(callbacks.handle, socket, &buffer, 0);
}

void SocketHandler::NotifyResolvedAddress(unsigned long socket, EI_IpInfo* info) {
  auto callbacks = FindEngineCallbacks(m_host, &EI_EngineInstance::socketCallbacks);
  if (callbacks && callbacks->socketAddressResolved != nullptr)
    callbacks->socketAddressResolved(callbacks.handle, socket, info);
}

void SocketHandler::RemoveSocket(unsigned long socket) {
  auto found = m_index.find(socket);
  if (found == m_index.end()) return;
  // The socket leaves the list before it is destroyed: closing its
  // descriptor walks the list for the new largest descriptor.
  std::unique_ptr<LinuxSocket> gone = std::move(*found->second);
  m_sockets.erase(found->second);
  m_index.erase(found);
}

}  // namespace vz
