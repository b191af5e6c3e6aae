// `vzhost tables` through the built library: one line "TABLE POS NAME" for
// every position of every table, nothing else on standard output.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "harness/ProcessRun.h"
#include "harness/TableLayout.h"

namespace vz {

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// What every position must show: its entry point's name, "null" or
// "untouched"; with the text flag the three font-management entries are null.
std::vector<std::string> ExpectedLines(bool textFlag) {
  const std::set<std::string> nulledByFlag = {"SI_CreateFont", "SI_DestroyFont", "SI_SelectFont"};
  std::vector<std::string> lines;
  for (const vzh::TableLayout& layout : vzh::AllTableLayouts()) {
    for (const vzh::Position& p : layout.positions) {
      std::string shown = p.kind == vzh::PositionKind::Kept     ? "untouched"
                          : p.kind == vzh::PositionKind::Nulled ? "null"
                          : textFlag && nulledByFlag.count(p.entry) != 0 ? "null"
                                                                          : p.entry;
      lines.push_back(layout.record + " " + std::to_string(p.pos) + " " + shown);
    }
  }
  return lines;
}

TEST(VzhostTables, PrintsEveryPositionAndNothingElse) {
  for (bool textFlag : {false, true}) {
    std::vector<std::string> args = {VZ_VZHOST, "tables"};
    if (textFlag) args.push_back("--text-flag");
    vzh::ProcessRun run = vzh::RunProgram(args, false);
    SCOPED_TRACE(textFlag ? "--text-flag" : "plain");
    EXPECT_EQ(run.status, 0);
    std::vector<std::string> expected = ExpectedLines(textFlag);
    EXPECT_EQ(expected.size(), 121u);  // the 20 tables that have positions
    EXPECT_EQ(Lines(run.output), expected);
  }
}

TEST(VzhostTables, RefusesArgumentsAndAMissingLibrary) {
  vzh::ProcessRun extra = vzh::RunProgram({VZ_VZHOST, "tables", "extra"});
  EXPECT_EQ(extra.status, 2);
  EXPECT_NE(extra.output.find("vzhost tables: unexpected argument 'extra'"), std::string::npos)
      << extra.output;

  setenv("VZ_LIBRARY", "/nonexistent-folder/vorazaduz.so", 1);
  vzh::ProcessRun missing = vzh::RunProgram({VZ_VZHOST, "tables"});
  vzh::ProcessRun demo = vzh::RunProgram({VZ_VZHOST, "demo"});
  unsetenv("VZ_LIBRARY");
  EXPECT_EQ(missing.status, 3);
  EXPECT_NE(missing.output.find("vzhost tables: cannot start the library: cannot load "
                                "/nonexistent-folder/vorazaduz.so"),
            std::string::npos)
      << missing.output;
  EXPECT_EQ(demo.status, 4);
}

}  // namespace

}  // namespace vz
