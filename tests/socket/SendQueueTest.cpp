// A socket's send ring against a model: bytes appended in pieces of many
// sizes leave in order, whether the ring wraps, grows while wrapped, or is
// given back and made again.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <random>
#include <string>

#include "socket/SendQueue.h"

namespace vz {

namespace {

class SendRing : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0); }
  void TearDown() override {
    close(pair[0]);
    close(pair[1]);
  }
  // Reads up to `most` bytes the queue sent.
  void ReadPeer(size_t most) {
    char piece[65536];
    while (most > 0) {
      ssize_t n = recv(pair[1], piece, most < sizeof(piece) ? most : sizeof(piece), MSG_DONTWAIT);
      if (n <= 0) return;
      received.append(piece, n);
      most -= n;
    }
  }

  int pair[2] = {-1, -1};
  SendQueue queue;
  std::string queued, received;
};

TEST_F(SendRing, BytesLeaveInTheOrderTheyWereQueued) {
  std::mt19937 random(7);
  size_t sentTotal = 0;
  for (int round = 0; round < 3000; ++round) {
    // Mostly small pieces, sometimes one large enough to make the ring grow.
    size_t length = random() % 16 == 0 ? 1 + random() % 100000 : 1 + random() % 3000;
    std::string piece(length, '\0');
    for (char& c : piece) c = static_cast<char>(random());
    ASSERT_TRUE(queue.Append(reinterpret_cast<const unsigned char*>(piece.data()), piece.size()));
    queued += piece;
    if (random() % 3 != 0) {
      ssize_t sent = queue.SendTo(pair[0]);
      ASSERT_TRUE(sent >= 0 || errno == EAGAIN) << errno;
      if (sent > 0) sentTotal += static_cast<size_t>(sent);
    }
    ReadPeer(random() % 8000);
    ASSERT_EQ(queue.Size() + sentTotal, queued.size());
  }
  while (!queue.Empty()) {
    ASSERT_TRUE(queue.SendTo(pair[0]) >= 0 || errno == EAGAIN);
    ReadPeer(SIZE_MAX);
  }
  ReadPeer(SIZE_MAX);
  EXPECT_TRUE(received == queued);
}

TEST_F(SendRing, WhatCannotBeQueuedLeavesTheQueueAsItWas) {
  const unsigned char bytes[3] = {1, 2, 3};
  ASSERT_TRUE(queue.Append(bytes, 3));
  EXPECT_FALSE(queue.Append(bytes, SendQueue::kMaxBytes));  // past the ceiling: data never read
  EXPECT_EQ(queue.Size(), 3u);
  EXPECT_EQ(queue.SendTo(pair[0]), 3);
  EXPECT_TRUE(queue.Empty());
  EXPECT_EQ(queue.SendTo(pair[0]), 0);
  ReadPeer(SIZE_MAX);
  EXPECT_EQ(received, std::string("\1\2\3"));
}

}  // namespace

}  // namespace vz
