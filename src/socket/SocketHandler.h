#pragma once
// The engine's TCP sockets: opened, written and closed through the socket
// entry points, advanced once per engine tick by a zero-wait select over all
// descriptors. Every report to the engine happens in the tick. Used on the
// engine's thread only, so nothing here takes a lock.
#include <sys/select.h>

#include <list>
#include <memory>
#include <unordered_map>

#include "socket/DescriptorListener.h"
#include "vorazaduz/Engine.h"
#include "vorazaduz/GenTimer.h"
#include "vorazaduz/Sockets.h"
#include "vorazaduz/WMClientInterface.h"

namespace vz {

class LinuxSocket;

class SocketHandler : public GenTimerListener, public DescriptorListener {
 public:
  // Socket status codes of the engine's socketStatus callback.
  enum { kStatusConnected = 0, kStatusClosed = 1, kStatusFailed = 2 };
  // A waiting connection is given up after this many milliseconds of ticks.
  static constexpr unsigned long kConnectLimitMs = 25000;
  static constexpr int kReceivePiece = 1024;
  // Reads of kReceivePiece bytes one socket gets per tick: a peer that sends
  // faster than the engine takes its data cannot hold the tick, and what it
  // sent beyond waits in the socket for the next tick.
  static constexpr int kReadsPerTick = 64;

  explicit SocketHandler(WMClientInterface* host);
  ~SocketHandler() override;  // closes and deletes every socket without reports
  SocketHandler(const SocketHandler&) = delete;
  SocketHandler& operator=(const SocketHandler&) = delete;

  void TimerTick(unsigned long now) override;

  // 1 connecting, 0 failed or refused; writes the identifier into `info`.
  int OpenSocket(EI_SocketConnectionInfo* info);
  int SendData(unsigned long socket, const unsigned char* data, int length);
  void CloseSocket(unsigned long socket);

  // A socket's descriptor leaves the polled set just before it is closed.
  void DescriptorClosing(int fd) override;

 private:
  using SocketList = std::list<std::unique_ptr<LinuxSocket>>;

  LinuxSocket* Find(unsigned long socket) const;
  void TickSocket(LinuxSocket* socket, const fd_set& readable, const fd_set& writable,
                  unsigned long now);
  void TickConnecting(LinuxSocket* socket, bool ready, unsigned long now);
  void ReceiveSome(LinuxSocket* socket);
  void NotifySocketStatus(unsigned long socket, int status, int code);
  void ReceiveData(unsigned long socket, char* data, int length);
  void NotifyResolvedAddress(unsigned long socket, EI_IpInfo* info);
  void RemoveSocket(unsigned long socket);

  WMClientInterface* m_host;
  SocketList m_sockets;  // in opening order
  // Identifier to its place in m_sockets, so that sends, closes and reports
  // find a socket at once however many are open.
  std::unordered_map<unsigned long, SocketList::iterator> m_index;
  fd_set m_fdSet;      // descriptors of the open sockets
  int m_maxFd;         // largest descriptor in m_fdSet, 0 when none
};

}  // namespace vz
