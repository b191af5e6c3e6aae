#pragma once
// The position lists of every table, derived from SIEntries.h, so tests and
// vzhost can walk the filled tables position by position.
#include <string>
#include <vector>

#include "harness/Library.h"

namespace vzh {

enum class PositionKind { Entry, Nulled, Kept };

struct Position {
  int pos;
  PositionKind kind;
  std::string entry;  // the entry point's name for PositionKind::Entry
  std::string file;   // the source file defining it, from the project's top folder
};

struct TableLayout {
  std::string record;  // e.g. "SI_SoundControlFncs"
  size_t offset;       // of the table inside Tables
  std::vector<Position> positions;
};

const std::vector<TableLayout>& AllTableLayouts();

// The word at `pos` of the table `layout` inside `tables`.
void* WordAt(Tables& tables, const TableLayout& layout, int pos);

}  // namespace vzh
