// `vzhost socket` as a user runs it: exit status and the printed reports.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "harness/SocketFixtures.h"

namespace {

// Runs vzhost with `arguments`; its exit status and standard output.
int RunVzhost(const std::string& arguments, std::string* output) {
  std::string command = VZ_TEST_EMULATOR " " VZHOST_PATH " " + arguments + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char piece[512];
  size_t n;
  while ((n = fread(piece, 1, sizeof(piece), pipe)) > 0) output->append(piece, n);
  int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SocketCommand, ExchangesWithAnEchoServerAndReportsEachStep) {
  vzh::LoopbackServer echo(vzh::LoopbackServer::Mode::Echo);
  ASSERT_TRUE(echo.Start());
  std::string out;
  std::string port = std::to_string(echo.Port());
  EXPECT_EQ(RunVzhost("socket localhost " + port + " --send 'hi there'", &out), 0) << out;
  for (const std::string& line :
       {"resolved address: 127.0.0.1 port " + port, std::string("status: connected (code 0)"),
        std::string("received 8 bytes: hi there"), std::string("status: closed (code 0)")})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
}

TEST(SocketCommand, FailuresAndBadArgumentsExitNonZero) {
  struct Case {
    std::string arguments;
    int status;
  } cases[] = {
      {"socket 127.0.0.1 " + std::to_string(vzh::ClosedLoopbackPort()), 1},
      {"socket 127.0.0.1", 2},
      {"socket 127.0.0.1 65536", 2},
      {"socket 127.0.0.1 80x", 2},
      {"socket 127.0.0.1 80 --expect", 2},
      {"socket 127.0.0.1 80 --expect -1", 2},
      {"socket 127.0.0.1 80 --bogus", 2},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(RunVzhost(c.arguments, &out), c.status) << c.arguments << "\n" << out;
  }
}

}  // namespace
