// The engine's tables as the real library fills them, position by position.
#include <gtest/gtest.h>

#include "harness/TableLayout.h"

namespace {

// Every table is pre-filled with a sentinel: a "kept" position must still hold
// it, a "nulled" one must be null, and an entry must be the library's function
// or null while its subsystem is absent - never the sentinel.
void CheckTables(bool textFlag) {
  vzh::Harness h;
  ASSERT_TRUE(h.Start(textFlag)) << h.library.Error();
  for (const vzh::TableLayout& layout : vzh::AllTableLayouts()) {
    for (const vzh::Position& p : layout.positions) {
      void* word = vzh::WordAt(h.library.T(), layout, p.pos);
      SCOPED_TRACE(layout.record + " " + std::to_string(p.pos) + " " + p.entry);
      switch (p.kind) {
        case vzh::PositionKind::Kept:
          EXPECT_EQ(word, vzh::kUntouched);
          break;
        case vzh::PositionKind::Nulled:
          EXPECT_EQ(word, nullptr);
          break;
        case vzh::PositionKind::Entry:
          EXPECT_NE(word, vzh::kUntouched);
          break;
      }
    }
  }
}

TEST(Tables, EveryPositionWrittenOrLeftAlone) { CheckTables(false); }
TEST(Tables, TextFlagVariantKeepsPositionThree) { CheckTables(true); }

TEST(Tables, TextFlagNullsFontManagement) {
  vzh::Harness h;
  ASSERT_TRUE(h.Start(true)) << h.library.Error();
  SI_TextRenderingFncs& t = h.library.T().initTextRenderingFncsTable;
  EXPECT_EQ(t.SI_CreateFont, nullptr);
  EXPECT_EQ(t.SI_DestroyFont, nullptr);
  EXPECT_EQ(t.SI_SelectFont, nullptr);
  EXPECT_EQ(t.engine3, vzh::kUntouched);
}

TEST(Tables, NullTablePointersAreIgnoredAndEmptyTablesUntouched) {
  vzh::Harness h;
  ASSERT_TRUE(h.library.Load()) << h.library.Error();
  ISILibrary* lib = h.library.Object();
#define VZH_NULL_INIT(record, list, init) lib->init(nullptr);
#define initTextRenderingFncs(t) initTextRenderingFncs(t, false)
  VZ_ALL_TABLES(VZH_NULL_INIT)
#undef initTextRenderingFncs
#undef VZH_NULL_INIT
  // The engine's own values in tables the library never writes survive.
  struct {
    SI_SVGFncs table;
    unsigned char bytes[64];
  } svg;
  memset(&svg, 0xAB, sizeof svg);
  lib->initSVGFncs(&svg.table);
  lib->init2DHWBlitFncs(reinterpret_cast<SI_2DHWBlitFncs*>(&svg.table));
  for (unsigned char b : svg.bytes) EXPECT_EQ(b, 0xAB);
}

}  // namespace
