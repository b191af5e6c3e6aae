// `vzhost video` end to end: the built library, loaded as the engine loads it,
// finds the stand-in decoders through the loader's search path.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace {

struct ProcessRun {
  int status = -1;
  std::string output;  // standard output and error together
};

ProcessRun RunVzhost(std::vector<std::string> args) {
  ProcessRun run;
  args.insert(args.begin(), VZ_VZHOST);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  int out[2];
  if (pipe(out) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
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

std::string FolderOf(const std::string& file) { return file.substr(0, file.rfind('/')); }

// Whether `lines` appear in `text` in this order.
bool InOrder(const std::string& text, const std::vector<std::string>& lines) {
  size_t at = 0;
  for (const std::string& line : lines) {
    at = text.find(line, at);
    if (at == std::string::npos) return false;
    at += line.size();
  }
  return true;
}

TEST(VzhostVideo, EachStepOfTheProtocolRunsInOrder) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::vector<std::string> steps;
    const char* never;
  } cases[] = {
      {{"video", "4"}, 0,
       {"I/morvavideo: codecType=kVP6Codec", "[libon2.so] RegisterComponents",
        "[libon2.so] register: 0", "[libon2.so] factory", "[libon2.so] start",
        "[libon2.so] create decompressor", "instance answers codec 4",
        "[libon2.so] destroy decompressor", "[libon2.so] release", "done"},
       "notifyError"},
      {{"video", "2"}, 0,
       {"[libsorenson.so] start", "instance answers codec 2", "[libsorenson.so] release", "done"},
       "libon2"},
      {{"video", "7"}, 1, {"host notifyError(3)", "no decompressor for codec 7"}, "[lib"},
      {{"video", "4", "--decoders", FolderOf(VZ_NO_REGISTER_ON2)}, 1,
       {"no decompressor for codec 4"}, "[libon2.so]"},
      {{"video", "4", "--decoders", FolderOf(VZ_REGISTER_TWICE_ON2)}, 1,
       {"[libon2.so] register: 0", "[libon2.so] register: -3", "no decompressor for codec 4"},
       "factory"},
  };
  for (const Case& c : cases) {
    ProcessRun run = RunVzhost(c.args);
    SCOPED_TRACE(run.output);
    EXPECT_EQ(run.status, c.status);
    EXPECT_TRUE(InOrder(run.output, c.steps));
    EXPECT_EQ(run.output.find(c.never), std::string::npos);
  }
}

TEST(VzhostVideo, BadArgumentsAreRefused) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"video"}, {"video", "vp6"}, {"video", "4", "5"},
        {"video", "4", "--decoders", "/nonexistent-folder"}}) {
    ProcessRun run = RunVzhost(args);
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find("vzhost video:"), std::string::npos) << run.output;
  }
}

}  // namespace
