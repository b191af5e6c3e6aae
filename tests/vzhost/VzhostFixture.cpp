/*
 * Runs the vzhost program for the tests and gives each test a scratch folder and loopback servers.
 * SetUp points the library's data variables into the folder before a test starts vzhost. The
 * servers start when a test first asks for a URL, with port 0 meaning not started, and TearDown
 * stops them before it deletes the folder.
 */
#include "VzhostFixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "harness/SoundFixtures.h"
#include "harness/StreamFixtures.h"
#include "harness/TempFolder.h"

namespace vz {

namespace vzhtest {

vzh::ProcessRun Vzhost(std::vector<std::string> args, bool withErrors) {
  args.insert(args.begin(), VZ_VZHOST);
  return vzh::RunProgram(args, withErrors);
}

void VzhostTest::SetUp() {
  dir = vzh::MakeTempDir("vz-vzhost");
  ASSERT_FALSE(dir.empty());
  // The library's data stays in the scratch folder.
  setenv("VZ_DATA_DIR", File("data").c_str(), 1);
  setenv("VZ_PLAYER_DATA_DIR", File("player").c_str(), 1);
  ASSERT_EQ(mkdir(File("player").c_str(), 0700), 0);
}

void VzhostTest::TearDown() {
  m_http.Stop();
  m_https.Stop();
  vzh::RemoveTree(dir);
}

std::string VzhostTest::Url(const std::string& path) {
  if (m_http.Port() == 0 && !m_http.Start(vzh::NetScript("http_server.py"))) {
    ADD_FAILURE() << m_http.Error();
    return "";
  }
  return m_http.URL(path);
}

std::string VzhostTest::SelfSignedUrl(const std::string& path) {
  if (m_https.Port() == 0) {
    // The cd puts the key and certificate where File() looks for them. With -nodes the key is not
    // encrypted, so the server needs no passphrase.
    std::string make = "cd '" + dir + "' && openssl req -x509 -newkey ec -pkeyopt "
                       "ec_paramgen_curve:prime256v1 -nodes -keyout self.key -out self.pem "
                       "-days 2 -subj /CN=127.0.0.1 >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) return "";
    if (!m_https.Start(vzh::NetScript("http_server.py"), {"--tls", File("self.pem"), File("self.key")})) {
      ADD_FAILURE() << m_https.Error();
      return "";
    }
  }
  return m_https.URL(path, "https://");
}

bool WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return static_cast<bool>(out);
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty string, the same as an empty file, so callers that
  // care check Exists too.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

std::string PatternBytes(size_t count) {
  std::string bytes(count, '\0');
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(vzh::PatternByte(i));
  return bytes;
}

}  // namespace vzhtest

}  // namespace vz
