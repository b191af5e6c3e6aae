/*
 * Starts a Python script with its standard input and output on pipes, learns the port from the
 * first line it prints, and ends it again on request. The write end of the input pipe stays open
 * for as long as the child should run, while the output pipe is dropped once the port line has
 * been read. Start calls Stop first, so one object can run several servers in turn.
 */
#include "harness/ServerProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

extern char** environ;

namespace vzh {

namespace {

// Reads one line from `fd` within `timeoutMs`; false on time-out or end.
bool ReadLine(int fd, int timeoutMs, std::string* line) {
  line->clear();
  char c;
  while (true) {
    struct pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    if (read(fd, &c, 1) != 1) return false;
    if (c == '\n') return true;
    *line += c;
  }
}

}  // namespace

bool ServerProcess::Start(const std::string& script, const std::vector<std::string>& args,
                          int timeoutMs) {
  Stop();
  int in[2], out[2];
  // dup2 clears close-on-exec on descriptors 0 and 1, so the child keeps just those two. If it
  // inherited in[1], its standard input would never reach end of file.
  if (pipe2(in, O_CLOEXEC) != 0) return m_error = "pipe failed", false;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return m_error = "pipe failed", false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  std::vector<std::string> words = {"/usr/bin/python3", script};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(&w[0]);
  argv.push_back(nullptr);
  int error = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While the parent holds out[1], a child that exits early causes no end of file, and ReadLine
  // would sit out its time-out.
  close(in[0]);
  close(out[1]);
  m_stdin = in[1];
  // posix_spawn returns the error number itself. Resetting m_pid keeps Stop from signalling a
  // process that was never started.
  if (error != 0) {
    m_pid = -1;
    close(out[0]);
    m_error = std::string("cannot run /usr/bin/python3: ") + std::strerror(error);
    return false;
  }
  std::string line;
  bool ready = ReadLine(out[0], timeoutMs, &line) && line.rfind("PORT ", 0) == 0;
  close(out[0]);
  if (!ready) {
    Stop();
    m_error = script + " did not report its port";
    return false;
  }
  // "PORT 8123" has its digits from index 5, giving 8123.
  m_port = std::atoi(line.c_str() + 5);
  return true;
}

void ServerProcess::Stop() {
  if (m_stdin >= 0) close(m_stdin);
  m_stdin = -1;
  if (m_pid > 0) {
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
  }
  m_pid = -1;
  m_port = 0;
}

std::string ServerProcess::URL(const std::string& path, const std::string& scheme) const {
  return scheme + "127.0.0.1:" + std::to_string(m_port) + path;
}

}  // namespace vzh
