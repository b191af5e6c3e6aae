#pragma once
// One TCP connection of the engine (IPv4). Created and connected by the
// socket handler; the handler's tick confirms, sends, reads and reports.
// Used on the engine's thread only.
#include <netinet/in.h>

#include <memory>

#include "socket/DescriptorListener.h"
#include "socket/SendQueue.h"
#include "vorazaduz/Sockets.h"

namespace vz {

class LinuxSocket {
 public:
  // States as the tick sees them.
  enum { kFailed = 0, kConnecting = 1, kClosed = 2, kConnected = 3 };

  // Creates the descriptor; state kFailed when that fails. `listener` hears
  // of the descriptor's closing; it may be null.
  explicit LinuxSocket(DescriptorListener* listener);
  // Takes over `connectedFd`, a descriptor already connected; state kConnected.
  LinuxSocket(DescriptorListener* listener, int connectedFd);
  ~LinuxSocket();
  LinuxSocket(const LinuxSocket&) = delete;
  LinuxSocket& operator=(const LinuxSocket&) = delete;

  // The identifier the engine knows this socket by.
  unsigned long Id() const { return reinterpret_cast<unsigned long>(this); }
  int State() const { return m_state; }
  int Descriptor() const { return m_fd; }  // -1 when closed
  int ConnectResult() const { return m_connectResult; }  // 1 success, 0 failure
  bool SendPending() const { return m_sendPending; }  // queued bytes wait for the tick
  const SendQueue& Queue() const { return m_sendQueue; }
  // The resolved address the engine asked for, or null.
  EI_IpInfo* AddressToReport() const { return m_reportAddress ? m_ipInfo.get() : nullptr; }
  EI_IpInfo* AddressRecord() const { return m_ipInfo.get(); }

  // Resolves `host` (null: "localhost") and connects, waiting at most 3 s;
  // `reportAddress`: the engine wants the resolved address. 1: connecting
  // or connected (state kConnecting); 0: failed (state kFailed, descriptor
  // closed).
  int Connect(const char* host, int port, bool reportAddress);
  // A confirmed connection: kConnecting becomes kConnected (a socket closed
  // meanwhile stays closed).
  void MarkConnected();
  // Whether a connection still unconfirmed at `now` has waited longer than
  // `limitMs`; the first call notes when the waiting began.
  bool ConnectWaitExpired(unsigned long now, unsigned long limitMs);
  // Queues bytes for the tick; returns `length`, or 0 when nothing could be
  // queued (the queue is then dropped).
  int Send(const unsigned char* data, int length);
  // Writes the queue with one non-blocking send (from the tick).
  void SendData();
  // One non-blocking recv: the byte count, 0 at end of stream, -1 on error.
  int Receive(char* buffer, int size);
  // Closes the descriptor (telling the listener first); state kClosed.
  int Close();
  // Gives the descriptor up without closing it, for one already closed
  // elsewhere; returns it.
  int ReleaseDescriptor();
  // Sets the port and starts an empty address record for it.
  void StartAddressRecord(unsigned short port);
  // Parses dotted IPv4 text into the address record; 1 on success, 0
  // otherwise (also without a record).
  int FillIpFromString(const char* text);

 private:
  int ConnectByAddress(in_addr_t address);
  int ConnectByName(const char* host);
  void DropSendQueue();

  int m_state;
  int m_connectResult;           // last connection attempt: 1 success, 0 failure
  SendQueue m_sendQueue;         // queued outgoing bytes
  bool m_sendPending;            // queued bytes wait for the tick
  DescriptorListener* m_listener;
  int m_fd;                      // -1 when closed
  unsigned short m_port;         // host byte order; 0xFFFF until Connect
  bool m_reportAddress;          // the engine wants the resolved address
  std::unique_ptr<EI_IpInfo> m_ipInfo;  // that address, or null
  unsigned long m_connectStart;  // tick at which waiting began; 0 = not yet noted
};

// Reads "a.b.c.d" (decimal, each part 0..255, exactly four parts) into
// `octets`, first octet first. False for anything else.
bool ParseDottedIPv4(const char* text, unsigned char octets[4]);

}  // namespace vz
