// vzhost fetch, run as a command against the loopback server.
#include <sys/wait.h>

#include "StreamSupport.h"

namespace {

class FetchCommand : public nettest::StreamTest {
 protected:
  void SetUp() override {
    StreamTest::SetUp();
    StartServer();
  }
  // Runs vzhost fetch with `arguments`; the exit status, with its standard
  // output and error kept in `out` and `err`.
  int Fetch(const std::string& arguments) {
    std::string command = std::string("'") + VZHOST_PATH + "' fetch " + arguments + " >'" + dir +
                          "/out' 2>'" + dir + "/err'";
    int status = std::system(command.c_str());
    out = Read(dir + "/out");
    err = Read(dir + "/err");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string out, err;
};

TEST_F(FetchCommand, WritesTheStreamAndPrintsHeadersAndFinalURL) {
  ASSERT_EQ(Fetch("'" + server.URL("/redirect?size=2500000") + "' -o '" + dir + "/got' --buffer 10000"), 0) << err;
  std::string got = Read(dir + "/got");
  ASSERT_EQ(got.size(), 2500000u);
  EXPECT_EQ(vzh::FirstPatternMismatch(std::vector<unsigned char>(got.begin(), got.end())), -1);
  EXPECT_NE(out.find("Content-Length: 2500000\n"), std::string::npos);
  EXPECT_NE(out.find("Set-Cookie: (absent)\n"), std::string::npos);
  EXPECT_NE(out.find("final URL: " + server.URL("/data?size=2500000") + "\n"), std::string::npos);
  EXPECT_NE(err.find("2500000 bytes"), std::string::npos);
}

TEST_F(FetchCommand, ExitStatusSaysWhy) {
  struct Case {
    std::string arguments;
    int status;
    const char* message;
  } cases[] = {
      {"'" + server.URL("/status?code=404") + "'", 1, "failed with status 404"},
      {"'gopher://127.0.0.1/x'", 1, "did not open"},
      {"", 2, "no URL given"},
      {"not-a-url", 2, "is not a URL"},
      {"'" + server.URL("/data") + "' --buffer 0", 2, "--buffer needs"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Fetch(c.arguments), c.status) << c.arguments;
    EXPECT_NE(err.find(c.message), std::string::npos) << c.arguments << ": " << err;
  }
}

}  // namespace
