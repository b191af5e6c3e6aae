#pragma once
// A small HTTP server on 127.0.0.1 for the demo, inside vzhost itself, so
// an installed vzhost needs no server script: "/data?size=N" answers N
// bytes of the test pattern, "/redirect?size=N" redirects there.
#include <cstdint>
#include <string>
#include <thread>

namespace vzh {

class DemoHttpServer {
 public:
  DemoHttpServer() = default;
  ~DemoHttpServer();  // stops the thread and closes the listener
  DemoHttpServer(const DemoHttpServer&) = delete;
  DemoHttpServer& operator=(const DemoHttpServer&) = delete;

  bool Start();  // binds an ephemeral port of 127.0.0.1
  std::string URL(const std::string& path) const;

 private:
  void Run();
  void Serve(int connection);

  int m_listener = -1;
  int m_wake[2] = {-1, -1};  // written by the destructor to end Run
  uint16_t m_port = 0;
  std::thread m_thread;
};

}  // namespace vzh
