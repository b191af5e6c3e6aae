#pragma once
// A loopback test server run as a child process: a Python script under
// tests/net that prints "PORT <n>" once it listens on 127.0.0.1 and exits
// when its standard input closes.
#include <sys/types.h>

#include <string>
#include <vector>

namespace vzh {

// Path of a server script in the source tree's tests/net folder.
std::string NetScript(const std::string& name);

class ServerProcess {
 public:
  ServerProcess() = default;
  ~ServerProcess() { Stop(); }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // Runs /usr/bin/python3 SCRIPT ARGS... and waits for its port line.
  bool Start(const std::string& script, const std::vector<std::string>& args = {},
             int timeoutMs = 10000);
  void Stop();
  int Port() const { return m_port; }
  // "scheme://127.0.0.1:port" + path.
  std::string URL(const std::string& path, const std::string& scheme = "http://") const;
  const std::string& Error() const { return m_error; }

 private:
  pid_t m_pid = -1;
  int m_stdin = -1;
  int m_port = 0;
  std::string m_error;
};

}  // namespace vzh
