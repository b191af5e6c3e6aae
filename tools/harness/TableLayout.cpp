/*
 * Expands the project's table list into one layout per table, giving its offset inside Tables and
 * the kind of each position, so that WordAt can fetch any word by number.
 */
#include "harness/TableLayout.h"

#include <cstddef>

namespace vzh {

const std::vector<TableLayout>& AllTableLayouts() {
#define VZH_ENTRY(pos, result, name, params, file) {pos, PositionKind::Entry, #name, file},
#define VZH_NULLED(pos) {pos, PositionKind::Nulled, "", ""},
#define VZH_KEPT(pos) {pos, PositionKind::Kept, "", ""},
#define VZH_LAYOUT(record, list, init) \
  {#record, offsetof(Tables, init##Table), {list(VZH_ENTRY, VZH_NULLED, VZH_KEPT)}},
  // Built on the first call and kept, so the returned reference stays valid.
  static const std::vector<TableLayout> layouts = {VZ_ALL_TABLES(VZH_LAYOUT)};
#undef VZH_LAYOUT
#undef VZH_KEPT
#undef VZH_NULLED
#undef VZH_ENTRY
  return layouts;
}

void* WordAt(Tables& tables, const TableLayout& layout, int pos) {
  // Positions count pointer-sized words: with 8-byte pointers, position 3 lies 24 bytes past
  // layout.offset.
  return reinterpret_cast<void**>(reinterpret_cast<char*>(&tables) + layout.offset)[pos];
}

}  // namespace vzh
