// Demo scenario: the engine's start-up and shut-down sequence.
#include <cstdio>

#include "harness/TableLayout.h"
#include "vzhost/Command.h"
#include "vzhost/Console.h"

namespace {

// Walks every table position and counts the entry points that hold neither null nor the kUntouched
// mark. The counts are only printed; the result rests on the host's interface pointer alone.
bool DemoLibraryFrame() {
  vzh::Harness h;
  if (!vzh::StartForDemo(h)) return false;
  int entries = 0, filled = 0;
  for (const vzh::TableLayout& layout : vzh::AllTableLayouts()) {
    for (const vzh::Position& p : layout.positions) {
      if (p.kind != vzh::PositionKind::Entry) continue;
      ++entries;
      void* word = vzh::WordAt(h.library.T(), layout, p.pos);
      if (word != nullptr && word != vzh::kUntouched) ++filled;
    }
  }
  // The printed line below has its own 10, so change both together.
  h.Tick(10);
  vzh::Print("tables: %zu, entry points filled: %d of %d\n", vzh::AllTableLayouts().size(),
              filled, entries);
  vzh::Print("ticks: 10, interface registered with host: %s\n",
              h.host.getSIInterface() != nullptr ? "yes" : "no");
  h.library.Stop();
  // Read again after Stop, so the scenario passes only if the pointer is still set then.
  return h.host.getSIInterface() != nullptr;
}

}  // namespace

VZHOST_DEMO("library frame", 0, DemoLibraryFrame);
