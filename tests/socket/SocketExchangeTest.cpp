// Sockets through the real library against TCP peers on 127.0.0.1, as an
// engine drives them: open, tick, send, receive, close.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "SocketSession.h"

namespace vz {

namespace {

using vzh::LoopbackServer;
using Mode = LoopbackServer::Mode;
using Stats = LoopbackServer::Stats;

// Adds nothing to the session but a suite name, and is the base of the two parameterized fixtures
// below. Library callbacks fill events, keyed by socket identifier, while a test ticks.
class SocketExchange : public vzt::SocketSession {};

TEST_F(SocketExchange, EchoRoundTripThenEngineClose) {
  LoopbackServer server(Mode::Echo);
  ASSERT_TRUE(server.Start());
  unsigned long id = OpenConnected("127.0.0.1", server.Port());
  EXPECT_EQ(Send(id, "ping"), 4);
  ASSERT_TRUE(TickUntil([&] { return events[id].data == "ping"; }));
  // The capacity describes the receive buffer, not the data in it: it stays 1024 although the echo
  // is 4 bytes.
  for (uint32_t capacity : events[id].capacities) EXPECT_EQ(capacity, 1024u);

  // Closing records no status by itself; status 1 arrives with the tick that follows.
  EXPECT_EQ(Close(id), 1);
  Tick();
  EXPECT_EQ(events[id].statuses, (std::vector<int>{0, 1}));
  EXPECT_TRUE(server.WaitFor([](const Stats& s) { return s.peerClosed == 1; }));
  std::vector<std::string> log = h.host.LogMessages();
  // Whole log messages are compared, so the leading newlines and the trailing carriage return and
  // newline are part of what must match.
  for (const char* trace : {"\n\nSI_OpenSocket\r\n", "SI_SocketSend\r\n", "SI_CloseSocket\r\n"})
    EXPECT_NE(std::find(log.begin(), log.end(), trace), log.end()) << trace;
}

TEST_F(SocketExchange, EngineCloseIsReportedOnceThenTheIdentifierIsUnknown) {
  LoopbackServer server(Mode::Hold);
  ASSERT_TRUE(server.Start());
  unsigned long id = OpenConnected("127.0.0.1", server.Port());
  EXPECT_EQ(Close(id), 1);
  EXPECT_EQ(Close(id), 1);  // twice before the tick: still one report
  Tick();
  EXPECT_EQ(events[id].statuses, (std::vector<int>{0, 1}));
  EXPECT_EQ(Close(id), 1);  // after the report the socket is gone
  // Close answers 1 even for an identifier that is gone, so the 0 from Send is what shows that the
  // socket is no longer known.
  EXPECT_EQ(Send(id, "late"), 0);
  for (int i = 0; i < 3; ++i) Tick();
  EXPECT_EQ(events[id].statuses, (std::vector<int>{0, 1}));
}

struct AddressCase {
  const char* name;
  const char* host;  // null: "localhost"
  bool report;
  bool filled;  // the record carries 127.0.0.1 and the port; else all zero
};

// GoogleTest prints a failing case through this operator; without it the parameter would appear as
// raw bytes.
std::ostream& operator<<(std::ostream& out, const AddressCase& c) { return out << c.name; }

class AddressReport : public SocketExchange,
                      public ::testing::WithParamInterface<AddressCase> {};

// Names are resolved and reported; dotted numbers are not resolved, so their
// record stays zero; without the flag nothing is reported.
TEST_P(AddressReport, ArrivesBeforeTheConnectedStatus) {
  const AddressCase& c = GetParam();
  LoopbackServer server(Mode::Hold);
  ASSERT_TRUE(server.Start());
  // This returns after the connected status was seen, so an address report that comes first is
  // already recorded and no further tick is needed.
  unsigned long id = OpenConnected(c.host, server.Port(), c.report);
  const std::vector<EI_IpInfo>& addresses = events[id].addresses;
  if (!c.report) {
    EXPECT_TRUE(addresses.empty());
    return;
  }
  ASSERT_EQ(addresses.size(), 1u);
  EI_IpInfo expected;
  std::memset(&expected, 0, sizeof(expected));
  if (c.filled) {
    const uint8_t loopback[4] = {127, 0, 0, 1};
    // An IPv4 address takes the first 4 of the 16 bytes compared below; the other 12 must stay
    // zero.
    std::memcpy(expected.address, loopback, 4);
    expected.port = server.Port();
  }
  EXPECT_EQ(std::memcmp(expected.address, addresses[0].address, 16), 0);
  EXPECT_EQ(addresses[0].zero, 0);
  EXPECT_EQ(addresses[0].port, expected.port);
  std::vector<std::string> calls = h.engine.Calls();
  std::string resolved = "socketAddressResolved(" + std::to_string(id) + ")";
  std::string connected = "socketStatus(" + std::to_string(id) + ",0,0)";
  // If the resolved call were missing, find would give the end of the list, whose index is not
  // below that of the connected call, and the check would fail.
  EXPECT_LT(std::find(calls.begin(), calls.end(), resolved) - calls.begin(),
            std::find(calls.begin(), calls.end(), connected) - calls.begin());
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, AddressReport,
    ::testing::Values(AddressCase{"name", "localhost", true, true},
                      AddressCase{"nullMeansLocalhost", nullptr, true, true},
                      AddressCase{"dotted", "127.0.0.1", true, false},
                      AddressCase{"notAsked", "localhost", false, false}),
    [](const ::testing::TestParamInfo<AddressCase>& i) { return std::string(i.param.name); });

TEST_F(SocketExchange, SendsQueuedBeforeConfirmationGoOutInOneTick) {
  LoopbackServer server(Mode::Hold);
  ASSERT_TRUE(server.Start());
  unsigned long id = 0;
  // Open answers 1 while the connection is still unconfirmed, and from then on the socket accepts
  // data to queue.
  ASSERT_EQ(Open("127.0.0.1", server.Port(), &id), 1);
  EXPECT_EQ(Send(id, "hello"), 5);
  EXPECT_EQ(Send(id, "world"), 5);
  Tick();  // confirms the connection; sending waits for the next tick
  ASSERT_EQ(events[id].statuses, std::vector<int>{0});
  Tick();
  // No tick runs during this wait, so both pieces must have left in the second tick. They arrive
  // joined because TCP keeps no message borders.
  EXPECT_TRUE(server.WaitFor([](const Stats& s) { return s.received == "helloworld"; }, 2000))
      << server.Snapshot().received;
}

TEST_F(SocketExchange, ThreeThousandBytesArriveAsThreePiecesInOneTick) {
  std::string payload(3000, '\0');
  // The alphabet does not divide 1024 evenly (1024 = 39 * 26 + 10), so the second piece starts at
  // 'k' and a repeated or swapped piece would show.
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>('a' + i % 26);
  LoopbackServer server(Mode::SendOnAccept, payload);
  ASSERT_TRUE(server.Start());
  unsigned long id = OpenConnected("127.0.0.1", server.Port());
  ASSERT_TRUE(server.WaitFor([](const Stats& s) { return s.sentBytes == 3000; }));
  vzh::SleepMs(50);  // let loopback delivery finish
  Tick();
  EXPECT_EQ(events[id].pieces, (std::vector<uint32_t>{1024, 1024, 952}));
  EXPECT_EQ(events[id].data, payload);
}

// A peer that sends faster than the engine takes its data (20 us per piece)
// gets at most 64 reads of 1024 bytes per tick; the rest waits in the socket
// and arrives on later ticks, whole and in order.
TEST_F(SocketExchange, AFastPeerIsReadInBoundedSharesPerTick) {
  // 4 MiB is 4096 pieces of 1024 bytes, which at 64 pieces a tick needs at least 64 ticks.
  std::string payload(4 << 20, '\0');
  // The pattern repeats after 1792 bytes (7 * 256), which is no multiple of 1024, so swapping two
  // neighbouring pieces changes the data.
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 131 / 7);
  LoopbackServer server(Mode::SendOnAccept, payload);
  server.SetRecording(false);
  ASSERT_TRUE(server.Start());
  unsigned long id = OpenConnected("127.0.0.1", server.Port());
  afterData = [](unsigned long) { usleep(20); };
  // The peer has written eight times the 64 KiB share before the first tick, so that tick has
  // enough waiting to reach its limit.
  ASSERT_TRUE(server.WaitFor([](const Stats& s) { return s.sentBytes >= 512 * 1024; }));
  vzh::SleepMs(20);
  size_t mostPieces = 0, firstTick = 0;
  double worstMs = 0;
  int ticks = 0;
  // The tick count bounds the loop, so a stalled transfer ends in a failed comparison instead of a
  // hang.
  while (events[id].data.size() < payload.size() && ticks < 100000) {
    size_t before = events[id].pieces.size();
    auto start = std::chrono::steady_clock::now();
    Tick();
    worstMs = std::max(worstMs, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    size_t pieces = events[id].pieces.size() - before;
    // The counter is raised after the comparison, so this holds on the first pass alone.
    if (ticks++ == 0) firstTick = pieces;
    mostPieces = std::max(mostPieces, pieces);
  }
  // The slowest tick is printed but not checked, which keeps the result independent of the
  // machine's speed.
  std::printf("%zu bytes in %d ticks, at most %zu pieces and %.2f ms in one tick\n",
              events[id].data.size(), ticks, mostPieces, worstMs);
  EXPECT_EQ(firstTick, 64u);  // more than 64 KiB was waiting
  EXPECT_LE(mostPieces, 64u);
  EXPECT_TRUE(events[id].data == payload);
  EXPECT_EQ(events[id].statuses, std::vector<int>{0});
}

// The whole buffer is always queued and sent; the 16-bit result saturates so
// that a send of 64 KiB or more never reports 0 or a negative count.
TEST_F(SocketExchange, LargeSendsAreQueuedWholeAndReportASaturatedCount) {
  // 32767 is the largest 16-bit signed value. Cut to 16 bits instead, 32768 would become -32768,
  // 65535 would become -1 and 65536 would become 0.
  struct Case {
    size_t length;
    short result;
  } cases[] = {{1, 1}, {32767, 32767}, {32768, 32767}, {65535, 32767}, {65536, 32767}, {120000, 32767}};
  LoopbackServer server(Mode::Hold);
  ASSERT_TRUE(server.Start());
  unsigned long id = OpenConnected("127.0.0.1", server.Port());
  std::string sent;
  for (const Case& c : cases) {
    // The fill letter follows from the bytes sent so far, giving a, b, i, q, f and v for the six
    // pieces, so pieces that change places are noticed.
    std::string piece(c.length, static_cast<char>('a' + sent.size() % 26));
    EXPECT_EQ(Send(id, piece), c.result) << c.length;
    sent += piece;
  }
  // The six pieces add up to 316607 bytes. Ticking goes on while waiting because queued data
  // leaves the ring during ticks.
  ASSERT_TRUE(TickUntil([&] { return server.Snapshot().receivedBytes >= sent.size(); }));
  EXPECT_TRUE(server.Snapshot().received == sent);
}

TEST_F(SocketExchange, PeerCloseIsReportedAsClosed) {
  LoopbackServer server(Mode::AcceptAndClose);
  ASSERT_TRUE(server.Start());
  unsigned long id = OpenConnected("127.0.0.1", server.Port());
  ASSERT_TRUE(TickUntil([&] { return events[id].statuses.size() == 2; }));
  EXPECT_EQ(events[id].statuses, (std::vector<int>{0, 1}));
  // The end of the stream must not show up as a data callback of length zero.
  EXPECT_TRUE(events[id].pieces.empty());
}

// One way of meeting the reset, with the status and code expected in the report that ends the
// socket.
struct ResetCase {
  const char* name;
  bool sendAfterReset;
  int status;  // the end report
  int code;
};

std::ostream& operator<<(std::ostream& out, const ResetCase& c) { return out << c.name; }

class PeerReset : public SocketExchange, public ::testing::WithParamInterface<ResetCase> {};

// A reset seen by the read ends the socket as closed; a send that meets the
// reset fails the socket, reported with the last connection result (1).
TEST_P(PeerReset, EndsTheSocketWithOneReport) {
  const ResetCase& c = GetParam();
  LoopbackServer server(Mode::ResetOnData);
  ASSERT_TRUE(server.Start());
  unsigned long id = OpenConnected("127.0.0.1", server.Port());
  // This byte makes the peer reset the connection, but it is just queued here; the next tick sends
  // it.
  ASSERT_EQ(Send(id, "x"), 1);
  Tick();
  ASSERT_TRUE(server.WaitFor([](const Stats& s) { return s.resets == 1; }));
  // The peer has counted its reset, yet this side may not have received it; the pause gives it
  // time to arrive.
  vzh::SleepMs(20);
  if (c.sendAfterReset) {
    // Send still answers 1 because it queues the byte; the broken connection is met later, when a
    // tick tries to send it.
    ASSERT_EQ(Send(id, "y"), 1);
  }
  ASSERT_TRUE(TickUntil([&] { return events[id].statuses.size() == 2; }));
  EXPECT_EQ(events[id].statuses, (std::vector<int>{0, c.status}));
  // Index 0 belongs to the connected report, index 1 to the end report. The size check above makes
  // this access valid.
  EXPECT_EQ(events[id].codes[1], c.code);
  // Further ticks would bring out a second end report if the socket were still registered.
  for (int i = 0; i < 3; ++i) Tick();
  EXPECT_EQ(events[id].statuses.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Peers, PeerReset,
                         ::testing::Values(ResetCase{"whileReading", false, 1, 0},
                                           ResetCase{"whileSending", true, 2, 1}),
                         [](const ::testing::TestParamInfo<ResetCase>& i) {
                           return std::string(i.param.name);
                         });

TEST_F(SocketExchange, CloseInsideTheConnectedCallbackStaysClosed) {
  LoopbackServer server(Mode::Hold);
  ASSERT_TRUE(server.Start());
  unsigned long id = 0;
  ASSERT_EQ(Open("127.0.0.1", server.Port(), &id), 1);
  ASSERT_EQ(Send(id, "never sent"), 10);
  // Runs inside the tick, right after the status was recorded, so the socket is closed while the
  // library is still reporting on it. The test for 0 keeps the closed report from calling Close
  // again.
  afterStatus = [this](unsigned long s, unsigned short status) {
    if (status == 0) {
      Close(s);
    }
  };
  for (int i = 0; i < 4; ++i) Tick();
  EXPECT_EQ(events[id].statuses, (std::vector<int>{0, 1}));
  EXPECT_TRUE(server.WaitFor([](const Stats& s) { return s.peerClosed == 1; }));
  // Read after the peer has seen the close, so the count is final: the 10 queued bytes were
  // dropped, not flushed.
  EXPECT_EQ(server.Snapshot().receivedBytes, 0u);
}

TEST_F(SocketExchange, CloseInsideTheDataCallbackEndsTheReading) {
  LoopbackServer server(Mode::SendOnAccept, std::string(3000, 'z'));
  ASSERT_TRUE(server.Start());
  unsigned long id = OpenConnected("127.0.0.1", server.Port());
  // Closes after the first piece of 1024 bytes; the remaining 1976 that already wait in the socket
  // must not be delivered.
  afterData = [this](unsigned long s) { Close(s); };
  ASSERT_TRUE(server.WaitFor([](const Stats& s) { return s.sentBytes == 3000; }));
  vzh::SleepMs(50);
  Tick();
  EXPECT_EQ(events[id].pieces, std::vector<uint32_t>{1024});
  // The tick that was interrupted does not report the close; the next one does.
  Tick();
  EXPECT_EQ(events[id].statuses, (std::vector<int>{0, 1}));
}

// Deleting the handler closes every socket and tells the engine nothing.
TEST_F(SocketExchange, ReleaseClosesOpenSocketsWithoutReports) {
  LoopbackServer server(Mode::Hold);
  ASSERT_TRUE(server.Start());
  OpenConnected("127.0.0.1", server.Port());
  unsigned long failed = 0;
  // The refused open leaves a failed report due on the next tick, so Stop meets both an open
  // socket and an unreported one.
  ASSERT_EQ(Open("127.0.0.1", vzh::ClosedLoopbackPort(), &failed), 0);
  // Clears what opening and ticking recorded, so the final check sees just the calls made from
  // Stop onwards.
  h.engine.ClearRecords();
  h.library.Stop();
  EXPECT_TRUE(server.WaitFor([](const Stats& s) { return s.peerClosed == 1; }));
  EXPECT_TRUE(h.engine.Calls().empty());
}

}  // namespace

}  // namespace vz
