#pragma once
// TCP peers on 127.0.0.1 for socket tests, benchmarks and the demo: a server
// thread on an ephemeral port that behaves as its mode says, and helpers for
// ports where nothing answers or connections never complete.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vzh {

class LoopbackServer {
 public:
  enum class Mode {
    Echo,            // writes back everything it reads
    Hold,            // reads and keeps the connection open
    AcceptAndClose,  // closes each connection as soon as it is accepted
    SendOnAccept,    // writes `greeting` once, then reads like Hold
    ResetOnData,     // resets a connection as soon as it has read from it
  };

  struct Stats {
    int accepted = 0;
    int peerClosed = 0;      // connections whose client closed or reset
    int resets = 0;          // connections this server reset
    size_t receivedBytes = 0;
    size_t sentBytes = 0;
    std::string received;    // every byte read, unless recording is off
  };

  explicit LoopbackServer(Mode mode, std::string greeting = std::string());
  ~LoopbackServer();  // stops the thread and closes every descriptor
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Binds 127.0.0.1 on an ephemeral port and starts the thread.
  bool Start();
  uint16_t Port() const { return m_port; }
  // Off: only byte counts are kept (for large exchanges).
  void SetRecording(bool on);

  Stats Snapshot() const;
  // Waits until `done(stats)` holds; false after `timeoutMs`.
  bool WaitFor(const std::function<bool(const Stats&)>& done, int timeoutMs = 5000) const;

 private:
  struct Connection {
    int fd;
    std::string out;  // bytes still to write back
  };
  void Run();
  void Accept();
  bool Serve(Connection& c, short events);  // false: the connection ended
  void Count(const std::function<void(Stats&)>& change);

  const Mode m_mode;
  const std::string m_greeting;
  int m_listener = -1;
  int m_wake[2] = {-1, -1};  // written by the destructor to end Run
  uint16_t m_port = 0;
  std::thread m_thread;
  std::vector<Connection> m_connections;  // the server thread's alone

  mutable std::mutex m_lock;  // guards m_stats and m_recording
  mutable std::condition_variable m_changed;
  Stats m_stats;
  bool m_recording = true;
};

// A port of 127.0.0.1 on which nothing listens (bound once, then released).
uint16_t ClosedLoopbackPort();

// A listener whose accept queue is full and never served: a connection to it
// stays in progress until the client gives up.
class StalledListener {
 public:
  StalledListener() = default;
  ~StalledListener();
  StalledListener(const StalledListener&) = delete;
  StalledListener& operator=(const StalledListener&) = delete;
  bool Start();
  uint16_t Port() const { return m_port; }

 private:
  int m_listener = -1;
  std::vector<int> m_fillers;  // connections that occupy the queue
  uint16_t m_port = 0;
};

}  // namespace vzh
