// vzhost fetch, run as a command against the loopback server.
#include "StreamSupport.h"
#include "harness/ProcessRun.h"

namespace vz {

namespace {

// Runs the fetch command as a child process and checks its exit status, its printed text and the
// file it writes. Both tests rely on SetUp starting the loopback server first, pass their
// arguments through Fetch and judge the ProcessRun it returns.
class FetchCommand : public nettest::StreamTest {
 protected:
  void SetUp() override {
    StreamTest::SetUp();
    StartServer();
  }
  // The list is taken by value, so putting the program and subcommand in front leaves the caller's
  // copy alone: {url} runs as {VZHOST_PATH, "fetch", url}.
  vzh::ProcessRun Fetch(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {VZHOST_PATH, "fetch"});
    return vzh::RunProgram(arguments);
  }
};

TEST_F(FetchCommand, WritesTheStreamAndPrintsHeadersAndFinalURL) {
  std::string file = dir + "/got";
  vzh::ProcessRun run = Fetch({server.URL("/redirect?size=2500000"), "-o", file, "--buffer", "10000"});
  ASSERT_EQ(run.status, 0) << run.output;
  std::ifstream in(file, std::ios::binary);
  std::vector<unsigned char> got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(got.size(), 2500000u);
  EXPECT_EQ(vzh::FirstPatternMismatch(got), -1);
  // The last expected line names /data, not the /redirect address that was asked for, so the
  // redirect must have been followed.
  EXPECT_TRUE(vzh::InOrder(run.output, {"Content-Type: application/octet-stream\n", "Content-Length: 2500000\n",
                                        "Set-Cookie: (absent)\n",
                                        "final URL: " + server.URL("/data?size=2500000") + "\n"}))
      << run.output;
  EXPECT_NE(run.output.find("2500000 bytes"), std::string::npos);
}

TEST_F(FetchCommand, ExitStatusSaysWhy) {
  // Status and text are checked together, since status 2 covers three different mistakes that only
  // the message tells apart.
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* message;
  } cases[] = {
      {{server.URL("/status?code=404")}, 7, "HTTP status 404"},
      {{"gopher://127.0.0.1/x"}, 4, "did not open"},
      {{}, 2, "no URL given"},
      {{"not-a-url"}, 2, "is not a URL"},
      {{server.URL("/data"), "--buffer", "0"}, 2, "--buffer needs"},
      {{server.URL("/data"), "-o", dir + "/no/such/folder/file"}, 10, "cannot write"},
  };
  for (const Case& c : cases) {
    vzh::ProcessRun run = Fetch(c.arguments);
    EXPECT_EQ(run.status, c.status) << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
  }
}

}  // namespace

}  // namespace vz
