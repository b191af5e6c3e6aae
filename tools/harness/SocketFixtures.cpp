/*
 * Runs TCP peers for tests, with one thread that polls a wake pipe, the listener and every open
 * connection. That thread alone touches the connections, while the statistics are shared with
 * callers under a mutex, and a condition variable announces each change. The destructor writes to
 * the wake pipe, joins the thread and only then closes the descriptors. Two smaller helpers supply
 * a port without a listener and a listener whose queue is already full.
 */
#include "harness/SocketFixtures.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace vzh {

namespace {

// An echo connection stops reading while this much waits to be written back.
const size_t kMaxPendingEcho = 256 * 1024;

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in a;
  std::memset(&a, 0, sizeof(a));
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// A bound 127.0.0.1 socket on an ephemeral port; -1 on failure.
int BindLoopback(uint16_t* port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // Port 0 lets the kernel pick a free port; getsockname then overwrites `a` with the one it
  // chose.
  sockaddr_in a = Loopback(0);
  socklen_t size = sizeof(a);
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) != 0) {
    close(fd);
    return -1;
  }
  *port = ntohs(a.sin_port);
  return fd;
}

}  // namespace

LoopbackServer::LoopbackServer(Mode mode, std::string greeting)
    : m_mode(mode), m_greeting(std::move(greeting)) {}

LoopbackServer::~LoopbackServer() {
  // The thread uses the descriptors and m_connections without a lock, so it must have ended before
  // they are closed. It is not joinable when Start failed or was never called.
  if (m_thread.joinable()) {
    char stop = 1;
    (void)!write(m_wake[1], &stop, 1);
    m_thread.join();
  }
  for (Connection& c : m_connections) close(c.fd);
  for (int fd : {m_listener, m_wake[0], m_wake[1]})
    if (fd >= 0) close(fd);
}

bool LoopbackServer::Start() {
  m_listener = BindLoopback(&m_port);
  if (m_listener < 0 || listen(m_listener, 512) != 0 || pipe2(m_wake, O_CLOEXEC) != 0) return false;
  // Accept loops until accept4 fails. On a blocking listener, the thread would hang there once the
  // queue is empty, serving nobody.
  fcntl(m_listener, F_SETFL, O_NONBLOCK);
  m_thread = std::thread([this] { Run(); });
  return true;
}

void LoopbackServer::SetRecording(bool on) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_recording = on;
}

LoopbackServer::Stats LoopbackServer::Snapshot() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_stats;
}

bool LoopbackServer::WaitFor(const std::function<bool(const Stats&)>& done, int timeoutMs) const {
  std::unique_lock<std::mutex> hold(m_lock);
  // `done` runs with m_lock held, so it must not call Snapshot or SetRecording, which would lock
  // the same mutex again.
  return m_changed.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                            [&] { return done(m_stats); });
}

void LoopbackServer::Count(const std::function<void(Stats&)>& change) {
  {
    std::lock_guard<std::mutex> hold(m_lock);
    change(m_stats);
  }
  m_changed.notify_all();
}

void LoopbackServer::Run() {
  std::vector<pollfd> polled;
  for (;;) {
    // Slots 0 and 1 are fixed and connections follow from slot 2 in m_connections order, which the
    // serving loop below relies on.
    polled.assign({{m_wake[0], POLLIN, 0}, {m_listener, POLLIN, 0}});
    for (const Connection& c : m_connections) {
      // A client that sends without reading fills `out`; no longer polling for input then lets TCP
      // slow that client down.
      short events = c.out.size() < kMaxPendingEcho ? POLLIN : 0;
      if (!c.out.empty()) events |= POLLOUT;
      polled.push_back({c.fd, events, 0});
    }
    // After EINTR the revents are still the zeros set above, so the pass does nothing and polls
    // again.
    if (poll(polled.data(), polled.size(), -1) < 0 && errno != EINTR) return;
    if (polled[0].revents != 0) return;
    // Serve the connections polled above before accepting new ones.
    size_t served = 0;
    // `i` walks the poll results and `served` the live connections; they drift apart with each
    // removal. With three connections, if the second ends, index 1 is erased and `served` stays 1,
    // so polled[4] meets the former third connection, now at index 1.
    for (size_t i = 2; i < polled.size(); ++i) {
      Connection& c = m_connections[served];
      if (polled[i].revents == 0 || Serve(c, polled[i].revents)) {
        ++served;
        continue;
      }
      if (c.fd >= 0) close(c.fd);
      m_connections.erase(m_connections.begin() + served);
    }
    if (polled[1].revents != 0) Accept();
  }
}

void LoopbackServer::Accept() {
  for (;;) {
    int fd = accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    Count([](Stats& s) { ++s.accepted; });
    if (m_mode == Mode::AcceptAndClose) {
      close(fd);
      continue;
    }
    // The greeting is only queued here; a later pass sees POLLOUT and Serve sends it.
    m_connections.push_back({fd, m_mode == Mode::SendOnAccept ? m_greeting : std::string()});
  }
}

bool LoopbackServer::Serve(Connection& c, short events) {
  char piece[64 * 1024];
  // The limit is tested before each read, so `out` can pass it by almost one piece: 262143 waiting
  // bytes plus 65536 read make 327679.
  while (c.out.size() < kMaxPendingEcho) {
    ssize_t n = recv(c.fd, piece, sizeof(piece), MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    // Zero is an orderly close and a negative value a failure such as a reset. Both end the
    // connection, along with any echo still waiting.
    if (n <= 0) {
      Count([](Stats& s) { ++s.peerClosed; });
      return false;
    }
    if (m_mode == Mode::Echo) c.out.append(piece, n);
    Count([&](Stats& s) {
      s.receivedBytes += n;
      if (m_recording) s.received.append(piece, n);
    });
    if (m_mode == Mode::ResetOnData) {
      // Closing with a zero linger time sends a reset instead of a FIN.
      linger reset = {1, 0};
      setsockopt(c.fd, SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
      close(c.fd);
      // Tells Run that the descriptor is already closed; by then its number could belong to a
      // socket opened by another thread.
      c.fd = -1;
      Count([](Stats& s) { ++s.resets; });
      return false;
    }
  }
  // `events` dates from before the reads above, so bytes queued just now may have to wait for the
  // next pass.
  if ((events & POLLOUT) == 0 || c.out.empty()) return true;
  // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that would end
  // the process. A partial send is normal; the unsent rest stays in `out`.
  ssize_t n = send(c.fd, c.out.data(), c.out.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
  c.out.erase(0, n);
  Count([&](Stats& s) { s.sentBytes += n; });
  return true;
}

uint16_t ClosedLoopbackPort() {
  uint16_t port = 0;
  int fd = BindLoopback(&port);
  if (fd < 0) return 0;
  close(fd);
  return port;
}

StalledListener::~StalledListener() {
  for (int fd : m_fillers) close(fd);
  if (m_listener >= 0) close(m_listener);
}

// With a backlog of 0 the queue holds one connection; this filler takes that
// place, and every later handshake is dropped by the listening side.
bool StalledListener::Start() {
  m_listener = BindLoopback(&m_port);
  if (m_listener < 0 || listen(m_listener, 0) != 0) return false;
  int filler = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (filler < 0) return false;
  m_fillers.push_back(filler);
  sockaddr_in a = Loopback(m_port);
  // The kernel completes this handshake without an accept call, so success means the queue's place
  // is taken.
  return connect(filler, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
}

}  // namespace vzh
