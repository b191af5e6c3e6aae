#pragma once
// One command line after getopt_long has read it against the command's
// declared options: the options given, with their values, and the operands.
#include <map>
#include <string>
#include <vector>

#include "vzhost/Command.h"

namespace vzh {

class Invocation {
 public:
  // Parses `args` (the words after the command's name). On a usage error
  // Error() says why; --help sets HelpWanted().
  Invocation(const Command& command, const std::vector<std::string>& args);

  const Command& Of() const { return m_command; }
  const char* Name() const { return m_command.name; }
  const std::string& Error() const { return m_error; }
  bool HelpWanted() const { return m_help; }

  const std::vector<std::string>& Operands() const { return m_operands; }
  bool Has(const char* option) const { return m_values.count(option) != 0; }
  // The value of the option when given (the last one given wins).
  std::string Value(const char* option, const std::string& fallback = "") const;

  // Prints "vzhost COMMAND: message" and the usage line on standard error;
  // returns the usage status.
  int UsageError(const std::string& message) const;

 private:
  const Command& m_command;
  std::map<std::string, std::string> m_values;
  std::vector<std::string> m_operands;
  std::string m_error;
  bool m_help = false;
};

// Reads a whole decimal number from `low` to `high`; false otherwise.
bool ParseNumber(const std::string& text, long long low, long long high, long long* value);
// Reads seconds, fractions allowed, above 0 and at most `high`.
bool ParseSeconds(const std::string& text, double high, double* seconds);

}  // namespace vzh
