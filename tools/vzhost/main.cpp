// vzhost: the desktop stand-in for the engine and the host. It loads
// vorazaduz.so through the harness and drives it from the command line.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "vzhost/Command.h"

#include "harness/Library.h"

namespace vzhost {

namespace {
std::vector<Command>& CommandList() {
  static std::vector<Command> list;
  return list;
}
std::vector<DemoScenario>& ScenarioList() {
  static std::vector<DemoScenario> list;
  return list;
}
}  // namespace

Registrar::Registrar(const Command& command) { CommandList().push_back(command); }
Registrar::Registrar(const DemoScenario& scenario) { ScenarioList().push_back(scenario); }

const std::vector<Command>& Commands() { return CommandList(); }

std::vector<DemoScenario> DemoScenarios() {
  std::vector<DemoScenario> list = ScenarioList();
  std::stable_sort(list.begin(), list.end(),
                   [](const DemoScenario& a, const DemoScenario& b) { return a.order < b.order; });
  return list;
}

bool TakeOption(Args& args, const std::string& name, std::string* value) {
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] != name) continue;
    if (i + 1 >= args.size()) return false;
    *value = args[i + 1];
    args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
    return true;
  }
  return false;
}

bool TakeFlag(Args& args, const std::string& name) {
  auto it = std::find(args.begin(), args.end(), name);
  if (it == args.end()) return false;
  args.erase(it);
  return true;
}

bool StartForCommand(vzh::Harness& h, const char* command) {
  if (h.Start()) return true;
  std::fprintf(stderr, "vzhost %s: %s\n", command, h.library.Error().c_str());
  return false;
}

bool StartForDemo(vzh::Harness& h) {
  if (h.Start()) return true;
  std::printf("cannot start the library: %s\n", h.library.Error().c_str());
  return false;
}

int UsageError(const char* command, const std::string& message) {
  std::fprintf(stderr, "vzhost %s: %s\n", command, message.c_str());
  for (const Command& c : Commands())
    if (std::strcmp(c.name, command) == 0) std::fprintf(stderr, "usage: vzhost %s %s\n", c.name, c.usage);
  return 2;
}

}  // namespace vzhost

namespace {
void PrintUsage(FILE* out) {
  std::fprintf(out, "usage: vzhost COMMAND [ARGUMENTS]\n\ncommands:\n");
  std::vector<vzhost::Command> list = vzhost::Commands();
  std::sort(list.begin(), list.end(),
            [](const vzhost::Command& a, const vzhost::Command& b) { return std::strcmp(a.name, b.name) < 0; });
  for (const vzhost::Command& c : list) std::fprintf(out, "  %-12s %s\n", c.name, c.usage);
  std::fprintf(out, "\nThe library is loaded from VZ_LIBRARY when set, else from the build tree.\n");
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    PrintUsage(stderr);
    return 2;
  }
  std::string name = argv[1];
  if (name == "-h" || name == "--help" || name == "help") {
    PrintUsage(stdout);
    return 0;
  }
  for (const vzhost::Command& c : vzhost::Commands()) {
    if (name == c.name) return c.run(vzhost::Args(argv + 2, argv + argc));
  }
  std::fprintf(stderr, "vzhost: unknown command '%s'\n\n", name.c_str());
  PrintUsage(stderr);
  return 2;
}
