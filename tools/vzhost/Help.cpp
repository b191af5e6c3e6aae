/*
 * Builds the help texts from the command declarations, so a new option or status shows up without
 * any change here. PrintCommandHelp and PrintOverview collect pairs of a short name and a longer
 * text, and PrintColumns sets them in two columns with Wrapped folding the right one. Output goes
 * to the stream the caller passes in.
 */
#include "vzhost/Help.h"

#include <algorithm>
#include <cstring>

namespace vzh {

namespace {

const size_t kLineWidth = 79;

// `text` wrapped at words into lines of at most `room` characters, the
// lines after the first indented by `indent`.
std::string Wrapped(std::string text, size_t indent, size_t room) {
  std::string out;
  while (text.size() > room) {
    size_t cut = text.rfind(' ', room);
    if (cut == std::string::npos || cut == 0) cut = text.find(' ');
    if (cut == std::string::npos) break;
    out += text.substr(0, cut) + "\n" + std::string(indent, ' ');
    text.erase(0, cut + 1);
  }
  return out + text;
}

// Left column, then the wrapped text; the column is as wide as its widest
// entry.
void PrintColumns(FILE* out, const std::vector<std::pair<std::string, std::string>>& rows) {
  size_t width = 0;
  for (const auto& row : rows) width = std::max(width, row.first.size());
  // The 4 is two spaces before the left column and two after it. A widest entry of 8 gives indent
  // 12 and room 67. The comparison comes before the subtraction because these are unsigned
  // numbers, and the room never falls below 20.
  const size_t indent = width + 4, room = kLineWidth > indent + 20 ? kLineWidth - indent : 20;
  for (const auto& row : rows)
    std::fprintf(out, "  %-*s  %s\n", static_cast<int>(width), row.first.c_str(),
                 Wrapped(row.second, indent, room).c_str());
}

std::string OptionText(const Option& o) {
  // The four spaces match the width of "-x, ", so long names line up whether or not an option has
  // a letter.
  std::string text = o.letter != 0 ? std::string("-") + o.letter + ", " : "    ";
  text += std::string("--") + o.name;
  if (o.value != nullptr) text += std::string(" ") + o.value;
  return text;
}

}  // namespace

// `operands` must not be null; an empty string means the command takes none. The video command
// gives "vzhost video [OPTIONS] CODEC".
std::string UsageLine(const Command& command) {
  std::string line = std::string("vzhost ") + command.name;
  if (!command.options.empty()) line += " [OPTIONS]";
  if (*command.operands != '\0') line += std::string(" ") + command.operands;
  return line;
}

std::vector<ExitStatus> AllStatuses(const Command& command) {
  std::vector<ExitStatus> all = {{kSuccess, "success"},
                                 {kUsage, "usage error: unknown option, missing or bad argument"},
                                 {kNoLibrary, "the library could not be loaded or started"}};
  all.insert(all.end(), command.statuses.begin(), command.statuses.end());
  // A stable sort keeps a shared meaning ahead of the command's own if both use one number; both
  // lines are then listed.
  std::stable_sort(all.begin(), all.end(),
                   [](const ExitStatus& a, const ExitStatus& b) { return a.status < b.status; });
  return all;
}

void PrintCommandHelp(FILE* out, const Command& command) {
  std::fprintf(out, "usage: %s\n%s\n\noptions:\n", UsageLine(command).c_str(),
               Wrapped(command.summary, 0, kLineWidth).c_str());
  std::vector<std::pair<std::string, std::string>> rows;
  for (const Option& o : command.options) rows.push_back({OptionText(o), o.help});
  // Commands do not declare the help option themselves, so it is added here, after their own.
  rows.push_back({OptionText(kHelpOption), kHelpOption.help});
  PrintColumns(out, rows);
  std::fprintf(out, "\nexit status:\n");
  // Emptied so that the statuses get a column width of their own, not that of the options.
  rows.clear();
  for (const ExitStatus& s : AllStatuses(command)) rows.push_back({std::to_string(s.status), s.meaning});
  PrintColumns(out, rows);
}

void PrintOverview(FILE* out) {
  std::fprintf(out, "usage: vzhost COMMAND [OPTIONS] [ARGUMENTS]\n"
                    "       vzhost help COMMAND | vzhost COMMAND --help | vzhost --version\n\n"
                    "commands:\n");
  // Sorting works on this function's own list. The names are C strings, so strcmp is needed to
  // compare their text and not their addresses.
  std::vector<Command> list = Commands();
  std::sort(list.begin(), list.end(),
            [](const Command& a, const Command& b) { return std::strcmp(a.name, b.name) < 0; });
  std::vector<std::pair<std::string, std::string>> rows;
  for (const Command& c : list) rows.push_back({c.name, c.summary});
  PrintColumns(out, rows);
  std::fprintf(out,
               "\nThe library is VZ_LIBRARY when set, else vorazaduz.so next to vzhost, in the build\n"
               "tree, or in the installed plug-in folder. Unless VZ_DATA_DIR and VZ_PLAYER_DATA_DIR\n"
               "are set, vzhost keeps the library's data under $XDG_DATA_HOME/vorazaduz\n"
               "(else ~/.local/share/vorazaduz). Results go to standard output; the library's\n"
               "own output, its log, progress and messages go to standard error.\n");
}

}  // namespace vzh
