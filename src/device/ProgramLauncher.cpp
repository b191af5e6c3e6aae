#include "device/ProgramLauncher.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "vorazaduz/Text.h"

namespace vz {

namespace device {

namespace {

bool IsPresent(const EI_Text* text) { return text != nullptr && text->characters != nullptr; }

std::string NarrowArgument(const EI_Text& text) {
  const size_t limit = text.length > 0 ? static_cast<size_t>(text.length) : 0;
  const auto* bytes = static_cast<const unsigned char*>(text.characters);
  const size_t step = text.encoding == 2 ? 2 : 1;  // UTF-16 units are little-endian
  std::string copy;
  for (size_t i = 0; i < limit && bytes[i * step] != 0; ++i)
    copy.push_back(static_cast<char>(bytes[i * step]));
  return copy;
}

// A failed start leaves the byte 't' in the pipe, followed by errno.
const size_t kFailureBytes = 1 + sizeof(int);

// Runs in a child of a process that may have other threads: from fork to
// execv only async-signal-safe calls, and _exit so that none of the
// parent's exit handlers or stdio buffers run a second time.
[[noreturn]] void ReportFailedStart(int pipeEnd) {
  int error = errno;
  char message[kFailureBytes];
  message[0] = 't';
  std::memcpy(message + 1, &error, sizeof error);
  ssize_t written = write(pipeEnd, message, sizeof message);
  (void)written;  // nothing more a failing child can do
  // The pipe end closes as the process ends, so the caller's read returns
  // only once this child is gone.
  _exit(0);
}

// The first child hands the program to a grandchild and leaves at once: the
// caller reaps it straight away, and the orphaned program is reaped by the
// system when it ends, so no launch leaves a zombie behind.
[[noreturn]] void RunInChild(int readEnd, int writeEnd, char* const* argv) {
  close(readEnd);
  pid_t program = _Fork();
  if (program < 0) ReportFailedStart(writeEnd);
  if (program > 0) _exit(0);
  execv(argv[0], argv);
  ReportFailedStart(writeEnd);
}

// Reads until every writer has closed the pipe (the program was executed or
// its start failed); true on a failed start, with the child's errno.
bool StartFailed(int readEnd, int* error) {
  char message[kFailureBytes] = {};
  size_t got = 0;
  for (;;) {
    char buffer[16];
    ssize_t n = read(readEnd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n && got < sizeof message; ++i) message[got++] = buffer[i];
  }
  *error = 0;
  if (got == sizeof message) std::memcpy(error, message + 1, sizeof *error);
  return got > 0;
}

}  // namespace

std::vector<std::string> LaunchArguments(unsigned short count, const EI_Text** texts) {
  std::vector<std::string> arguments;
  for (unsigned short i = 0; texts != nullptr && i < count && IsPresent(texts[i]); ++i)
    arguments.push_back(NarrowArgument(*texts[i]));
  return arguments;
}

bool StartProgram(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return false;
  // Built before the fork: the child may only make async-signal-safe calls.
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  pid_t child = fork();
  if (child == 0) RunInChild(fds[0], fds[1], argv.data());
  close(fds[1]);
  int error = 0;
  bool failed = child < 0 || StartFailed(fds[0], &error);
  close(fds[0]);
  while (child > 0 && waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  if (failed && child > 0) {
    errno = error;
    std::perror("Error:");
  }
  return !failed;
}

}  // namespace device

}  // namespace vz
