// The socket object on its own: address text parsing, the send queue and how
// queued bytes meet a socket that is full, gone, or not a socket at all.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "socket/LinuxSocket.h"

namespace vz {

namespace {

struct DottedCase {
  const char* text;
  bool valid;
  unsigned char octets[4];
};

TEST(ParseDottedIPv4, AcceptsExactlyFourDecimalPartsUpTo255) {
  const DottedCase cases[] = {
      {"127.0.0.1", true, {127, 0, 0, 1}},
      {"255.255.255.255", true, {255, 255, 255, 255}},
      {"0.0.0.0", true, {0, 0, 0, 0}},
      {"010.1.2.3", true, {10, 1, 2, 3}},
      {"256.1.1.1", false, {}},
      {"1.256.1.1", false, {}},
      {"1.1.256.1", false, {}},
      {"1.1.1.256", false, {}},  // the fourth part is checked too
      {"1.1.1.99999999999", false, {}},
      {"1.2.3", false, {}},
      {"1.2.3.4.5", false, {}},
      {"1..2.3", false, {}},
      {".1.2.3", false, {}},
      {"1.2.3.", false, {}},
      {"1.2.3.4 ", false, {}},
      {"-1.2.3.4", false, {}},
      {"a.b.c.d", false, {}},
      {"", false, {}},
  };
  for (const DottedCase& c : cases) {
    unsigned char octets[4] = {9, 9, 9, 9};
    EXPECT_EQ(ParseDottedIPv4(c.text, octets), c.valid) << c.text;
    if (c.valid) {
      EXPECT_EQ(std::memcmp(octets, c.octets, 4), 0) << c.text;
    }
  }
  unsigned char octets[4];
  EXPECT_FALSE(ParseDottedIPv4(nullptr, octets));
}

// A socket whose descriptor is one end of a local stream pair, in state
// connected; the test holds the other end.
class QueuedSocket : public ::testing::Test {
 protected:
  void SetUp() override {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    socket = std::make_unique<LinuxSocket>(nullptr, pair[0]);
    peer = pair[1];
  }
  void TearDown() override {
    if (peer >= 0) close(peer);
  }
  int Queue(const std::string& text) {
    return socket->Send(reinterpret_cast<const unsigned char*>(text.data()),
                        static_cast<int>(text.size()));
  }
  std::string ReadPeer() {
    std::string got;
    char piece[65536];
    ssize_t n;
    while ((n = recv(peer, piece, sizeof(piece), MSG_DONTWAIT)) > 0) got.append(piece, n);
    return got;
  }
  void ExpectQueueDropped() {
    EXPECT_TRUE(socket->Queue().Empty());
    EXPECT_FALSE(socket->SendPending());
  }

  std::unique_ptr<LinuxSocket> socket;
  int peer = -1;
};

TEST_F(QueuedSocket, QueuedPiecesLeaveInOneSend) {
  EXPECT_EQ(Queue("hello"), 5);
  EXPECT_EQ(Queue("world"), 5);
  EXPECT_TRUE(socket->SendPending());
  EXPECT_EQ(socket->Queue().Size(), 10u);
  EXPECT_EQ(ReadPeer(), "");  // queuing writes nothing
  socket->SendData();
  char piece[64];
  EXPECT_EQ(recv(peer, piece, sizeof(piece), MSG_DONTWAIT), 10);
  EXPECT_EQ(std::string(piece, 10), "helloworld");
  ExpectQueueDropped();
}

TEST_F(QueuedSocket, NothingIsQueuedFromBadArguments) {
  EXPECT_EQ(socket->Send(nullptr, 5), 0);
  EXPECT_EQ(Queue(""), 0);
  EXPECT_EQ(socket->Send(reinterpret_cast<const unsigned char*>("x"), -1), 0);
  ExpectQueueDropped();
}

// A peer that does not read: each send takes what fits and returns at once,
// the rest stays queued in order.
TEST_F(QueuedSocket, FullSocketKeepsTheRestWithoutBlocking) {
  std::string payload(4 * 1024 * 1024, '\0');
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 7 % 251);
  ASSERT_EQ(Queue(payload), static_cast<int>(payload.size()));
  socket->SendData();
  ASSERT_GT(socket->Queue().Size(), 0u);
  ASSERT_LT(socket->Queue().Size(), payload.size());
  socket->SendData();  // still full: nothing changes, nothing waits
  std::string received = ReadPeer();
  EXPECT_EQ(received.size() + socket->Queue().Size(), payload.size());
  for (int rounds = 0; socket->SendPending() && rounds < 10000; ++rounds) {
    socket->SendData();
    received += ReadPeer();
  }
  EXPECT_EQ(received, payload);
  ExpectQueueDropped();
  EXPECT_EQ(socket->State(), LinuxSocket::kConnected);
}

// The peer gone: EPIPE closes the socket (and must not raise SIGPIPE, which
// would end this process). Any other error fails it.
TEST_F(QueuedSocket, SendErrorsEndTheSocketAndDropTheQueue) {
  close(peer);
  peer = -1;
  Queue("to nobody");
  socket->SendData();
  EXPECT_EQ(socket->State(), LinuxSocket::kClosed);
  EXPECT_EQ(socket->Descriptor(), -1);
  ExpectQueueDropped();

  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  LinuxSocket notSocket(nullptr, pipeFds[1]);
  notSocket.Send(reinterpret_cast<const unsigned char*>("x"), 1);
  notSocket.SendData();  // ENOTSOCK
  EXPECT_EQ(notSocket.State(), LinuxSocket::kFailed);
  EXPECT_EQ(notSocket.Descriptor(), -1);
  close(pipeFds[0]);
}

TEST_F(QueuedSocket, ReceiveReportsDataEndAndNothingYet) {
  char piece[16];
  EXPECT_EQ(socket->Receive(piece, sizeof(piece)), -1);  // nothing yet, no wait
  EXPECT_EQ(errno, EAGAIN);
  ASSERT_EQ(write(peer, "abc", 3), 3);
  EXPECT_EQ(socket->Receive(piece, sizeof(piece)), 3);
  close(peer);
  peer = -1;
  EXPECT_EQ(socket->Receive(piece, sizeof(piece)), 0);
  EXPECT_EQ(socket->Close(), 1);
  EXPECT_EQ(socket->Close(), 1);  // already closed
  EXPECT_EQ(socket->State(), LinuxSocket::kClosed);
  EXPECT_EQ(socket->Receive(piece, sizeof(piece)), -1);
}

TEST(FillIpFromString, WritesAddressAndPortOnlyForValidText) {
  LinuxSocket socket(nullptr);
  EXPECT_EQ(socket.FillIpFromString("10.1.2.3"), 0);  // no record to fill
  socket.StartAddressRecord(8080);
  socket.AddressRecord()->zero = 77;
  ASSERT_EQ(socket.FillIpFromString("10.1.2.3"), 1);
  const unsigned char expected[16] = {10, 1, 2, 3};
  EXPECT_EQ(std::memcmp(socket.AddressRecord()->address, expected, 16), 0);
  EXPECT_EQ(socket.AddressRecord()->zero, 0);
  EXPECT_EQ(socket.AddressRecord()->port, 8080);
  EXPECT_EQ(socket.FillIpFromString("10.1.2.300"), 0);
  EXPECT_EQ(socket.AddressRecord()->address[0], 10);  // left as it was
}

// Records each descriptor it is told of, and whether that number still named
// an open descriptor at the time.
struct ClosingRecorder : DescriptorListener {
  void DescriptorClosing(int fd) override {
    closing.push_back(fd);
    stillOpen.push_back(fcntl(fd, F_GETFD) != -1);
  }
  std::vector<int> closing;
  std::vector<bool> stillOpen;
};

// Whoever polls the descriptor hears of its closing once, while the number is
// still valid, whichever path closes it: an explicit close, a send error, or
// the socket's end.
TEST(SocketListener, HearsOfEachClosingOnceBeforeTheDescriptorGoes) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  ClosingRecorder listener;
  {
    LinuxSocket socket(&listener, pair[0]);
    EXPECT_EQ(socket.Close(), 1);
    EXPECT_EQ(socket.Close(), 1);  // nothing left to tell
  }
  EXPECT_EQ(listener.closing, std::vector<int>{pair[0]});
  EXPECT_EQ(listener.stillOpen, std::vector<bool>{true});

  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  {
    LinuxSocket notSocket(&listener, pipeFds[1]);
    notSocket.Send(reinterpret_cast<const unsigned char*>("x"), 1);
    notSocket.SendData();  // ENOTSOCK closes it
  }
  int socketEnd[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, socketEnd), 0);
  { LinuxSocket dropped(&listener, socketEnd[0]); }
  EXPECT_EQ(listener.closing, (std::vector<int>{pair[0], pipeFds[1], socketEnd[0]}));
  EXPECT_EQ(listener.stillOpen, (std::vector<bool>{true, true, true}));
  close(pair[1]);
  close(pipeFds[0]);
  close(socketEnd[1]);
}

}  // namespace

}  // namespace vz
