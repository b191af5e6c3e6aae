#pragma once
// Fixture of the stream integration tests: the real library driven through
// the harness, an engine that keeps what each stream delivers, and a
// loopback HTTP server when a test needs one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include "harness/Library.h"
#include "harness/ServerProcess.h"
#include "harness/StreamFixtures.h"

namespace vz {

namespace nettest {

class StreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "vz-net-XXXXXX";
    ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
    dir = pattern;
    logFile = dir + "/log.txt";
    setenv("VZ_LOG", logFile.c_str(), 1);  // before any worker exists
    ASSERT_TRUE(h.Start()) << h.library.Error();
  }
  void TearDown() override {
    h.library.Stop();
    server.Stop();
    std::string command = "rm -rf '" + dir + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  void StartServer(const std::vector<std::string>& args = {}) {
    ASSERT_TRUE(server.Start(vzh::NetScript("http_server.py"), args)) << server.Error();
  }
  short Open(unsigned short id, const std::string& url) {
    info[id] = vzh::UrlInfo::FromURL(url);
    return vzh::OpenStream(h, id, info[id]);
  }
  vzh::StreamSink& Sink(unsigned short id) { return streams.Sink(id); }
  // Ticks until `done` holds; false after `seconds`. Ticks run back to back
  // while the engine receives callbacks (a buffer takes two ticks: fill,
  // then report), and pause briefly when two ticks brought nothing.
  template <class Pred>
  bool TickUntil(Pred done, int seconds = 8) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      long before = streams.Events();
      h.Tick(2);
      if (streams.Events() == before) usleep(500);
    }
    return true;
  }
  bool TickUntilClosed(unsigned short id, int seconds = 8) {
    return TickUntil([&] { return streams.Sink(id).closed; }, seconds);
  }
  std::string WriteFile(const std::string& name, size_t size) {
    std::string path = dir + "/" + name;
    std::ofstream out(path, std::ios::binary);
    for (size_t i = 0; i < size; ++i) out.put(static_cast<char>(vzh::PatternByte(i)));
    return path;
  }
  std::string Log() {
    std::ifstream in(logFile);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // How often the engine received exactly `call`, e.g. "urlStreamOpened(1)".
  int Count(const std::string& call) {
    int n = 0;
    for (const std::string& c : h.engine.Calls()) n += c == call ? 1 : 0;
    return n;
  }

  vzh::Harness h;
  vzh::StreamEngine streams{h.engine};
  vzh::ServerProcess server;
  std::map<unsigned short, vzh::UrlInfo> info;
  std::string dir, logFile;
};

}  // namespace nettest

}  // namespace vz
