// vzhost: the desktop stand-in for the engine and the host. It loads
// vorazaduz.so through the harness and drives it from the command line.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "harness/Library.h"
#include "vorazaduz/Version.h"
#include "vzhost/Command.h"
#include "vzhost/Console.h"
#include "vzhost/Help.h"
#include "vzhost/Invocation.h"
#include "vzhost/Locations.h"

namespace vzh {

namespace {
// The list is built on first use. Registrars run while the program's static objects are being set
// up, in no fixed order between source files, and a plain global list might not exist yet when the
// first one adds to it.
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

// Names must match exactly, and the first registered wins. The pointer leads into the list itself,
// so it stays good only while nothing more is registered.
const Command* FindCommand(const std::string& name) {
  for (const Command& c : Commands())
    if (name == c.name) return &c;
  return nullptr;
}

std::vector<DemoScenario> DemoScenarios() {
  std::vector<DemoScenario> list = ScenarioList();
  // Sorts a copy, so the registered list keeps its order. Scenarios with the same order value stay
  // as they were registered.
  std::stable_sort(list.begin(), list.end(),
                   [](const DemoScenario& a, const DemoScenario& b) { return a.order < b.order; });
  return list;
}

namespace {
// When the library is missing and the user did not name it, the folders
// searched say where to put it.
std::string WhyNotStarted(vzh::Harness& h) {
  std::string why = h.library.Error();
  const char* given = std::getenv("VZ_LIBRARY");
  // An empty VZ_LIBRARY counts as not set, so the searched folders are listed then too.
  if (given != nullptr && *given != '\0') return why + " (VZ_LIBRARY)";
  why += " (searched";
  for (const std::string& folder : PluginFolderCandidates()) why += " " + folder;
  return why + "; VZ_LIBRARY names it)";
}
}  // namespace

// The message has already been printed when this returns false, so a command only has to return
// kNoLibrary.
bool StartForCommand(vzh::Harness& h, const char* command, bool textFlag) {
  if (h.Start(textFlag)) return true;
  Fail(command, kNoLibrary, "cannot start the library", WhyNotStarted(h));
  return false;
}

bool StartForDemo(vzh::Harness& h) {
  if (h.Start()) return true;
  Print("cannot start the library: %s\n", WhyNotStarted(h).c_str());
  return false;
}

int Fail(const char* command, int status, const std::string& what, const std::string& why) {
  // Progress output is ended first so that the message does not run into it. The status is handed
  // back so that callers can write `return Fail(...)`.
  Console::Get().EndProgress();
  std::string line = std::string("vzhost ") + command + ": " + what;
  if (!why.empty()) line += ": " + why;
  Console::Get().Message(line);
  return status;
}

}  // namespace vzh

namespace {

int RunCommand(const vzh::Command& command, const std::vector<std::string>& args) {
  vzh::Invocation call(command, args);
  // Bad arguments and help requests are settled before the data folder and the console are set up,
  // so neither needs them.
  if (!call.Error().empty()) return call.UsageError(call.Error());
  if (call.HelpWanted()) {
    vzh::PrintCommandHelp(stdout, command);
    return vzh::kSuccess;
  }
  vzh::UseDesktopDataFolder();
  vzh::Console::Get().Start();
  // A command's harness is local to its run function, so it is gone before the console stops.
  int status = command.run(call);
  vzh::Console::Get().Stop();
  return status;
}

int Help(const std::vector<std::string>& topics) {
  if (topics.empty()) {
    vzh::PrintOverview(stdout);
    return vzh::kSuccess;
  }
  const vzh::Command* command = vzh::FindCommand(topics[0]);
  if (command == nullptr || topics.size() > 1) {
    // The temporary string lives until the whole fprintf call is done, so its c_str() is still
    // good when it is printed.
    std::fprintf(stderr, "vzhost help: %s\n", command == nullptr
                                                  ? ("no command '" + topics[0] + "'").c_str()
                                                  : "give one command");
    return vzh::kUsage;
  }
  vzh::PrintCommandHelp(stdout, *command);
  return vzh::kSuccess;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    vzh::PrintOverview(stderr);
    return vzh::kUsage;
  }
  std::string name = argv[1];
  std::vector<std::string> rest(argv + 2, argv + argc);
  // These words are tested before the lookup, so a command registered as "help" could not be
  // reached. With only one argument `rest` is empty, and Help prints the overview.
  if (name == "-h" || name == "--help" || name == "help") return Help(rest);
  if (name == "-V" || name == "--version") {
    std::printf("vzhost %s\n", VORAZADUZ_VERSION_STRING);
    return vzh::kSuccess;
  }
  if (const vzh::Command* command = vzh::FindCommand(name)) return RunCommand(*command, rest);
  std::fprintf(stderr, "vzhost: unknown command '%s' (vzhost help lists them)\n", name.c_str());
  return vzh::kUsage;
}
