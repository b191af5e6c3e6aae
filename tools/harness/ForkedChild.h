#pragma once
// A child process forked to run part of a test and report through a pipe,
// for tests that kill it with SIGKILL at a moment of their choosing.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

namespace vzh {

class ForkedChild {
 public:
  // Forks; the child runs `body` with the pipe's write end, then exits with
  // `exitStatus` if `body` returns.
  explicit ForkedChild(const std::function<void(int toParent)>& body, int exitStatus = 0) {
    int fds[2];
    if (pipe(fds) != 0) return;
    std::fflush(nullptr);  // nothing buffered before the fork is written twice
    m_pid = fork();
    if (m_pid == 0) {
      close(fds[0]);
      body(fds[1]);
      _exit(exitStatus);
    }
    close(fds[1]);
    if (m_pid > 0) {
      m_fromChild = fds[0];
    } else {
      close(fds[0]);
    }
  }
  // A child still running is killed and reaped.
  ~ForkedChild() {
    if (m_fromChild >= 0) close(m_fromChild);
    if (m_pid > 0) Kill();
  }
  ForkedChild(const ForkedChild&) = delete;
  ForkedChild& operator=(const ForkedChild&) = delete;

  bool Started() const { return m_pid > 0; }
  // The pipe's read end; the caller owns it from now on.
  int TakeReader() {
    int fd = m_fromChild;
    m_fromChild = -1;
    return fd;
  }
  // SIGKILL, then waits for the child: true when it died of that signal, so
  // it had not stopped by itself before.
  bool Kill() {
    kill(m_pid, SIGKILL);
    int status = 0;
    pid_t reaped = waitpid(m_pid, &status, 0);
    m_pid = -1;
    return reaped > 0 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }

 private:
  pid_t m_pid = -1;
  int m_fromChild = -1;
};

}  // namespace vzh
