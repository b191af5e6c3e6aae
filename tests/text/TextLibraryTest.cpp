// Device text and the font source through the built library, as the engine
// reaches them: by the tables that the library fills.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include "harness/Library.h"
#include "tests/text/TextFixtures.h"

namespace vz {

namespace {

// Starts the built library in a harness and calls it through two of the function tables it fills,
// one for device text and one for font sources. Each test puts its fonts in place before the
// harness starts, passes the harness's handle to each call, and gives back what it created before
// stopping the library.
TEST(TextLibrary, DrawsAndMeasuresThroughTheTextTable) {
  vzt::SystemFonts fonts;
  if (!fonts.AddStandardSet()) GTEST_SKIP() << "Debian fonts missing";
  vzh::Harness h;
  ASSERT_TRUE(h.Start()) << h.library.Error();
  SI_TextRenderingFncs& t = h.library.T().initTextRenderingFncsTable;

  std::vector<unsigned short> name = vzt::U16("_serif");
  EI_Text nameText = vzt::Utf16Text(name);
  EI_FontInfo info{&nameText, 0, 0, 0};
  void* font = nullptr;
  ASSERT_EQ(t.SI_CreateFont(h.Handle(), &info, &font), 1);
  ASSERT_NE(font, nullptr);

  // The same units go to the library and to FreeType at size 18, so the width must equal
  // FreeType's sum of advances in whole pixels.
  std::vector<unsigned short> units = vzt::U16("Library");
  EI_Text text = vzt::Utf16Text(units);
  unsigned long width = 0;
  EXPECT_EQ(t.SI_GetTextWidth(h.Handle(), 18, &text, &width), 1);
  vzt::FreeTypeReference serif(vzt::DebianFont(vzt::kSerif));
  EXPECT_EQ(width, static_cast<unsigned long>(serif.Width(units, 18)));

  // An odd width makes the row padding matter: 101 pixels take 202 bytes, rounded up to 204, so a
  // row holds 102 units.
  vzt::Pixels px(101, 30);
  EI_TextInfo where = vzt::TextInfo(2, 22, 101, 30);
  where.red = 255;
  EXPECT_EQ(t.SI_DeviceTextOut(h.Handle(), 18, &text, &where, px.data.data(), 101, 30), 1);
  EXPECT_GT(px.Changed(), 50);
  EXPECT_EQ(t.SI_DestroyFont(h.Handle(), font), 1);
  h.library.Stop();
}

TEST(TextLibrary, ServesThePrivateFontThroughTheFontSourceTable) {
  std::string file = vzt::CorpusFont("lmroman10-regular.otf");
  if (file.empty()) GTEST_SKIP() << "no corpus font";
  vzt::TempDir data;
  ASSERT_EQ(symlink(file.c_str(), data.File("font.otf").c_str()), 0);
  // Set before Start, so the folder is in place whenever the library looks for it.
  setenv("VZ_PLAYER_DATA_DIR", data.Path().c_str(), 1);
  vzh::Harness h;
  ASSERT_TRUE(h.Start()) << h.library.Error();
  SI_FontSourceFncs& t = h.library.T().initFontSourceFunctionsTable;

  const unsigned short family[] = {'C', 'o', 'r', 'i', 'n', ' ', 'T', 'e', 'x', 't', 0};
  // The 10 counts the units of "Corin Text" without the closing zero.
  EI_Text name{family, 2, 0, 10};
  EI_FontInfo info{&name, 0, 0, 0};
  EI_FontSource* source = nullptr;
  ASSERT_EQ(t.SI_NewFontSource(h.Handle(), &info, &source), 1);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(t.SI_StartFontAccess(h.Handle(), source), 1);
  // Tag 0 at offset 0 reads from the start of the font, whose first four bytes are the OpenType
  // version. They have no terminator, hence the explicit length in the comparison.
  unsigned long length = 4;
  char version[4];
  ASSERT_EQ(t.SI_CopyOTFontData(h.Handle(), source, 0, 0, 0, &length, version), 1);
  EXPECT_EQ(std::string(version, 4), "OTTO");
  const unsigned long head = 0x68656164;
  // A null buffer with length 0 asks only for the table's size; OpenType fixes "head" at 54 bytes.
  length = 0;
  ASSERT_EQ(t.SI_CopyOTFontData(h.Handle(), source, 0, head, 0, &length, nullptr), 1);
  EXPECT_EQ(length, 54u);
  EXPECT_EQ(t.SI_EndFontAccess(h.Handle(), source), 1);
  EXPECT_EQ(t.SI_FreeFontSource(h.Handle(), source), 1);
  unsigned long count = 0;
  EXPECT_EQ(t.SI_FillFallbackFonts(h.Handle(), nullptr, &count), 1);
  EXPECT_EQ(count, 1u);
  h.library.Stop();
}

}  // namespace

}  // namespace vz
