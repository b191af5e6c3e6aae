#pragma once
// vzhost's subcommands and demo scenarios register themselves from their own
// files, so each subsystem adds its commands without touching the others.
// A command declares its options and exit statuses as data: the one parser,
// the help text and the README's tables all come from that declaration.
#include <string>
#include <vector>

namespace vzh {
struct Harness;
}

namespace vzh {

class Invocation;

struct Option {
  const char* name;   // the long form without "--"
  char letter;        // the short form, 0 when there is none
  const char* value;  // the value's placeholder ("FILE"); nullptr for a flag
  const char* help;
};

// Every command takes --help besides its own options.
inline const Option kHelpOption = {"help", 'h', nullptr, "show this help and exit"};

struct ExitStatus {
  int status;
  const char* meaning;
};

// Exit statuses every command shares.
enum CommonStatus { kSuccess = 0, kUsage = 2, kNoLibrary = 3 };

struct Command {
  const char* name;
  const char* operands;  // "URL", "FILE", "" for none
  const char* summary;   // one line: what the command does
  std::vector<Option> options;
  std::vector<ExitStatus> statuses;  // besides 0, 2 and 3
  int (*run)(const Invocation& call);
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
const Command* FindCommand(const std::string& name);
std::vector<DemoScenario> DemoScenarios();  // sorted by order

// Starts the harness. When the library cannot be started, says why on
// standard error as "vzhost COMMAND: why" (a demo scenario in its report).
bool StartForCommand(vzh::Harness& h, const char* command, bool textFlag = false);
bool StartForDemo(vzh::Harness& h);

// Prints "vzhost COMMAND: what: why" (or "vzhost COMMAND: what" when `why`
// is empty) on standard error and returns `status`.
int Fail(const char* command, int status, const std::string& what, const std::string& why = "");

}  // namespace vzh

#define VZHOST_CONCAT2(a, b) a##b
#define VZHOST_CONCAT(a, b) VZHOST_CONCAT2(a, b)
#define VZHOST_COMMAND(...) \
  static ::vzh::Registrar VZHOST_CONCAT(vzhost_command_, __LINE__)(::vzh::Command{__VA_ARGS__})
#define VZHOST_DEMO(name, order, fn) \
  static ::vzh::Registrar VZHOST_CONCAT(vzhost_demo_, __LINE__)(::vzh::DemoScenario{name, order, fn})
