// vzhost tables: every position of every table as the library fills it.
#include "harness/TableLayout.h"
#include "vzhost/Command.h"
#include "vzhost/Console.h"
#include "vzhost/Invocation.h"

namespace {

int RunTables(const vzh::Invocation& call) {
  if (!call.Operands().empty()) return call.UsageError("unexpected argument '" + call.Operands()[0] + "'");
  vzh::Harness h;
  if (!vzh::StartForCommand(h, "tables", call.Has("text-flag"))) return vzh::kNoLibrary;
  for (const vzh::TableLayout& layout : vzh::AllTableLayouts()) {
    for (const vzh::Position& p : layout.positions) {
      // The library's own table is read here, and the word is compared with the untouched mark
      // before null, so a position the library never wrote is told apart from one it set to null.
      // For any other value the name printed is the one the layout expects there; it is not looked
      // up from the pointer.
      void* word = vzh::WordAt(h.library.T(), layout, p.pos);
      const char* shown = word == vzh::kUntouched ? "untouched"
                          : word == nullptr       ? "null"
                                                  : p.entry.c_str();
      vzh::Print("%s %d %s\n", layout.record.c_str(), p.pos, shown);
    }
  }
  return vzh::kSuccess;
}

}  // namespace

VZHOST_COMMAND("tables", "", "print every table position: TABLE POS NAME|null|untouched",
               {{"text-flag", 0, nullptr, "fill the text table with its flag set"}}, {}, RunTables);
