#pragma once
// vzhost's subcommands and demo scenarios register themselves from their own
// files, so each subsystem adds its commands without touching the others.
#include <string>
#include <vector>

namespace vzh {
struct Harness;
}

namespace vzhost {

using Args = std::vector<std::string>;

struct Command {
  const char* name;
  const char* usage;  // one line: arguments and what the command does
  int (*run)(const Args& args);  // arguments after the command name; exit status
};

// A demo scenario prints a few report lines and returns whether it passed.
struct DemoScenario {
  const char* name;
  int order;  // scenarios run in ascending order
  bool (*run)();
};

struct Registrar {
  explicit Registrar(const Command& command);
  explicit Registrar(const DemoScenario& scenario);
};

const std::vector<Command>& Commands();
std::vector<DemoScenario> DemoScenarios();  // sorted by order

// Helpers shared by commands: "--name value" options and a usage error.
bool TakeOption(Args& args, const std::string& name, std::string* value);
bool TakeFlag(Args& args, const std::string& name);
int UsageError(const char* command, const std::string& message);
// Starts the harness; when the library cannot be started, says why: a command
// on standard error as "vzhost COMMAND: why", a demo scenario in its report.
bool StartForCommand(vzh::Harness& h, const char* command);
bool StartForDemo(vzh::Harness& h);

}  // namespace vzhost

#define VZHOST_CONCAT2(a, b) a##b
#define VZHOST_CONCAT(a, b) VZHOST_CONCAT2(a, b)
#define VZHOST_COMMAND(name, usage, fn) \
  static ::vzhost::Registrar VZHOST_CONCAT(vzhost_command_, __LINE__)(::vzhost::Command{name, usage, fn})
#define VZHOST_DEMO(name, order, fn) \
  static ::vzhost::Registrar VZHOST_CONCAT(vzhost_demo_, __LINE__)(::vzhost::DemoScenario{name, order, fn})
