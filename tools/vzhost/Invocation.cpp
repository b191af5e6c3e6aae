/*
 * Turns one command line into option values, operands, a help flag or an error text, and gives
 * commands range-checked number parsing for those values. The constructor translates the command's
 * declared options into getopt_long's tables and stops at the first bad word, so once an error is
 * set the values and operands are incomplete. getopt keeps its scan state in process globals, so
 * two command lines must not be parsed at the same time.
 */
#include "vzhost/Invocation.h"

#include <getopt.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vzhost/Help.h"

namespace vzh {

namespace {

// getopt_long reports an option by its short letter or, for a long-only
// option, by a code past every character.
int CodeOf(const Option& option, size_t index) {
  // An option without a letter at index 2 gets 258, which no letter, '?' or ':' can equal.
  return option.letter != 0 ? option.letter : 256 + static_cast<int>(index);
}

}  // namespace

Invocation::Invocation(const Command& command, const std::vector<std::string>& args)
    : m_command(command) {
  std::vector<Option> options = command.options;
  options.push_back(kHelpOption);
  std::vector<struct option> table;
  std::string letters = ":";  // a missing value is reported as ':'
  for (size_t i = 0; i < options.size(); ++i) {
    const Option& o = options[i];
    table.push_back({o.name, o.value != nullptr ? required_argument : no_argument, nullptr,
                     CodeOf(o, i)});
    if (o.letter != 0) letters += std::string(1, o.letter) + (o.value != nullptr ? ":" : "");
  }
  table.push_back({nullptr, 0, nullptr, 0});

  std::vector<std::string> words = args;
  words.insert(words.begin(), std::string("vzhost ") + command.name);
  std::vector<char*> argv;
  // These pointers lead into `words`, which must not change or grow while getopt_long runs.
  for (std::string& w : words) argv.push_back(&w[0]);
  argv.push_back(nullptr);

  opterr = 0;
  optind = 0;  // 0, not 1: glibc then starts a fresh scan
  int argc = static_cast<int>(words.size());
  for (int code; (code = getopt_long(argc, argv.data(), letters.c_str(), table.data(), nullptr)) != -1;) {
    const char* word = argv[optind - 1];
    if (code == '?') {
      // glibc leaves optopt at 0 for an unknown long option, so the whole word is quoted instead.
      m_error = optopt != 0 ? std::string("unknown option '-") + static_cast<char>(optopt) + "'"
                            : std::string("unknown option '") + word + "'";
      return;
    }
    if (code == ':') {
      m_error = std::string("option '") + word + "' needs a value";
      return;
    }
    for (size_t i = 0; i < options.size(); ++i) {
      if (CodeOf(options[i], i) != code) continue;
      if (std::strcmp(options[i].name, kHelpOption.name) == 0) m_help = true;
      // A flag is stored with an empty value, so Has() finds it.
      m_values[options[i].name] = optarg != nullptr ? optarg : "";
    }
  }
  // getopt_long normally moves operands behind the options, so they may be mixed on the command
  // line.
  for (int i = optind; i < argc; ++i) m_operands.push_back(argv[i]);
}

std::string Invocation::Value(const char* option, const std::string& fallback) const {
  auto it = m_values.find(option);
  return it == m_values.end() ? fallback : it->second;
}

int Invocation::UsageError(const std::string& message) const {
  std::fprintf(stderr, "vzhost %s: %s\n", m_command.name, message.c_str());
  std::fprintf(stderr, "usage: %s\n(vzhost %s --help for the options)\n",
               UsageLine(m_command).c_str(), m_command.name);
  return kUsage;
}

bool ParseNumber(const std::string& text, long long low, long long high, long long* value) {
  // This refuses the leading blanks and '+' that strtoll would accept. "1-2" gets past it and
  // fails on *end below.
  if (text.empty() || text.find_first_not_of("-0123456789") != std::string::npos) return false;
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < low || v > high) return false;
  *value = v;
  return true;
}

bool ParseSeconds(const std::string& text, double high, double* seconds) {
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  // isfinite turns away "inf" and "nan", which strtod reads as numbers.
  if (text.empty() || *end != '\0' || !std::isfinite(v) || v <= 0 || v > high) return false;
  *seconds = v;
  return true;
}

}  // namespace vzh
