// vzhost tables: every position of every table as the library fills it.
#include <unistd.h>

#include <cstdio>

#include "harness/TableLayout.h"
#include "vzhost/Command.h"

namespace {

// While it lives, what the library prints to standard output at start-up
// goes to standard error, so that standard output holds the table alone.
class StartupChatterToErrors {
 public:
  StartupChatterToErrors() {
    std::fflush(stdout);
    m_saved = dup(STDOUT_FILENO);
    if (m_saved >= 0) dup2(STDERR_FILENO, STDOUT_FILENO);
  }
  ~StartupChatterToErrors() {
    std::fflush(stdout);
    if (m_saved < 0) return;
    dup2(m_saved, STDOUT_FILENO);
    close(m_saved);
  }
  StartupChatterToErrors(const StartupChatterToErrors&) = delete;
  StartupChatterToErrors& operator=(const StartupChatterToErrors&) = delete;

 private:
  int m_saved = -1;
};

int RunTables(const vzhost::Args& args) {
  vzhost::Args rest = args;
  bool textFlag = vzhost::TakeFlag(rest, "--text-flag");
  if (!rest.empty()) return vzhost::UsageError("tables", "unexpected argument '" + rest[0] + "'");

  vzh::Harness h;
  bool started;
  {
    StartupChatterToErrors quiet;
    started = h.Start(textFlag);
  }
  if (!started) {
    std::fprintf(stderr, "vzhost tables: %s\n", h.library.Error().c_str());
    return 1;
  }
  for (const vzh::TableLayout& layout : vzh::AllTableLayouts()) {
    for (const vzh::Position& p : layout.positions) {
      void* word = vzh::WordAt(h.library.T(), layout, p.pos);
      const char* shown = word == vzh::kUntouched ? "untouched"
                          : word == nullptr       ? "null"
                                                  : p.entry.c_str();
      std::printf("%s %d %s\n", layout.record.c_str(), p.pos, shown);
    }
  }
  return 0;
}

}  // namespace

VZHOST_COMMAND("tables", "[--text-flag]  print every table position: TABLE POS NAME|null|untouched",
               RunTables);
