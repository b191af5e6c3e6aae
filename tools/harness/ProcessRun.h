#pragma once
// Runs a program to its end and keeps what it wrote: for tests that drive
// vzhost or need a loader search path of their own.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

// The emulator (a path or a name looked up in PATH, with its options,
// separated by spaces) that runs the programs of a cross build; empty when
// they run natively.
#ifndef VZ_TEST_EMULATOR
#define VZ_TEST_EMULATOR ""
#endif

namespace vzh {

// `args` with the words of `emulator` in front: how a program of a cross
// build is started, since the kernel cannot run it directly.
inline std::vector<std::string> Emulated(const std::string& emulator,
                                         std::vector<std::string> args) {
  std::istringstream text(emulator);
  std::vector<std::string> words;
  for (std::string word; text >> word;) words.push_back(word);
  words.insert(words.end(), args.begin(), args.end());
  return words;
}

struct ProcessRun {
  int status = -1;     // exit status; -1 when it did not start or did not exit
  std::string output;  // standard output, and standard error unless kept apart
};

// `args[0]` is a program of this machine (an interpreter, a system tool),
// started as it is; the environment is this process's. With `withErrors`
// false the program's standard error stays this process's own.
inline ProcessRun RunHostProgram(std::vector<std::string> args, bool withErrors = true) {
  ProcessRun run;
  if (args.empty()) return run;
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  // A program that restarts itself (vzhost video) does so through the same
  // emulator, which VZ_EMULATOR names.
  std::string emulatorSetting = "VZ_EMULATOR=" VZ_TEST_EMULATOR;
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::strncmp(*e, "VZ_EMULATOR=", 12) != 0) env.push_back(*e);
  env.push_back(&emulatorSetting[0]);
  env.push_back(nullptr);
  int out[2];
  if (pipe(out) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  if (withErrors) posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  char buffer[512];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) run.output.append(buffer, n);
  close(out[0]);
  int status = 0;
  if (spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
    run.status = WEXITSTATUS(status);
  return run;
}

// `args[0]` is the path of a program of this build, started through the
// emulator when the build is a cross build.
inline ProcessRun RunProgram(std::vector<std::string> args, bool withErrors = true) {
  return RunHostProgram(Emulated(VZ_TEST_EMULATOR, std::move(args)), withErrors);
}

// Whether `parts` appear in `text` in this order.
inline bool InOrder(const std::string& text, const std::vector<std::string>& parts) {
  size_t at = 0;
  for (const std::string& part : parts) {
    at = text.find(part, at);
    if (at == std::string::npos) return false;
    at += part.size();
  }
  return true;
}

}  // namespace vzh
