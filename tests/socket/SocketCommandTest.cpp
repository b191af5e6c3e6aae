// `vzhost socket` as a user runs it: exit status and the printed reports.
#include <gtest/gtest.h>

#include <string>

#include "harness/ProcessRun.h"
#include "harness/SocketFixtures.h"

namespace vz {

namespace {

// Puts the program path and the word socket ahead of the caller's arguments, so a test lists just
// what follows the subcommand.
vzh::ProcessRun RunVzhost(std::vector<std::string> args) {
  args.insert(args.begin(), {VZHOST_PATH, "socket"});
  return vzh::RunProgram(args);
}

TEST(SocketCommand, ExchangesWithAnEchoServerAndReportsEachStep) {
  vzh::LoopbackServer echo(vzh::LoopbackServer::Mode::Echo);
  ASSERT_TRUE(echo.Start());
  std::string port = std::to_string(echo.Port());
  vzh::ProcessRun run = RunVzhost({"127.0.0.1", port, "--send", "hi there"});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(vzh::InOrder(run.output, {"open 127.0.0.1:" + port + ": connecting",
                                        "status: connected (code 0)", "received 8 bytes: hi there",
                                        "status: closed (code 0)"}))
      << run.output;
}

TEST(SocketCommand, BadArgumentsAreRefused) {
  // Naming the type of the first element fixes the list's type, which bare braces could not give
  // the loop. The rows cover a missing port, 65536 (one past the highest), trailing letters, an
  // option without a value, a negative value, a zero timeout and an unknown option.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"127.0.0.1"}, {"127.0.0.1", "65536"}, {"127.0.0.1", "80x"},
        {"127.0.0.1", "80", "--expect"}, {"127.0.0.1", "80", "--expect", "-1"},
        {"127.0.0.1", "80", "--timeout", "0"}, {"127.0.0.1", "80", "--bogus"}}) {
    vzh::ProcessRun run = RunVzhost(args);
    EXPECT_EQ(run.status, 2) << args.back() << "\n" << run.output;
  }
}

}  // namespace

}  // namespace vz
