// The handler's poll when select itself fails: nothing counts as ready.
#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

#include "harness/RecordingEngine.h"
#include "harness/RecordingHost.h"
#include "harness/SocketFixtures.h"
#include "socket/LinuxSocket.h"
#include "socket/SocketHandler.h"

namespace vz {

namespace {

TEST(SocketPoll, FailedSelectCountsAsNothingReady) {
  vzh::LoopbackServer server(vzh::LoopbackServer::Mode::Hold);
  ASSERT_TRUE(server.Start());
  vzh::RecordingHost host;
  vzh::RecordingEngine engine;
  host.playerObject = engine.Handle();
  engine.Handle()->host = &host;
  SocketHandler handler(&host);
  // Descriptors below the sockets' own, freed just before the stale one, so a
  // descriptor another thread opens meanwhile never takes the stale number.
  std::vector<int> lower;
  for (int i = 0; i < 8; ++i) lower.push_back(dup(STDERR_FILENO));

  EI_SocketConnectionInfo broken = {}, waiting = {};
  broken.host = waiting.host = "127.0.0.1";
  broken.port = waiting.port = server.Port();
  ASSERT_EQ(handler.OpenSocket(&broken), 1);
  ASSERT_EQ(handler.OpenSocket(&waiting), 1);
  ASSERT_TRUE(server.WaitFor([](const vzh::LoopbackServer::Stats& s) { return s.accepted == 2; }));

  // A descriptor closed behind the handler's back makes select fail (EBADF).
  LinuxSocket* socket = reinterpret_cast<LinuxSocket*>(broken.socket);
  int stale = socket->Descriptor();
  for (int fd : lower) close(fd);
  ASSERT_EQ(close(stale), 0);
  handler.TimerTick(1);
  EXPECT_EQ(engine.CountCalls("socketStatus"), 0);  // neither looks connected

  socket->ReleaseDescriptor();
  handler.DescriptorClosing(stale);
  handler.TimerTick(2);
  EXPECT_EQ(engine.Calls(),
            std::vector<std::string>{"socketStatus(" + std::to_string(waiting.socket) + ",0,0)"});
}

}  // namespace

}  // namespace vz
