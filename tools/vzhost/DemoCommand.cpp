// vzhost demo: runs every scenario the build has and prints a short report,
// ending with the files the scenarios wrote.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "harness/SoundFixtures.h"
#include "harness/TempFolder.h"
#include "vzhost/Command.h"
#include "vzhost/Console.h"
#include "vzhost/DemoFiles.h"
#include "vzhost/Invocation.h"

namespace vzh {

namespace {
// A function-local static, built on the first call, so the list exists no matter which source file
// asks for it first. DemoFile adds to it and DemoFilesWritten reads it.
std::vector<std::string>& Remembered() {
  static std::vector<std::string> files;
  return files;
}
}  // namespace

// The answer is kept for the whole process, so every scenario gets the same folder. A failure
// leaves the string empty, and the next call tries again.
std::string DemoFolder() {
  static std::string folder;
  if (!folder.empty()) return folder;
  const char* given = std::getenv("VZ_DEMO_DIR");
  // An empty VZ_DEMO_DIR counts as unset.
  if (given == nullptr || *given == '\0') {
    folder = vzh::MakeTempDir("vzhost-demo");
  } else {
    std::error_code error;
    std::filesystem::create_directories(given, error);
    // This test decides, not the result of create_directories: a folder that was already there is
    // accepted, and a path that is a plain file is not.
    if (std::filesystem::is_directory(given, error)) folder = given;
  }
  return folder;
}

std::string DemoFile(const std::string& name) {
  std::string folder = DemoFolder();
  if (folder.empty()) return "";
  Remembered().push_back(folder + "/" + name);
  return Remembered().back();
}

std::vector<std::string> DemoFilesWritten() {
  std::vector<std::string> files;
  struct stat st;
  // DemoFile records a path before anything is written, so a scenario that stopped early may have
  // left no file there.
  for (const std::string& file : Remembered())
    if (stat(file.c_str(), &st) == 0) files.push_back(file);
  return files;
}

}  // namespace vzh

namespace {

const int kScenarioFailed = 4;

int RunDemo(const vzh::Invocation& call) {
  if (!call.Operands().empty()) return call.UsageError("unexpected argument '" + call.Operands()[0] + "'");
  int failed = 0;
  // A failed scenario does not end the run; it is counted, and any count above zero turns the exit
  // status into kScenarioFailed.
  for (const vzh::DemoScenario& s : vzh::DemoScenarios()) {
    vzh::Print("== %s\n", s.name);
    bool ok = s.run();
    vzh::Print("-- %s: %s\n", s.name, ok ? "ok" : "FAILED");
    if (!ok) ++failed;
  }
  vzh::Print("demo: %zu scenarios, %d failed\n", vzh::DemoScenarios().size(), failed);
  std::vector<std::string> files = vzh::DemoFilesWritten();
  vzh::Print("files written to %s:\n", vzh::DemoFolder().c_str());
  for (const std::string& file : files) vzh::Print("  %s\n", file.c_str());
  return failed == 0 ? vzh::kSuccess : kScenarioFailed;
}

}  // namespace

VZHOST_COMMAND("demo", "",
               "run every demo scenario and print a report; the files they write go to "
               "VZ_DEMO_DIR, else one fresh temporary folder, and are listed at the end",
               {}, {{kScenarioFailed, "a scenario failed"}}, RunDemo);
