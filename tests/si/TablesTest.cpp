// The engine's tables as the real library fills them, position by position.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "harness/TableLayout.h"

namespace vz {

namespace {

// The file of the loaded object that holds `address`, or "" when none does.
std::string ObjectHolding(void* address) {
  Dl_info info;
  return dladdr(address, &info) != 0 && info.dli_fname != nullptr ? info.dli_fname : "";
}

// Every table is pre-filled with a sentinel: a "kept" position must still hold
// it, a "nulled" one must be null, and an entry must be a function of the
// loaded library, a different one at every entry position.
void CheckTables(bool textFlag) {
  vzh::Harness h;
  ASSERT_TRUE(h.Start(textFlag)) << h.library.Error();
  void* loaded = dlopen(vzh::DefaultLibraryPath().c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(loaded, nullptr) << dlerror();
  const std::string library = ObjectHolding(dlsym(loaded, "getSILibraryFactoryObject"));
  dlclose(loaded);
  ASSERT_NE(library.find("vorazaduz.so"), std::string::npos) << library;
  std::map<void*, std::string> entries;
  size_t entryPositions = 0;
  for (const vzh::TableLayout& layout : vzh::AllTableLayouts()) {
    for (const vzh::Position& p : layout.positions) {
      void* word = vzh::WordAt(h.library.T(), layout, p.pos);
      std::string where = layout.record + " " + std::to_string(p.pos) + " " + p.entry;
      SCOPED_TRACE(where);
      switch (p.kind) {
        case vzh::PositionKind::Kept:
          EXPECT_EQ(word, vzh::kUntouched);
          break;
        case vzh::PositionKind::Nulled:
          EXPECT_EQ(word, nullptr);
          break;
        case vzh::PositionKind::Entry:
          ++entryPositions;
          if (word == nullptr) break;  // nulled by the flag; checked below
          EXPECT_NE(word, vzh::kUntouched);
          EXPECT_EQ(ObjectHolding(word), library);
          EXPECT_TRUE(entries.emplace(word, where).second) << "same function as " << entries[word];
          break;
      }
    }
  }
  // Only the three font-management entries the flag removes may be null.
  EXPECT_EQ(entries.size(), entryPositions - (textFlag ? 3u : 0u));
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

// The table list names, for each entry point, the source file that defines
// it; a definition starts a line with its result type.
bool FileDefines(const std::string& path, const std::string& entry) {
  std::ifstream in(path);
  const std::string definition = "SIInterface::" + entry + "(";
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != ' ' && line.find(definition) != std::string::npos) return true;
  return false;
}

TEST(Tables, EachEntryIsDefinedInTheFileItNames) {
  const std::string top = std::string(VZ_TEST_SOURCE_DIR) + "/../";
  for (const vzh::TableLayout& layout : vzh::AllTableLayouts()) {
    for (const vzh::Position& p : layout.positions) {
      if (p.kind == vzh::PositionKind::Entry) {
        EXPECT_TRUE(FileDefines(top + p.file, p.entry)) << p.entry << " in " << p.file;
      }
    }
  }
}

}  // namespace

}  // namespace vz
