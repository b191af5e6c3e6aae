// Every device-service and video entry point reaches the engine's tables
// through the built library.
#include <gtest/gtest.h>

#include <set>

#include "harness/TableLayout.h"

namespace vz {

namespace {

TEST(DeviceTables, EveryEntryOfTheDeviceServiceTablesIsFilled) {
  const std::set<std::string> tables = {
      "SI_DeviceControlFncs", "SI_DebugFncs",          "SI_KeyInputFncs",
      "SI_InlineTextEntryFncs", "SI_ErrorNotifyFncs",  "SI_MorvaPlayerControlFncs",
      "SI_FLVFncs",           "SI_NativeVideoFncs",    "SI_ExternalAPIFncs"};
  vzh::Harness h;
  ASSERT_TRUE(h.Start()) << h.library.Error();
  int entries = 0;
  for (const vzh::TableLayout& layout : vzh::AllTableLayouts()) {
    if (tables.count(layout.record) == 0) continue;
    for (const vzh::Position& p : layout.positions) {
      if (p.kind != vzh::PositionKind::Entry) continue;
      ++entries;
      void* word = vzh::WordAt(h.library.T(), layout, p.pos);
      EXPECT_NE(word, nullptr) << layout.record << " " << p.entry;
      EXPECT_NE(word, vzh::kUntouched) << layout.record << " " << p.entry;
    }
  }
  // Device control 28 (two positions kept), debug 1, key input 2, inline text
  // entry 3, error 1, player control 6, FLV 1, video 2, external API 3.
  EXPECT_EQ(entries, 28 + 1 + 2 + 3 + 1 + 6 + 1 + 2 + 3);
  EXPECT_NE(h.library.T().initURLAccessFncsTable.SI_GetURL, nullptr);
}

}  // namespace

}  // namespace vz
