// vzhost socket: one TCP exchange through the library's socket entries, with
// every report the engine would get printed. The demo runs the same exchange
// against its own loopback echo server.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "harness/Library.h"
#include "harness/SocketFixtures.h"
#include "vorazaduz/Sockets.h"
#include "vzhost/Command.h"
#include "vzhost/Console.h"
#include "vzhost/Invocation.h"

namespace {

// RunExchange picks among these by how the exchange ended. They are described to the user in the
// VZHOST_COMMAND table below.
enum SocketStatus { kConnectFailed = 4, kTimedOut = 5, kClosedEarly = 6 };
// Longer than the library's own 25 s connect limit, so that limit shows.
const double kDefaultTimeout = 40.0;

const char* StatusName(unsigned short status) {
  switch (status) {
    case 0: return "connected";
    case 1: return "closed";
    case 2: return "failed";
    default: return "unknown";
  }
}

std::string Printable(const unsigned char* data, uint32_t length) {
  std::string out;
  for (uint32_t i = 0; i < length; ++i) {
    unsigned char c = data[i];
    // The backslash is escaped along with the unprintable bytes, so the output can be read back
    // without doubt: a newline shows as \x0A and a real backslash as \x5C.
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof(escaped), "\\x%02X", c);
      out += escaped;
    }
  }
  return out;
}

// Written by the callbacks that Report installs and read by RunExchange's loop, which has no other
// way to learn what the library did.
struct Progress {
  bool connected = false;
  bool ended = false;  // closed or failed reported
  size_t received = 0;
};

// The callbacks keep the pointer `p`, so the Progress must outlive every report. RunExchange stops
// the library before its own Progress goes out of scope.
void Report(vzh::Harness& h, Progress* p) {
  h.engine.onSocketStatus = [p](unsigned long, unsigned short status, short code) {
    vzh::Print("status: %s (code %d)\n", StatusName(status), code);
    if (status == 0) p->connected = true;
    // Closed and failed both end the wait. Which of the two it was is not kept: RunExchange tells
    // them apart by whether a connection came first.
    if (status == 1 || status == 2) p->ended = true;
  };
  h.engine.onSocketAddressResolved = [](unsigned long, EI_IpInfo* ip) {
    vzh::Print("resolved address: %u.%u.%u.%u port %u\n", ip->address[0], ip->address[1],
                ip->address[2], ip->address[3], ip->port);
  };
  h.engine.onSocketDataReceived = [p](unsigned long, EI_NetworkBufferInfo* b) {
    vzh::Print("received %u bytes: %s\n", b->length, Printable(b->data, b->length).c_str());
    p->received += b->length;
  };
}

// Opens, queues `text`, ticks until `expect` bytes came back or `timeout`
// seconds passed, then closes. Returns the exit status.
int RunExchange(vzh::Harness& h, const std::string& host, uint16_t port, const std::string& text,
                size_t expect, double timeout) {
  Progress p;
  Report(h, &p);
  const SI_SocketFncs& f = h.library.T().initSocketFncsTable;
  EI_SocketConnectionInfo info = {};
  // The connection info only borrows the characters of `host`, which the caller keeps alive for
  // the whole exchange.
  info.host = host.c_str();
  info.port = port;
  info.reportAddress = 1;
  short opened = f.SI_OpenSocket(h.Handle(), &info, nullptr);
  vzh::Print("open %s:%u: %s\n", host.c_str(), port, opened == 1 ? "connecting" : "failed");
  // The text is handed over before the connection is up and waits in the library's queue. With no
  // text nothing is queued, and the expected count, unless given, is 0.
  if (!text.empty()) {
    EI_NetworkBufferInfo b = {};
    b.data = reinterpret_cast<unsigned char*>(const_cast<char*>(text.data()));
    b.capacity = b.length = static_cast<uint32_t>(text.size());
    vzh::Print("queued %d bytes\n", f.SI_SocketSend(h.Handle(), info.socket, &b));
  }
  auto start = std::chrono::steady_clock::now();
  auto elapsedMs = [&] {
    return static_cast<unsigned long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - start)
                                          .count());
  };
  // Tick values are milliseconds, starting at 1 (0 means "not yet noted").
  const unsigned long limitMs = static_cast<unsigned long>(timeout * 1000);
  // The loop ends on a close or failure, on enough bytes, or at the time limit. Requiring
  // `connected` matters when `expect` is 0: received >= expect holds from the start, yet the
  // exchange must still wait for the connection.
  while (!p.ended && !(p.connected && p.received >= expect) && elapsedMs() < limitMs) {
    h.library.Tick(1, elapsedMs() + 1);
    vzh::SleepMs(2);
  }
  // Bytes decide success, not the way the connection ended: a peer that sends everything and then
  // closes has finished the exchange.
  bool done = p.connected && p.received >= expect;
  // How the exchange ended, before the close below adds its own report.
  const bool ended = p.ended, connected = p.connected;
  // A connection already reported as ended is not closed again. The extra tick lets the library
  // deliver its report of the close while the callbacks still have a Progress to write to.
  if (!p.ended) {
    f.SI_CloseSocket(h.Handle(), info.socket);
    h.library.Tick(1, elapsedMs() + 1);
  }
  h.library.Stop();
  vzh::Print("exchange %s: %zu bytes received\n", done ? "finished" : "not finished", p.received);
  std::string what = "no exchange with " + host + ":" + std::to_string(port);
  if (done) return vzh::kSuccess;
  // The order of these tests matters. An end without a connection is a failed connect, so an end
  // that reaches the next test followed a connection and came too early. Whatever is left ran out
  // of time.
  if (!connected && ended)
    return vzh::Fail("socket", kConnectFailed, what, "the connection failed");
  if (ended)
    return vzh::Fail("socket", kClosedEarly, what,
                        "closed after " + std::to_string(p.received) + " of " +
                            std::to_string(expect) + " bytes");
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%g s", timeout);
  return vzh::Fail("socket", kTimedOut, what,
                      std::string(connected ? "the expected bytes did not arrive" : "not connected") +
                          " within " + seconds);
}

int RunSocket(const vzh::Invocation& call) {
  const std::vector<std::string>& args = call.Operands();
  std::string text = call.Value("send");
  if (args.size() != 2) return call.UsageError("expected HOST and PORT");
  // By default as many bytes are expected back as were sent, which suits an echoing peer. A peer
  // that answers with another length needs --expect.
  long long port = 0, expect = static_cast<long long>(text.size());
  double timeout = kDefaultTimeout;
  if (!vzh::ParseNumber(args[1], 0, 65535, &port))
    return call.UsageError("PORT must be a number from 0 to 65535");
  if (call.Has("expect") && !vzh::ParseNumber(call.Value("expect"), 0, 1LL << 30, &expect))
    return call.UsageError("--expect needs a byte count");
  // The upper limit of 86400 seconds gives 86,400,000 ms in RunExchange, which fits even a 32-bit
  // unsigned long.
  if (call.Has("timeout") && !vzh::ParseSeconds(call.Value("timeout"), 86400, &timeout))
    return call.UsageError("--timeout needs seconds above 0");
  // The harness is created only after all arguments have passed, so a usage error does not depend
  // on the library being found.
  vzh::Harness h;
  if (!vzh::StartForCommand(h, "socket")) return vzh::kNoLibrary;
  return RunExchange(h, args[0], static_cast<uint16_t>(port), text, static_cast<size_t>(expect),
                     timeout);
}

bool DemoSocketEcho() {
  // Declared before the harness, the server is destroyed after it and stays up for the whole
  // exchange.
  vzh::LoopbackServer echo(vzh::LoopbackServer::Mode::Echo);
  if (!echo.Start()) {
    vzh::Print("cannot start the loopback echo server\n");
    return false;
  }
  // These 30 bytes are both the text sent and, through text.size(), the count expected back.
  const std::string text = "hello through the socket table";
  vzh::Harness h;
  // An address, not a name: the demo works where nothing resolves names.
  return vzh::StartForDemo(h) &&
         RunExchange(h, "127.0.0.1", echo.Port(), text, text.size(), 10.0) == vzh::kSuccess;
}

}  // namespace

VZHOST_COMMAND("socket", "HOST PORT", "exchange data over one TCP socket, printing every report",
               {{"send", 's', "TEXT", "send TEXT once connected"},
                {"expect", 'e', "N", "wait for N bytes back (default: as many as sent)"},
                {"timeout", 't', "S", "give up after S seconds (default: 40)"}},
               {{kConnectFailed, "the connection failed (refused, unreachable, name not resolved)"},
                {kTimedOut, "timed out: not connected, or the bytes did not arrive, within --timeout"},
                {kClosedEarly, "the peer closed before the expected bytes arrived"}},
               RunSocket);
VZHOST_DEMO("sockets: loopback echo exchange", 51, DemoSocketEcho);
