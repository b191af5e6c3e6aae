// 200 sockets to a loopback echo server, each exchanging 1 MB in 4 KiB sends:
// the socket handler ticked as fast as possible, next to a plain select loop
// doing the same exchange. Reports the client thread's CPU time per megabyte
// of each (the echo server runs on its own thread) and their ratio, as
// min/median/max over alternating pairs of runs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "../Spread.h"
#include "harness/SocketFixtures.h"
#include "socket/SocketHandler.h"

namespace vz {

namespace {

const int kSockets = 200;
const size_t kBytesPerSocket = 1024 * 1024;
const size_t kSendSize = 4096;
const size_t kWindow = 64 * 1024;  // bytes sent but not yet echoed, per socket
const unsigned char kPayload[kSendSize] = {};

double ThreadCpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

struct Peer {
  size_t sent = 0;
  size_t echoed = 0;
};

// CPU time of this thread around one exchange.
class Meter {
 public:
  Meter() : m_cpu(ThreadCpuSeconds()) {}
  double CpuMsPerMB(size_t bytes) const {
    return (ThreadCpuSeconds() - m_cpu) * 1000.0 / (bytes / (1024.0 * 1024.0));
  }

 private:
  double m_cpu;
};

// The engine's side for the handler: a handle whose callbacks count echoes.
struct BenchEngine : WMClientInterface {
  VZ_Object object;
  EI_EngineInstance instance;
  EI_SocketCallbacks callbacks;
  std::unordered_map<unsigned long, Peer> peers;
  int ended = 0;

  BenchEngine() {
    std::memset(&instance, 0, sizeof(instance));
    callbacks.socketDataReceived = [](VZ_Object* h, unsigned long s, EI_NetworkBufferInfo* b, int) {
      Of(h)->peers[s].echoed += b->length;
    };
    callbacks.socketStatus = [](VZ_Object* h, unsigned long, unsigned short status, short) {
      if (status != 0) ++Of(h)->ended;
    };
    callbacks.socketAddressResolved = nullptr;
    instance.socketCallbacks = &callbacks;
    object.engine = &instance;
    object.host = this;
  }
  static BenchEngine* Of(VZ_Object* h) {
    return static_cast<BenchEngine*>(static_cast<WMClientInterface*>(h->host));
  }
  VZ_Object* getPlayerObject() override { return &object; }
};

// One exchange through the socket handler, ticked back to back; the CPU
// milliseconds per megabyte, or -1 when it could not run.
double HandlerExchange(benchmark::State& state, uint16_t port) {
  BenchEngine engine;
  SocketHandler handler(&engine);
  std::vector<unsigned long> ids;
  for (int i = 0; i < kSockets; ++i) {
    EI_SocketConnectionInfo info = {};
    info.host = "127.0.0.1";
    info.port = port;
    if (handler.OpenSocket(&info) != 1) {
      state.SkipWithError("open failed");
      return -1;
    }
    ids.push_back(info.socket);
    engine.peers[info.socket];
  }
  Meter meter;
  unsigned long now = 1;
  size_t done = 0;
  while (done < ids.size() && engine.ended == 0) {
    handler.TimerTick(now++);
    done = 0;
    for (unsigned long id : ids) {
      Peer& p = engine.peers[id];
      while (p.sent < kBytesPerSocket && p.sent - p.echoed < kWindow) {
        int queued = handler.SendData(id, kPayload, kSendSize);
        if (queued <= 0) break;
        p.sent += queued;
      }
      if (p.echoed >= kBytesPerSocket) ++done;
    }
  }
  if (engine.ended != 0) {
    state.SkipWithError("a socket ended early");
    return -1;
  }
  return meter.CpuMsPerMB(done * kBytesPerSocket);
}

// The same exchange on plain non-blocking sockets and a blocking select.
double PlainSelectExchange(benchmark::State& state, uint16_t port) {
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::vector<int> fds;
  std::vector<Peer> peers(kSockets);
  for (int i = 0; i < kSockets; ++i) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd >= 0) fds.push_back(fd);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
      for (int open : fds) close(open);
      state.SkipWithError("connect failed");
      return -1;
    }
    fcntl(fd, F_SETFL, O_NONBLOCK);
  }
  Meter meter;
  int done = 0;
  while (done < kSockets) {
    fd_set readable, writable;
    FD_ZERO(&readable);
    FD_ZERO(&writable);
    int maxFd = 0;
    for (int i = 0; i < kSockets; ++i) {
      FD_SET(fds[i], &readable);
      if (peers[i].sent < kBytesPerSocket && peers[i].sent - peers[i].echoed < kWindow)
        FD_SET(fds[i], &writable);
      if (fds[i] > maxFd) maxFd = fds[i];
    }
    if (select(maxFd + 1, &readable, &writable, nullptr, nullptr) < 0) break;
    done = 0;
    for (int i = 0; i < kSockets; ++i) {
      Peer& p = peers[i];
      // 4 KiB sends, as the engine makes them, while the window has room.
      while (FD_ISSET(fds[i], &writable) && p.sent < kBytesPerSocket &&
             p.sent - p.echoed < kWindow) {
        ssize_t n = send(fds[i], kPayload, kSendSize, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n <= 0) break;
        p.sent += n;
      }
      char piece[1024];
      ssize_t n;
      while (FD_ISSET(fds[i], &readable) && (n = recv(fds[i], piece, sizeof(piece), MSG_DONTWAIT)) > 0)
        p.echoed += n;
      if (p.echoed >= kBytesPerSocket) ++done;
    }
  }
  double cpuPerMB = meter.CpuMsPerMB(done * kBytesPerSocket);
  for (int fd : fds) close(fd);
  return cpuPerMB;
}

// Alternating pairs (the handler first in even pairs, the plain loop first
// in odd ones), so that a change in the machine's load touches both sides.
void BM_HandlerAgainstPlainSelect(benchmark::State& state) {
  const int kPairs = static_cast<int>(state.range(0));
  vzh::LoopbackServer server(vzh::LoopbackServer::Mode::Echo);
  server.SetRecording(false);
  if (!server.Start()) return state.SkipWithError("no echo server");
  for (auto _ : state) {
    std::vector<double> handler, plain, ratio;
    for (int pair = 0; pair < kPairs; ++pair) {
      double first = pair % 2 == 0 ? HandlerExchange(state, server.Port()) : PlainSelectExchange(state, server.Port());
      double second = pair % 2 == 0 ? PlainSelectExchange(state, server.Port()) : HandlerExchange(state, server.Port());
      if (first < 0 || second < 0) return;
      handler.push_back(pair % 2 == 0 ? first : second);
      plain.push_back(pair % 2 == 0 ? second : first);
      ratio.push_back(handler.back() / plain.back());
    }
    ReportSpread(state, "handler_cpu_ms_per_MB", handler);
    ReportSpread(state, "plain_cpu_ms_per_MB", plain);
    ReportSpread(state, "ratio", ratio);
  }
}

BENCHMARK(BM_HandlerAgainstPlainSelect)->Arg(7)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

}  // namespace vz

BENCHMARK_MAIN();
