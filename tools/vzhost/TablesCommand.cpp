// vzhost tables: every position of every table as the library fills it.
#include <cstdio>

#include "harness/TableLayout.h"
#include "vzhost/Command.h"

namespace {

int RunTables(const vzhost::Args& args) {
  vzhost::Args rest = args;
  bool textFlag = vzhost::TakeFlag(rest, "--text-flag");
  if (!rest.empty()) return vzhost::UsageError("tables", "unexpected argument '" + rest[0] + "'");

  vzh::Harness h;
  if (!h.Start(textFlag)) {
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
