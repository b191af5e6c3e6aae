// SI_Launch: starts a program with the engine's arguments. The program is
// executed directly (execv), never through a shell, so no argument is ever
// interpreted.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "device/DeviceServices.h"
#include "vorazaduz/Text.h"

using namespace vz;

namespace {

// A new zero-terminated copy of the argument's first `length` characters,
// narrowed to 8 bits (the low byte of each unit) when it is UTF-16. The copy
// ends early where the text ends: at a zero byte, or at a unit whose low
// byte is zero. Nothing past the `length` characters is read, so a text
// without a terminator is safe too. Null for a missing argument.
char* CopyArgument(const EI_Text* text) {
  if (text == nullptr || text->characters == nullptr) return nullptr;
  const size_t limit = text->length > 0 ? static_cast<size_t>(text->length) : 0;
  const auto* bytes = static_cast<const unsigned char*>(text->characters);
  const size_t step = text->encoding == 2 ? 2 : 1;  // UTF-16 units are little-endian
  size_t count = 0;
  while (count < limit && bytes[count * step] != 0) ++count;
  char* copy = new char[count + 1];
  for (size_t i = 0; i < count; ++i) copy[i] = static_cast<char>(bytes[i * step]);
  copy[count] = '\0';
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
[[noreturn]] void StartProgram(int readEnd, int writeEnd, char* const* argv) {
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

void ReleaseVector(std::vector<char*>& argv) {
  for (char* argument : argv) delete[] argument;
}

}  // namespace

int SIInterface::SI_Launch(VZ_Object* handle, unsigned short count, const EI_Text** arguments,
                           EI_PlayerEventInfo*, short) {
  vz::device::Trace(HostOf(handle), "SI_Launch\r\n");
  if (count == 0 || arguments == nullptr) return 0;
  // A null argument leaves its slot null, which ends the vector there.
  std::vector<char*> argv(count + 1, nullptr);
  for (unsigned short i = 0; i < count; ++i) argv[i] = CopyArgument(arguments[i]);
  int fds[2];
  if (argv[0] == nullptr || pipe2(fds, O_CLOEXEC) != 0) {
    ReleaseVector(argv);
    return 0;
  }
  pid_t child = fork();
  if (child == 0) StartProgram(fds[0], fds[1], argv.data());
  close(fds[1]);
  int error = 0;
  bool failed = child < 0 || StartFailed(fds[0], &error);
  close(fds[0]);
  while (child > 0 && waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  ReleaseVector(argv);
  if (failed && child > 0) {
    errno = error;
    std::perror("Error:");
  }
  return failed ? 0 : 1;
}
