// HTTPS against a loopback TLS server with a CA made for the test, and FTP
// against a loopback FTP server.
#include <curl/curl.h>

#include "StreamSupport.h"

namespace vz {

namespace {

class HttpsStreams : public nettest::StreamTest {
 protected:
  void SetUp() override {
    StreamTest::SetUp();
    std::string d = "'" + dir + "'";
    std::string make =
        "cd " + d + " && printf 'subjectAltName=IP:127.0.0.1\\n' > ext.cnf && "
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes "
        "-keyout ca.key -out ca.pem -days 2 -subj '/CN=vz test CA' && "
        "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes "
        "-keyout server.key -out server.csr -subj '/CN=127.0.0.1' && "
        "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial "
        "-out server.pem -days 2 -extfile ext.cnf";
    // The parentheses make the redirection cover the whole chain of commands. If one fails, the
    // test is skipped here, before the server would need the certificate files.
    if (std::system(("(" + make + ") >/dev/null 2>&1").c_str()) != 0) GTEST_SKIP() << "openssl cannot make a test CA";
    StartServer({"--tls", dir + "/server.pem", dir + "/server.key"});
  }
};

TEST_F(HttpsStreams, TrustedTestCAServesTheStream) {
  // Set before Open so that the transfer can verify the server against the test CA.
  setenv("VZ_CA_FILE", (dir + "/ca.pem").c_str(), 1);
  ASSERT_EQ(Open(1, server.URL("/data?size=1500000", "https://")), 1);
  ASSERT_TRUE(TickUntilClosed(1));
  EXPECT_EQ(Sink(1).status, 200);
  EXPECT_EQ(Sink(1).data.size(), 1500000u);
  EXPECT_EQ(vzh::FirstPatternMismatch(Sink(1).data), -1);
}

TEST_F(HttpsStreams, UntrustedCertificateFailsTheStream) {
  // A value inherited from the environment must not decide which CA is used here.
  unsetenv("VZ_CA_FILE");
  ASSERT_EQ(Open(1, server.URL("/data?size=1000", "https://")), 1);
  ASSERT_TRUE(TickUntilClosed(1));
  EXPECT_EQ(Sink(1).success, 0);
  EXPECT_EQ(Sink(1).status, CURLE_PEER_FAILED_VERIFICATION);
  // Verification fails before any response is read, so the engine sees neither an opening nor
  // data.
  EXPECT_FALSE(Sink(1).opened);
  EXPECT_TRUE(Sink(1).data.empty());
  // libcurl's reason, logged with the stream's id.
  std::string log = Log();
  size_t line = log.find("E/morvastream: stream 1: ");
  ASSERT_NE(line, std::string::npos) << log;
  // The search starts at the stream's own error line, so earlier log text cannot satisfy it.
  EXPECT_NE(log.find("certificate", line), std::string::npos) << log;
}

class FtpStreams : public nettest::StreamTest {
 protected:
  void SetUp() override {
    StreamTest::SetUp();
    ASSERT_TRUE(ftp.Start(vzh::NetScript("ftp_server.py"), {dir})) << ftp.Error();
  }
  void TearDown() override {
    // Stopped before the base class tears down the folder fixture the server was started on.
    ftp.Stop();
    StreamTest::TearDown();
  }
  vzh::ServerProcess ftp;
};

TEST_F(FtpStreams, FilesArriveWholeAndCompleteAs200) {
  struct Case {
    size_t size;
    uint32_t capacity;
  } cases[] = {{1500000, 65536}, {0, 4096}, {70000, 1000}};
  unsigned short id = 1;
  for (const Case& c : cases) {
    std::string name = "f" + std::to_string(id) + ".bin";
    WriteFile(name, c.size);
    Sink(id).capacity = c.capacity;
    ASSERT_EQ(Open(id, ftp.URL("/" + name, "ftp://")), 1);
    ASSERT_TRUE(TickUntilClosed(id)) << c.size;
    EXPECT_EQ(Sink(id).success, 1) << c.size;
    // A finished FTP transfer is reported as 200, although FTP has no such HTTP status.
    EXPECT_EQ(Sink(id).status, 200);
    EXPECT_EQ(Sink(id).data.size(), c.size);
    EXPECT_EQ(vzh::FirstPatternMismatch(Sink(id).data), -1);
    EXPECT_EQ(Sink(id).finalURL, ftp.URL("/" + name, "ftp://"));
    ++id;
  }
}

TEST_F(FtpStreams, MissingFileFailsTheStream) {
  // Unlike a missing local file, this opens with 1, because only the server can tell that the file
  // is absent.
  ASSERT_EQ(Open(1, ftp.URL("/missing.bin", "ftp://")), 1);
  ASSERT_TRUE(TickUntilClosed(1));
  EXPECT_EQ(Sink(1).success, 0);
  EXPECT_EQ(Sink(1).status, CURLE_REMOTE_FILE_NOT_FOUND);
}

}  // namespace

}  // namespace vz
