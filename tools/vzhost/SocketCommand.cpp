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

namespace {

// Longer than the library's own 25 s connect limit, so that limit shows.
const int kGiveUpMs = 40000;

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

struct Progress {
  bool connected = false;
  bool ended = false;  // closed or failed reported
  size_t received = 0;
};

void Report(vzh::Harness& h, Progress* p) {
  h.engine.onSocketStatus = [p](unsigned long, unsigned short status, short code) {
    std::printf("status: %s (code %d)\n", StatusName(status), code);
    if (status == 0) p->connected = true;
    if (status == 1 || status == 2) p->ended = true;
  };
  h.engine.onSocketAddressResolved = [](unsigned long, EI_IpInfo* ip) {
    std::printf("resolved address: %u.%u.%u.%u port %u\n", ip->address[0], ip->address[1],
                ip->address[2], ip->address[3], ip->port);
  };
  h.engine.onSocketDataReceived = [p](unsigned long, EI_NetworkBufferInfo* b) {
    std::printf("received %u bytes: %s\n", b->length, Printable(b->data, b->length).c_str());
    p->received += b->length;
  };
}

// Opens, queues `text`, ticks until `expect` bytes came back, then closes.
// True when the socket connected and the exchange finished.
bool RunExchange(const std::string& host, uint16_t port, const std::string& text, size_t expect) {
  vzh::Harness h;
  if (!vzhost::StartForDemo(h)) return false;
  Progress p;
  Report(h, &p);
  const SI_SocketFncs& f = h.library.T().initSocketFncsTable;
  EI_SocketConnectionInfo info = {};
  info.host = host.c_str();
  info.port = port;
  info.reportAddress = 1;
  short opened = f.SI_OpenSocket(h.Handle(), &info, nullptr);
  std::printf("open %s:%u: %s\n", host.c_str(), port, opened == 1 ? "connecting" : "failed");
  if (!text.empty()) {
    EI_NetworkBufferInfo b = {};
    b.data = reinterpret_cast<unsigned char*>(const_cast<char*>(text.data()));
    b.capacity = b.length = static_cast<uint32_t>(text.size());
    std::printf("queued %d bytes\n", f.SI_SocketSend(h.Handle(), info.socket, &b));
  }
  auto start = std::chrono::steady_clock::now();
  auto elapsedMs = [&] {
    return static_cast<unsigned long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - start)
                                          .count());
  };
  // Tick values are milliseconds, starting at 1 (0 means "not yet noted").
  while (!p.ended && !(p.connected && p.received >= expect) && elapsedMs() < kGiveUpMs) {
    h.library.Tick(1, elapsedMs() + 1);
    vzh::SleepMs(2);
  }
  bool done = p.connected && p.received >= expect;
  if (!p.ended) {
    f.SI_CloseSocket(h.Handle(), info.socket);
    h.library.Tick(1, elapsedMs() + 1);
  }
  h.library.Stop();
  std::printf("exchange %s: %zu bytes received\n", done ? "finished" : "not finished", p.received);
  return done;
}

bool ParseNumber(const std::string& text, unsigned long max, unsigned long* value) {
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  char* end = nullptr;
  *value = std::strtoul(text.c_str(), &end, 10);
  return *end == '\0' && *value <= max;
}

int RunSocket(const vzhost::Args& given) {
  vzhost::Args args = given;
  std::string text, expectText;
  bool hasSend = vzhost::TakeOption(args, "--send", &text);
  bool hasExpect = vzhost::TakeOption(args, "--expect", &expectText);
  for (const std::string& a : args)
    if (a.compare(0, 2, "--") == 0) return vzhost::UsageError("socket", "bad option '" + a + "'");
  if (args.size() != 2) return vzhost::UsageError("socket", "expected HOST and PORT");
  unsigned long port = 0, expect = hasSend ? text.size() : 0;
  if (!ParseNumber(args[1], 65535, &port))
    return vzhost::UsageError("socket", "PORT must be a number from 0 to 65535");
  if (hasExpect && !ParseNumber(expectText, 1UL << 30, &expect))
    return vzhost::UsageError("socket", "--expect needs a byte count");
  return RunExchange(args[0], static_cast<uint16_t>(port), text, expect) ? 0 : 1;
}

bool DemoSocketEcho() {
  vzh::LoopbackServer echo(vzh::LoopbackServer::Mode::Echo);
  if (!echo.Start()) {
    std::printf("cannot start the loopback echo server\n");
    return false;
  }
  const std::string text = "hello through the socket table";
  return RunExchange("localhost", echo.Port(), text, text.size());
}

}  // namespace

VZHOST_COMMAND("socket", "HOST PORT [--send TEXT] [--expect N]  exchange data over one TCP socket",
               RunSocket);
VZHOST_DEMO("sockets: loopback echo exchange", 51, DemoSocketEcho);
