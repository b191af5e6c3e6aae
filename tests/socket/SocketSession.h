#pragma once
// The engine's side of a socket exchange: the real library loaded through the
// harness, its socket entries, and every socket callback kept per socket.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "harness/Library.h"
#include "harness/SocketFixtures.h"
#include "vorazaduz/Sockets.h"

namespace vz {

namespace vzt {

struct SocketEvents {
  std::vector<int> statuses;  // socketStatus values in order
  std::vector<int> codes;     // their codes
  std::vector<uint32_t> pieces;  // length of each socketDataReceived
  std::vector<uint32_t> capacities;
  std::string data;
  std::vector<EI_IpInfo> addresses;  // copies made during socketAddressResolved
};

class SocketSession : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(h.Start()) << h.library.Error();
    h.engine.onSocketStatus = [this](unsigned long s, unsigned short status, short code) {
      events[s].statuses.push_back(status);
      events[s].codes.push_back(code);
      if (afterStatus) afterStatus(s, status);
    };
    h.engine.onSocketDataReceived = [this](unsigned long s, EI_NetworkBufferInfo* b) {
      SocketEvents& e = events[s];
      e.pieces.push_back(b->length);
      e.capacities.push_back(b->capacity);
      e.data.append(reinterpret_cast<const char*>(b->data), b->length);
      if (afterData) afterData(s);
    };
    h.engine.onSocketAddressResolved = [this](unsigned long s, EI_IpInfo* info) {
      events[s].addresses.push_back(*info);
    };
  }
  void TearDown() override { h.library.Stop(); }

  const SI_SocketFncs& Fncs() { return h.library.T().initSocketFncsTable; }

  // SI_OpenSocket's result; the identifier goes to *id.
  short Open(const char* host, uint16_t port, unsigned long* id, bool report = false) {
    EI_SocketConnectionInfo info = {};
    info.host = host;
    info.port = port;
    info.reportAddress = report ? 1 : 0;
    short result = Fncs().SI_OpenSocket(h.Handle(), &info, nullptr);
    *id = info.socket;
    return result;
  }
  short Send(unsigned long id, const std::string& text) {
    EI_NetworkBufferInfo b = {};
    b.data = reinterpret_cast<unsigned char*>(const_cast<char*>(text.data()));
    b.capacity = b.length = static_cast<uint32_t>(text.size());
    return Fncs().SI_SocketSend(h.Handle(), id, &b);
  }
  int Close(unsigned long id) { return Fncs().SI_CloseSocket(h.Handle(), id); }

  void Tick(unsigned long now = 0) { h.library.Tick(1, now); }
  // Ticks (with 2 ms pauses) until `done` holds; false after about 5 s.
  bool TickUntil(const std::function<bool()>& done) { return h.TickUntil(done, 2500, 2); }
  // Opens `host`:`port` and ticks until the connection is confirmed.
  unsigned long OpenConnected(const char* host, uint16_t port, bool report = false) {
    unsigned long id = 0;
    EXPECT_EQ(Open(host, port, &id, report), 1);
    EXPECT_TRUE(TickUntil([&] { return !events[id].statuses.empty(); }));
    EXPECT_EQ(events[id].statuses, std::vector<int>{0});
    return id;
  }

  vzh::Harness h;
  std::map<unsigned long, SocketEvents> events;
  std::function<void(unsigned long, unsigned short)> afterStatus;
  std::function<void(unsigned long)> afterData;
};

}  // namespace vzt

}  // namespace vz
