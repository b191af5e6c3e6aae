// The text rendering entry points with real fonts in a temporary system font
// folder: font choice, the shared fallback font, drawing and measuring.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "tests/text/TextFixtures.h"
#include "text/DeviceText.h"
#include "text/FontFreeType.h"
#include "text/TextBlit.h"

namespace vz {

namespace {

// Gives the part after the last slash. Without a slash rfind returns npos, and npos + 1 wraps to
// 0, so the whole string comes back; a null path gives an empty string.
std::string BaseName(const char* path) {
  std::string p = path != nullptr ? path : "";
  return p.substr(p.rfind('/') + 1);
}

// Each case puts just the listed files in the folder and names the one that must win. The family
// marker is "_serif" in either case, while "serif" without the underscore gets sans. A bold italic
// request does not settle for a bold file, and an italic serif request takes DroidSerif.ttf but
// not DroidSerif-Regular.ttf.
TEST(ChooseFontFile, TriesStyleThenFamilyThenPlainSans) {
  struct Case {
    std::vector<const char*> files;
    const char* name;
    bool bold, italic;
    const char* chosen;
  } cases[] = {
      {{"DroidSerif-Regular.ttf", "DroidSans.ttf"}, "_serif", false, false, "DroidSerif-Regular.ttf"},
      {{"DroidSerif-Regular.ttf", "DroidSans.ttf"}, "_SeRiF", false, false, "DroidSerif-Regular.ttf"},
      {{"DroidSerif-Regular.ttf", "DroidSans.ttf"}, "serif", false, false, "DroidSans.ttf"},
      {{"DroidSerif-Regular.ttf", "DroidSans.ttf"}, "Arial", false, false, "DroidSans.ttf"},
      {{"DroidSans-Bold.ttf", "DroidSans.ttf"}, "_sans", true, false, "DroidSans-Bold.ttf"},
      {{"DroidSans-BoldItalic.ttf", "DroidSans.ttf"}, "x", true, true, "DroidSans-BoldItalic.ttf"},
      {{"DroidSans-Bold.ttf", "DroidSans.ttf"}, "x", true, true, "DroidSans.ttf"},
      {{"DroidSans-Italic.ttf", "DroidSans.ttf"}, "", false, true, "DroidSans-Italic.ttf"},
      {{"DroidSerif.ttf", "DroidSans.ttf"}, "_serif", false, true, "DroidSerif.ttf"},
      {{"DroidSerif-Regular.ttf", "DroidSans.ttf"}, "_serif", false, true, "DroidSans.ttf"},
      {{"DroidSerif-BoldItalic.ttf"}, "_serif", true, true, "DroidSerif-BoldItalic.ttf"},
      {{}, "_serif", false, false, "DroidSans.ttf"},  // the last resort is not tested
  };
  // A new folder for each case keeps the files of one case from being found by the next.
  for (const Case& c : cases) {
    vzt::SystemFonts fonts;
    for (const char* f : c.files) fonts.Dir().Write(f, {});  // only existence is checked
    char* path = ChooseFontFile(c.name, c.bold, c.italic);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(std::string(path), fonts.Dir().File(c.chosen))
        << "'" << c.name << "' bold " << c.bold << " italic " << c.italic;
    // The path comes from an array allocation that the caller owns, so it is released with
    // delete[] and not free.
    delete[] path;
  }
  // The link itself is what is looked at: a link to a missing file is chosen.
  vzt::SystemFonts fonts;
  // Nothing is ever written at gone.ttf, so a check that followed the link would fail and the
  // choice would fall elsewhere.
  ASSERT_EQ(symlink(fonts.Dir().File("gone.ttf").c_str(),
                    fonts.Dir().File("DroidSans-Bold.ttf").c_str()),
            0);
  char* path = ChooseFontFile("x", true, false);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(std::string(path), fonts.Dir().File("DroidSans-Bold.ttf"));
  delete[] path;
}

// The high byte is dropped without any conversion: 0x0165 becomes 0x65 and 0x4E2D becomes 0x2D.
// Comparing five bytes for four units also checks the terminator.
TEST(UTF16ToChar, KeepsTheLowByteOfEachUnit) {
  const unsigned short units[] = {'_', 's', 0x0165, 0x4E2D, 0};
  char* text = UTF16ToChar(reinterpret_cast<const char*>(units), 4);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::memcmp(text, "_s\x65\x2D", 5), 0);
  delete[] text;
  // A zero or negative length still returns an allocated empty string, which the caller must free
  // like any other.
  for (int length : {0, -3}) {
    char* empty = UTF16ToChar(reinterpret_cast<const char*>(units), length);
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty, "");
    delete[] empty;
  }
}

// The values follow from at most one step of 360 towards the range, then 360 minus the result. 630
// becomes 270 and gives 90; -400 becomes just -40 and gives 400, so results can lie above 360. An
// angle of 0 gives 360, not 0.
TEST(LayoutAngle, NormalisesOnceAndTurnsTheOtherWay) {
  struct Case {
    int angle, layout;
  } cases[] = {{-90, 90}, {270, 90}, {630, 90}, {0, 360}, {360, 0}, {-400, 400}, {45, 315}};
  for (const Case& c : cases) EXPECT_EQ(LayoutAngle(c.angle), c.layout) << c.angle;
}

// Runs each test against a folder holding the four standard fonts and one text instance of its
// own. Tests that need a damaged, generated or missing font file build their folder themselves
// instead of using this fixture.
class TextEntriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!m_fonts.AddStandardSet()) GTEST_SKIP() << "Debian fonts missing";
  }
  UnixFont* Selected() { return m_text.si.m_selectedFont; }
  // The info is taken by value, so a test can alter its own copy between draws. The size is
  // narrowed to 16 bits, which makes 65535 the largest that can be asked for.
  int Draw(const EI_Text& text, vzt::Pixels& px, EI_TextInfo info, int size = 16) {
    return SIInterface::SI_DeviceTextOut(&m_text.handle, static_cast<unsigned short>(size), &text,
                                         &info, px.data.data(), px.width, px.height);
  }
  // The starting value 12345 shows that the entry point really writes its result: a test that
  // expects 0 would fail if the width were left untouched.
  unsigned long Width(const EI_Text& text, int size = 16) {
    unsigned long width = 12345;
    EXPECT_EQ(SIInterface::SI_GetTextWidth(&m_text.handle, static_cast<unsigned short>(size), &text,
                                           &width),
              1);
    return width;
  }

  // Declared before the text instance and so destroyed after it: the fonts are released while
  // their folder still exists.
  vzt::SystemFonts m_fonts;
  vzt::TextInstance m_text;
};

// Creating a font also selects it, so the second creation moves the selection without a call to
// SI_SelectFont. Selecting null is refused with 0 and leaves the earlier selection in place.
TEST_F(TextEntriesTest, CreateFontLoadsTheChosenFileAndSelectsIt) {
  void* font = m_text.CreateFont("_Serif");
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(Selected(), font);
  EXPECT_EQ(BaseName(Selected()->m_name.Text()), "DroidSerif-Regular.ttf");
  void* bold = m_text.CreateFont("Helvetica", true);
  ASSERT_NE(bold, nullptr);
  EXPECT_EQ(Selected(), bold);
  EXPECT_EQ(BaseName(Selected()->m_name.Text()), "DroidSans-Bold.ttf");
  EXPECT_EQ(SIInterface::SI_SelectFont(&m_text.handle, font), 1);
  EXPECT_EQ(Selected(), font);
  EXPECT_EQ(SIInterface::SI_SelectFont(&m_text.handle, nullptr), 0);
  EXPECT_EQ(Selected(), font);
}

// The fallback is one static object shared by the created fonts and governed by m_fontCount: it
// appears with the first font, is kept while the count is above zero, and is gone when the count
// returns to zero.
TEST_F(TextEntriesTest, FallbackLivesWhileAnyCreatedFontDoes) {
  ASSERT_EQ(SIInterface::m_fontFallback, nullptr);
  void* a = m_text.CreateFont("a");
  ASSERT_NE(a, nullptr);
  UnixFont* fallback = SIInterface::m_fontFallback;
  ASSERT_NE(fallback, nullptr);
  EXPECT_EQ(BaseName(fallback->m_name.Text()), "DroidSansFallback.ttf");
  // A run laid out with it marks this very object: a reload, even at the same
  // address, would come without it.
  std::vector<unsigned short> mark = vzt::U16("mark");
  fallback->Layout(mark.data(), 4, 12, 0);
  void* b = m_text.CreateFont("b");
  EXPECT_EQ(SIInterface::m_fontFallback, fallback);  // loaded once
  EXPECT_EQ(static_cast<FontFreeType*>(SIInterface::m_fontFallback)->GlyphCount(), 4);
  EXPECT_EQ(SIInterface::m_fontCount, 2);
  // The test destroys both fonts by hand, so they are taken off the list that the TextInstance
  // destructor would otherwise destroy a second time.
  m_text.fonts.clear();
  EXPECT_EQ(SIInterface::SI_DestroyFont(&m_text.handle, a), 1);
  EXPECT_EQ(SIInterface::m_fontFallback, fallback);
  EXPECT_EQ(SIInterface::SI_DestroyFont(&m_text.handle, b), 1);
  EXPECT_EQ(SIInterface::m_fontCount, 0);
  EXPECT_EQ(SIInterface::m_fontFallback, nullptr);
  // Destroying null reports success but must not lower the count, which is already 0 here.
  EXPECT_EQ(SIInterface::SI_DestroyFont(&m_text.handle, nullptr), 1);
  EXPECT_EQ(SIInterface::m_fontCount, 0);
  ASSERT_NE(m_text.CreateFont("c"), nullptr);
  EXPECT_NE(SIInterface::m_fontFallback, nullptr);  // reloaded
}

// The count is static and covers both instances, while the selected font belongs to each
// instance's own interface object.
TEST_F(TextEntriesTest, FontsAreCountedAcrossInstances) {
  vzt::TextInstance other;
  ASSERT_NE(m_text.CreateFont("a"), nullptr);
  ASSERT_NE(other.CreateFont("b"), nullptr);
  EXPECT_EQ(SIInterface::m_fontCount, 2);
  EXPECT_NE(other.si.m_selectedFont, m_text.si.m_selectedFont);  // one selection each
}

// A file that exists but is not a font passes the file choice and fails at loading. The failed
// creation returns 0, leaves the output pointer and the count alone, and still clears the earlier
// selection.
TEST(TextEntriesFailure, FontThatCannotLoadLeavesNothingSelected) {
  vzt::SystemFonts fonts;
  fonts.Dir().Write("DroidSans.ttf", std::vector<unsigned char>(2048, 0x42));  // not a font
  vzt::TextInstance text;
  vzt::FontLog log;
  // This object lives on the stack and serves as a selection that can be seen to vanish. It must
  // not be passed to SI_DestroyFont.
  FontFreeType earlier("earlier", nullptr);
  ASSERT_EQ(SIInterface::SI_SelectFont(&text.handle, &earlier), 1);
  std::vector<unsigned short> name = vzt::U16("x");
  EI_Text nameText = vzt::Utf16Text(name);
  EI_FontInfo info{&nameText, 0, 0, 0};
  void* font = &earlier;
  EXPECT_EQ(SIInterface::SI_CreateFont(&text.handle, &info, &font), 0);
  EXPECT_EQ(font, static_cast<void*>(&earlier));  // not written
  EXPECT_EQ(text.si.m_selectedFont, nullptr);
  EXPECT_EQ(SIInterface::m_fontCount, 0);
  EXPECT_EQ(SIInterface::m_fontFallback, nullptr);
  EI_FontInfo unnamed{nullptr, 0, 0, 0};
  EXPECT_EQ(SIInterface::SI_CreateFont(&text.handle, &unnamed, &font), 0);
  VZ_Object noHost{nullptr, nullptr};
  EXPECT_EQ(SIInterface::SI_CreateFont(&noHost, &info, &font), 0);
  EXPECT_EQ(SIInterface::SI_SelectFont(&noHost, &earlier), 0);
  // Each load that FreeType refused, with the file tried.
  const std::string line =
      "E/FONT: font " + fonts.Dir().File("DroidSans.ttf") + ": unknown file format";
  // Three creations fail but two lines are expected, so one of them fails without reaching a load.
  // No line names DroidSansFallback.ttf, which is absent from this folder as well: the fallback is
  // not tried once the main font has failed.
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{line, line}));
}

TEST_F(TextEntriesTest, DestroyingTheSelectedFontClearsTheSelection) {
  void* kept = m_text.CreateFont("a");
  void* selected = m_text.CreateFont("b");
  // Leaves the other font to the test, which destroys it on the next line; the destructor then
  // releases just this one.
  m_text.fonts = {kept};
  ASSERT_EQ(SIInterface::SI_DestroyFont(&m_text.handle, selected), 1);
  EXPECT_EQ(Selected(), nullptr);
  // Without a selected font nothing is drawn or measured, and nothing crashes.
  vzt::Pixels px(64, 32);
  std::vector<unsigned short> units = vzt::U16("Hello");
  EI_Text text = vzt::Utf16Text(units);
  EXPECT_EQ(Draw(text, px, vzt::TextInfo(2, 20, 64, 32)), 1);
  EXPECT_EQ(px.Changed(), 0);
  EXPECT_EQ(Width(text), 0u);
  // Nonzero starting values prove that the metrics are set to 0 when no font is selected, not
  // merely left as they were.
  short ascent = 9, descent = 9;
  unsigned short half = 9;
  SIInterface::SI_GetFontMetrics(&m_text.handle, 16, &ascent, &descent, &half);
  EXPECT_EQ(ascent, 0);
  EXPECT_EQ(descent, 0);
  EXPECT_EQ(half, 0);
  // Destroying another font leaves a selection alone.
  ASSERT_EQ(SIInterface::SI_SelectFont(&m_text.handle, kept), 1);
  // Creation selects the new font, so the kept one has to be selected again before the third can
  // be destroyed as an unselected font.
  void* third = m_text.CreateFont("c");
  ASSERT_EQ(SIInterface::SI_SelectFont(&m_text.handle, kept), 1);
  m_text.fonts = {kept};
  SIInterface::SI_DestroyFont(&m_text.handle, third);
  EXPECT_EQ(Selected(), kept);
}

// Compares against a separate FreeType face opened on the same file, so the expected numbers do
// not pass through the font class under test.
TEST_F(TextEntriesTest, WidthAndMetricsMatchFreeType) {
  ASSERT_NE(m_text.CreateFont("x"), nullptr);
  vzt::FreeTypeReference sans(vzt::DebianFont(vzt::kSans));
  std::vector<unsigned short> units = vzt::U16("The quick brown fox");
  for (int size : {8, 16, 31}) {
    EXPECT_EQ(Width(vzt::Utf16Text(units), size), static_cast<unsigned long>(sans.Width(units, size)));
    // Measured at angle 0 (the identity), not at the drawing angle 360.
    EXPECT_EQ(static_cast<FontFreeType*>(Selected())->Transform().xx, 65536);
    const std::string latin = "The quick brown fox";
    EXPECT_EQ(Width(vzt::Latin1Text(latin), size), static_cast<unsigned long>(sans.Width(latin, size)));
    short ascent = 0, descent = 0;
    unsigned short half = 0;
    SIInterface::SI_GetFontMetrics(&m_text.handle, static_cast<unsigned short>(size), &ascent,
                                   &descent, &half);
    sans.Size(size);
    const FT_Size_Metrics& m = sans.Face()->size->metrics;
    EXPECT_EQ(ascent, m.ascender >> 6);
    // Metrics are in 1/64 pixel. The fraction cut from the ascent is carried into the descent
    // before rounding: with an ascender of 950 and a descender of -242 the ascent is 14, the
    // remainder 54, and the descent (54 + 242 + 31) >> 6 = 5.
    EXPECT_EQ(descent, ((m.ascender & 63) - m.descender + 31) >> 6);
    EXPECT_EQ(half, (m.max_advance / 2) >> 6);
  }
}

// One character missing from the selected font sends the whole UTF-16 run to the fallback, Latin
// letters included, so glyphs of the two faces are not mixed within a run.
TEST_F(TextEntriesTest, Utf16RunWithAMissingCharacterUsesTheFallbackWhole) {
  ASSERT_NE(m_text.CreateFont("x"), nullptr);
  vzt::FreeTypeReference sans(vzt::DebianFont(vzt::kSans));
  vzt::FreeTypeReference fallback(vzt::DebianFont(vzt::kFallback));
  std::vector<unsigned short> mixed = {'W', 'i', 'd', 'e', 0x4E2D, 0x6587};
  int fallbackWidth = fallback.Width(mixed, 20);
  // If both faces gave the same width, the next check could not tell which of them had measured
  // the run.
  ASSERT_NE(fallbackWidth, sans.Width(mixed, 20));
  EXPECT_EQ(Width(vzt::Utf16Text(mixed), 20), static_cast<unsigned long>(fallbackWidth));

  // Drawn entirely with the fallback face: the same pixels as that face alone.
  vzt::Pixels drawn(160, 40), expected(160, 40);
  EI_TextInfo info = vzt::TextInfo(4, 30, 160, 40);
  ASSERT_EQ(Draw(vzt::Utf16Text(mixed), drawn, info, 20), 1);
  std::unique_ptr<UnixFont> direct(
      FontFreeType::FindFont(SI_MorvaString(vzt::DebianFont(vzt::kFallback).c_str())));
  ASSERT_NE(direct, nullptr);
  // 360 is what LayoutAngle gives for a drawing angle of 0. Laying out at 0 would use a slightly
  // different matrix and could change the pixels.
  direct->Layout(mixed.data(), static_cast<int>(mixed.size()), 20, 360);
  direct->Draw(BlitToFrameBuf, &m_text.host, &info, expected.data.data(), 160, 40);
  // Rules out the case where the two buffers match because both stayed blank.
  EXPECT_GT(drawn.Changed(), 100);
  EXPECT_EQ(drawn.data, expected.data);

  // An 8-bit run stays with the selected font, even right after a UTF-16 run
  // of the same font went to the fallback.
  std::vector<unsigned short> latin8 = {'W', 'i', 'd', 'e', 0x80};
  ASSERT_NE(fallback.Width(latin8, 20), sans.Width(latin8, 20));
  // Measures the mixed run again so that the fallback is the last face used just before the 8-bit
  // run.
  ASSERT_EQ(Width(vzt::Utf16Text(mixed), 20), static_cast<unsigned long>(fallbackWidth));
  EXPECT_EQ(Width(vzt::Latin1Text("Wide\x80"), 20), static_cast<unsigned long>(sans.Width(latin8, 20)));
  // So does a UTF-16 run the selected font covers.
  std::vector<unsigned short> latin = vzt::U16("Wide");
  EXPECT_EQ(Width(vzt::Utf16Text(latin), 20), static_cast<unsigned long>(sans.Width(latin, 20)));
}

// Characters beyond U+FFFF, as UTF-16 surrogate pairs: the selected face
// has U+1F600; a generated fallback face has U+20B9F, which it lacks.
TEST(TextEntriesBeyond16Bits, PairsAreLookedUpMeasuredAndDrawnAsOneCharacter) {
  vzt::SystemFonts fonts;
  if (!fonts.Add("DroidSans.ttf", vzt::kSans)) GTEST_SKIP() << "Debian fonts missing";
  const std::string boxes = fonts.Dir().File("DroidSansFallback.ttf");
  // The generated face has just these three characters, so any other character of a run sent to it
  // is measured and drawn as its placeholder glyph.
  ASSERT_TRUE(vzt::WriteBoxFont(boxes, {'a', 'b', 0x20B9F}));
  vzt::TextInstance text;
  ASSERT_NE(text.CreateFont("x"), nullptr);
  ASSERT_NE(SIInterface::m_fontFallback, nullptr);
  vzt::FreeTypeReference sans(vzt::DebianFont(vzt::kSans));
  vzt::FreeTypeReference fallback(boxes);
  // The units are what the entry points receive; the characters are what FreeType is asked for
  // directly. They differ in length where a pair is present: 'a', U+20B9F, 'b' is four units but
  // three characters.
  struct Case {
    const char* what;
    std::vector<unsigned short> units;
    std::vector<unsigned> characters;
    vzt::FreeTypeReference* face;  // the face expected to measure and draw the run
  } cases[] = {
      {"selected face has the pair",
       vzt::EncodeUtf16({'H', 'i', ' ', 0x1F600, ' ', 't', 'h', 'e', 'r', 'e'}),
       {'H', 'i', ' ', 0x1F600, ' ', 't', 'h', 'e', 'r', 'e'}, &sans},
      {"fallback face has the pair", vzt::EncodeUtf16({'a', 0x20B9F, 'b'}), {'a', 0x20B9F, 'b'},
       &fallback},
      {"pair alone", vzt::EncodeUtf16({0x20B9F}), {0x20B9F}, &fallback},
      // An unpaired half is one missing character: the fallback's placeholder.
      {"high half alone", {'a', 0xD842, 'b'}, {'a', 0xD842, 'b'}, &fallback},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The run points into the units of the case and does not own them, which is fine as the cases
    // outlive the loop.
    EI_Text run = vzt::Utf16Text(c.units);
    unsigned long width = 0;
    SIInterface::SI_GetTextWidth(&text.handle, 32, &run, &width);
    EXPECT_EQ(width, static_cast<unsigned long>(c.face->WidthOfCodes(c.characters, 32)));
    // Drawn at 360 degrees, which lays out unturned: FreeType's own glyphs.
    vzt::Pixels drawn(240, 48), expected(240, 48);
    EI_TextInfo info = vzt::TextInfo(4, 36, 240, 48, 360);
    ASSERT_EQ(SIInterface::SI_DeviceTextOut(&text.handle, 32, &run, &info, drawn.data.data(), 240, 48),
              1);
    // The reference draws glyph by glyph with the same origin and clip, so an exact match covers
    // the position of each glyph as well as its shape.
    c.face->Draw(c.characters, 32, &info, &expected);
    EXPECT_GT(drawn.Changed(), 100);
    EXPECT_EQ(drawn.data, expected.data);
  }
}

// A missing fallback file does not make font creation fail. It leaves one log line and a null
// fallback, and the selected font then handles the whole run, showing glyph 0 for what it lacks.
TEST(TextEntriesNoFallback, MissingCharactersUseThePlaceholderGlyph) {
  vzt::SystemFonts fonts;
  if (!fonts.Add("DroidSans.ttf", vzt::kSans)) GTEST_SKIP() << "Debian fonts missing";
  vzt::TextInstance text;
  vzt::FontLog log;
  ASSERT_NE(text.CreateFont("x"), nullptr);
  EXPECT_EQ(SIInterface::m_fontFallback, nullptr);
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"E/FONT: font " +
                                                  fonts.Dir().File("DroidSansFallback.ttf") +
                                                  ": cannot open resource"});
  vzt::FreeTypeReference sans(vzt::DebianFont(vzt::kSans));
  std::vector<unsigned short> mixed = {'a', 0x4E2D};
  unsigned long width = 0;
  EI_Text run = vzt::Utf16Text(mixed);
  SIInterface::SI_GetTextWidth(&text.handle, 20, &run, &width);
  EXPECT_EQ(width, static_cast<unsigned long>(sans.Width(mixed, 20)));
  EXPECT_GT(width, static_cast<unsigned long>(sans.Width("a", 20)));  // glyph 0 advances too
}

TEST_F(TextEntriesTest, DrawsBlackTextInsideTheClipOnly) {
  ASSERT_NE(m_text.CreateFont("x"), nullptr);
  std::vector<unsigned short> units = vzt::U16("Hamburgefonts");
  vzt::Pixels px(200, 40);
  EI_TextInfo info = vzt::TextInfo(3, 28, 200, 40);
  // The run starts at x 3, left of the clip, so it is cut on that side. The maximum is exclusive:
  // with 90 the last column that may change is 89.
  info.clipXMin = 20;
  info.clipXMax = 90;
  info.clipYMin = 12;
  info.clipYMax = 40;
  ASSERT_EQ(Draw(vzt::Utf16Text(units), px, info, 24), 1);
  int inside = 0, black = 0;
  for (int y = 0; y < px.height; ++y)
    for (int x = 0; x < px.width; ++x) {
      // 0xFFFF is the background, so any other value was drawn, including the grey edges of the
      // glyphs.
      if (px.At(x, y) == 0xFFFF) continue;
      EXPECT_TRUE(x >= 20 && x < 90 && y >= 12) << x << "," << y;
      ++inside;
      if (px.At(x, y) == 0x0000) ++black;
    }
  EXPECT_GT(inside, 100);
  EXPECT_GT(black, 20);  // fully covered pixels take the text colour
  // Angle 0 lays out at 360: the matrix diagonal one below 1.0.
  EXPECT_EQ(static_cast<FontFreeType*>(Selected())->Transform().xx, 65535);
}

// Drawing stops at the first glyph that starts past clipXMax, on the view that later ones lie
// further right. In a run that goes left the later glyphs would come back inside the clip, yet
// they are not drawn either.
TEST_F(TextEntriesTest, GlyphBeyondClipMaxEndsARunThatRunsBackwards) {
  ASSERT_NE(m_text.CreateFont("x"), nullptr);
  std::vector<unsigned short> units = vzt::U16("MMMMMM");
  // Upside down (180 degrees) the run goes leftwards from its origin.
  vzt::Pixels whole(200, 60), clipped(200, 60);
  EI_TextInfo info = vzt::TextInfo(190, 20, 200, 60, 180);
  // The unclipped draw comes first to show that this run does leave pixels, so the empty result
  // below is due to the clip.
  ASSERT_EQ(Draw(vzt::Utf16Text(units), whole, info), 1);
  EXPECT_GT(whole.Changed(), 50);
  info.clipXMax = 150;  // the first glyph starts beyond it: nothing at all is drawn
  ASSERT_EQ(Draw(vzt::Utf16Text(units), clipped, info), 1);
  EXPECT_EQ(clipped.Changed(), 0);
}

TEST_F(TextEntriesTest, WithoutABufferDrawsIntoTheHostsFrameBuffer) {
  ASSERT_NE(m_text.CreateFont("x"), nullptr);
  vzt::Pixels frame(120, 30);
  m_text.host.frameBuffer = frame.data.data();
  m_text.host.frameBufferWidth = 120;
  m_text.host.frameBufferHeight = 30;
  // The host's stride is in bytes while rowUnits counts 16-bit units, hence the doubling: 120
  // units make 240 bytes.
  m_text.host.frameBufferStride = frame.rowUnits * 2;
  std::vector<unsigned short> units = vzt::U16("abc");
  EI_Text text = vzt::Utf16Text(units);
  EI_TextInfo info = vzt::TextInfo(2, 20, 120, 30);
  // Drops calls recorded earlier, so the count below belongs to this one draw.
  m_text.host.ClearRecords();
  ASSERT_EQ(SIInterface::SI_DeviceTextOut(&m_text.handle, 16, &text, &info, nullptr, 0, 0), 1);
  EXPECT_GT(frame.Changed(), 20);
  EXPECT_EQ(m_text.host.CountCalls("getFrameBuffer"), 3);  // asked for every glyph
}

// Odd sizes, origins, angles and clips must still return 1 and stay within the buffer. The cases
// include a clip larger than the buffer, one whose minimum lies above its maximum, and origins at
// the 16-bit limits.
TEST_F(TextEntriesTest, BadRunsAndPlacementsNeverWriteOutsideTheBuffer) {
  ASSERT_NE(m_text.CreateFont("x"), nullptr);
  std::vector<unsigned short> units = vzt::U16("Wg|Wg|Wg");
  struct Case {
    int size, x, y, angle;
    // In the order x minimum, x maximum, y minimum, y maximum.
    int clip[4];
  } cases[] = {
      {65535, 10, 10, 0, {0, 31, 0, 17}},
      {0, -5, -5, 0, {0, 31, 0, 17}},
      {20, -40, 30, 0, {-100, 500, -100, 500}},
      {20, 10, 10, 32767, {0, 31, 0, 17}},
      {20, 10, 10, -32768, {0, 31, 0, 17}},
      {30, 15, 8, 45, {-32768, 32767, -32768, 32767}},
      {20, 10, 10, 0, {40, 20, 30, 10}},
      {20, 32767, -32768, 0, {0, 31, 0, 17}},
  };
  for (const Case& c : cases) {
    vzt::Pixels px(31, 17);  // exactly sized: a stray write is caught
    EI_TextInfo info = vzt::TextInfo(c.x, c.y, 0, 0, c.angle);
    info.clipXMin = static_cast<int16_t>(c.clip[0]);
    info.clipXMax = static_cast<int16_t>(c.clip[1]);
    info.clipYMin = static_cast<int16_t>(c.clip[2]);
    info.clipYMax = static_cast<int16_t>(c.clip[3]);
    EXPECT_EQ(Draw(vzt::Utf16Text(units), px, info, c.size), 1);
  }
  vzt::Pixels px(31, 17);
  EI_TextInfo info = vzt::TextInfo(5, 12, 31, 17);
  // Zero length, negative length and a null pointer with a positive length are all treated as an
  // empty run: success, no pixels, width 0.
  EI_Text empty{units.data(), 2, 0, 0};
  EI_Text negative{units.data(), 2, 0, -4};
  EI_Text missing{nullptr, 2, 0, 5};
  for (const EI_Text* text : {&empty, &negative, &missing}) {
    EXPECT_EQ(Draw(*text, px, info), 1);
    EXPECT_EQ(Width(*text), 0u);
  }
  EXPECT_EQ(SIInterface::SI_DeviceTextOut(&m_text.handle, 16, nullptr, &info, px.data.data(), 31, 17), 1);
  EXPECT_EQ(SIInterface::SI_DeviceTextOut(&m_text.handle, 16, &empty, nullptr, px.data.data(), 31, 17), 1);
  EXPECT_EQ(px.Changed(), 0);
}

}  // namespace

}  // namespace vz
