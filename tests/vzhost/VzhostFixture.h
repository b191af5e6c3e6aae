#pragma once
// What the vzhost tests share: running vzhost (standard output alone, or
// with standard error), a scratch folder, and the loopback servers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/ProcessRun.h"
#include "harness/ServerProcess.h"

namespace vz {

namespace vzhtest {

// vzhost with `args`; standard error joins standard output unless
// `withErrors` is false.
vzh::ProcessRun Vzhost(std::vector<std::string> args, bool withErrors = true);

class VzhostTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string File(const std::string& name) const { return dir + "/" + name; }
  // The loopback HTTP server, started on first use ("" with a failure).
  std::string Url(const std::string& path);
  // An HTTPS server whose certificate is self-signed; skips without openssl.
  std::string SelfSignedUrl(const std::string& path);

  std::string dir;

 private:
  vzh::ServerProcess m_http, m_https;
};

bool WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);
bool Exists(const std::string& path);
// `count` bytes of the test servers' pattern.
std::string PatternBytes(size_t count);

}  // namespace vzhtest

}  // namespace vz
