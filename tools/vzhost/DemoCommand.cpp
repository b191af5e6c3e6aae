// vzhost demo: runs every scenario the build has and prints a short report.
#include <cstdio>

#include "vzhost/Command.h"

namespace {

int RunDemo(const vzhost::Args& args) {
  if (!args.empty()) return vzhost::UsageError("demo", "unexpected argument '" + args[0] + "'");
  int failed = 0;
  for (const vzhost::DemoScenario& s : vzhost::DemoScenarios()) {
    std::printf("== %s\n", s.name);
    std::fflush(stdout);
    bool ok = s.run();
    std::printf("-- %s: %s\n", s.name, ok ? "ok" : "FAILED");
    if (!ok) ++failed;
  }
  std::printf("demo: %zu scenarios, %d failed\n", vzhost::DemoScenarios().size(), failed);
  return failed == 0 ? 0 : 1;
}

}  // namespace

VZHOST_COMMAND("demo", " run every demo scenario and print a report", RunDemo);
