// Sockets that cannot connect, bad arguments from the engine, descriptors the
// poll cannot hold, and connections that never complete.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "SocketSession.h"

namespace vz {

namespace {

using vzh::LoopbackServer;
using Mode = LoopbackServer::Mode;
using Stats = LoopbackServer::Stats;

class SocketFailure : public vzt::SocketSession {};

struct FailureCase {
  const char* name;
  std::string host;
  bool closedPort;  // else port 0
};

std::ostream& operator<<(std::ostream& out, const FailureCase& c) { return out << c.name; }

class ConnectFailure : public SocketFailure, public ::testing::WithParamInterface<FailureCase> {};

// Open fails at once and the next tick reports "failed" with code 0, once;
// "connected" is never reported. An unresolvable name (a label longer than
// 63 characters is refused by the resolver itself) fails the same way.
TEST_P(ConnectFailure, IsReportedAsFailedOnTheNextTick) {
  const FailureCase& c = GetParam();
  uint16_t port = c.closedPort ? vzh::ClosedLoopbackPort() : 0;
  unsigned long id = 0;
  EXPECT_EQ(Open(c.host.c_str(), port, &id), 0);
  ASSERT_NE(id, 0u);
  Tick();
  EXPECT_EQ(events[id].statuses, std::vector<int>{2});
  EXPECT_EQ(events[id].codes, std::vector<int>{0});
  for (int i = 0; i < 3; ++i) Tick();
  EXPECT_EQ(events[id].statuses.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, ConnectFailure,
    ::testing::Values(FailureCase{"closedPort", "127.0.0.1", true},
                      FailureCase{"portZero", "127.0.0.1", false},
                      FailureCase{"closedPortByName", "localhost", true},
                      FailureCase{"unresolvableName", std::string(70, 'q') + ".invalid", true},
                      FailureCase{"emptyName", "", true},
                      FailureCase{"overLongName", std::string(300, 'a'), true}),
    [](const ::testing::TestParamInfo<FailureCase>& i) { return std::string(i.param.name); });

// Port 65535 may or may not have a listener; either way the outcome is one
// consistent report.
TEST_F(SocketFailure, HighestPortGivesOneConsistentOutcome) {
  unsigned long id = 0;
  short opened = Open("127.0.0.1", 65535, &id);
  ASSERT_TRUE(TickUntil([&] { return !events[id].statuses.empty(); }));
  EXPECT_EQ(events[id].statuses[0], opened == 1 ? 0 : 2);
  Close(id);
}

TEST_F(SocketFailure, BadArgumentsAreRefusedQuietly) {
  unsigned long unknown = 0x1234;
  EXPECT_EQ(Send(unknown, "x"), 0);
  EXPECT_EQ(Close(unknown), 1);
  EXPECT_EQ(Fncs().SI_OpenSocket(h.Handle(), nullptr, nullptr), 0);

  LoopbackServer server(Mode::Hold);
  ASSERT_TRUE(server.Start());
  unsigned long id = OpenConnected("127.0.0.1", server.Port());
  EXPECT_EQ(Fncs().SI_SocketSend(h.Handle(), id, nullptr), 0);
  EI_NetworkBufferInfo empty = {};
  EXPECT_EQ(Fncs().SI_SocketSend(h.Handle(), id, &empty), 0);

  // No handle, or a host without an interface object: nothing to do.
  EI_SocketConnectionInfo info = {};
  EXPECT_EQ(Fncs().SI_OpenSocket(nullptr, &info, nullptr), 0);
  vzh::RecordingHost bare;
  VZ_Object orphan = {h.Handle()->engine, &bare};
  EXPECT_EQ(Fncs().SI_OpenSocket(&orphan, &info, nullptr), 0);
  EXPECT_EQ(Fncs().SI_SocketSend(&orphan, id, &empty), 0);
  EXPECT_EQ(Fncs().SI_CloseSocket(&orphan, id), 1);
  for (int i = 0; i < 3; ++i) Tick();
  EXPECT_EQ(events[id].statuses, std::vector<int>{0});
  EXPECT_EQ(events.size(), 1u);
}

// A descriptor numbered past the 1024-bit set cannot be polled: open refuses
// it, registers nothing and closes it; the handler keeps working.
TEST_F(SocketFailure, DescriptorBeyondTheSetIsRefusedAtOpen) {
  rlimit limit;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  if (limit.rlim_max < 1100) GTEST_SKIP() << "descriptor limit too low";
  rlimit raised = limit;
  raised.rlim_cur = 1100;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &raised), 0);
  LoopbackServer server(Mode::Hold);
  ASSERT_TRUE(server.Start());

  std::vector<int> fillers;
  for (int fd = open("/dev/null", O_RDONLY); fd >= 0; fd = open("/dev/null", O_RDONLY)) {
    fillers.push_back(fd);
    if (fd >= 1023) break;
  }
  ASSERT_FALSE(fillers.empty());
  ASSERT_EQ(fillers.back(), 1023);
  unsigned long id = 0;
  EXPECT_EQ(Open("127.0.0.1", server.Port(), &id), 0);
  EXPECT_EQ(fcntl(1024, F_GETFD), -1);  // the refused descriptor is closed
  for (int fd : fillers) close(fd);
  for (int i = 0; i < 3; ++i) Tick();
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(server.Snapshot().accepted, 0);

  unsigned long later = OpenConnected("127.0.0.1", server.Port());
  EXPECT_NE(later, 0u);
  setrlimit(RLIMIT_NOFILE, &limit);
}

// Sockets that end (a refused connect, an engine close) leave the poll: a
// stale descriptor in it would make every poll fail and starve the rest. The
// engine-closed socket is opened first, so its number lies below the others.
TEST_F(SocketFailure, EndedSocketsLeaveThePoll) {
  LoopbackServer echo(Mode::Echo);
  LoopbackServer hold(Mode::Hold);
  ASSERT_TRUE(echo.Start() && hold.Start());
  unsigned long closedByEngine = OpenConnected("127.0.0.1", hold.Port());
  unsigned long live = OpenConnected("127.0.0.1", echo.Port());
  unsigned long refused = 0;
  ASSERT_EQ(Open("127.0.0.1", vzh::ClosedLoopbackPort(), &refused), 0);
  Close(closedByEngine);
  ASSERT_EQ(Send(live, "still here"), 10);
  EXPECT_TRUE(TickUntil([&] { return events[live].data == "still here"; }));
  EXPECT_EQ(events[refused].statuses, std::vector<int>{2});
  EXPECT_EQ(events[closedByEngine].statuses, (std::vector<int>{0, 1}));
}

// A connection that never completes is given up once more than 25000 ms of
// tick time passed since the first waiting tick, and reported closed. Sockets
// closed meanwhile must not make it look ready.
TEST_F(SocketFailure, StalledConnectionIsClosedAfterTheLimit) {
  vzh::StalledListener stalled;
  ASSERT_TRUE(stalled.Start());
  LoopbackServer server(Mode::Hold);
  ASSERT_TRUE(server.Start());
  unsigned long closedByEngine = OpenConnected("127.0.0.1", server.Port());
  unsigned long waiting = 0;
  ASSERT_EQ(Open("127.0.0.1", stalled.Port(), &waiting), 1);  // waits 3 s, then carries on
  unsigned long refused = 0;
  ASSERT_EQ(Open("127.0.0.1", vzh::ClosedLoopbackPort(), &refused), 0);
  Close(closedByEngine);

  Tick(1000);  // ends the other two; the stalled one starts its clock
  EXPECT_EQ(events[refused].statuses, std::vector<int>{2});
  EXPECT_EQ(events[closedByEngine].statuses, (std::vector<int>{0, 1}));
  for (unsigned long now : {5000ul, 20000ul, 26000ul}) Tick(now);
  EXPECT_TRUE(events[waiting].statuses.empty());
  Tick(26001);
  EXPECT_TRUE(events[waiting].statuses.empty());  // closed now, reported next tick
  Tick(26002);
  EXPECT_EQ(events[waiting].statuses, std::vector<int>{1});
}

}  // namespace

}  // namespace vz
