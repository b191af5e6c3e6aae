// FreeType faces: layout widths, the rotation matrix, the glyph cache and the
// glyph-by-glyph drawing, checked against FreeType used directly.
#include <gtest/gtest.h>

#include <memory>

#include <freetype/ftoutln.h>

#include "tests/text/TextFixtures.h"
#include "text/FontFreeType.h"
#include "text/FreeTypeErrors.h"
#include "text/TextBlit.h"

namespace vz {

namespace {

// The DebianFont copy is preferred and the CorpusFont copy is the second choice. The result can
// still be empty, which SetUp turns into a skip.
std::string SansPath() {
  std::string path = vzt::DebianFont(vzt::kSans);
  return path.empty() ? vzt::CorpusFont("DejaVuSans.ttf") : path;
}

// Opens the same font file twice: m_font is the class under test and m_ref answers the same
// questions through FreeType itself. A skip or a failed ASSERT in SetUp keeps the test body from
// running, so the tests use both pointers without checking them.
class FontFreeTypeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_path = SansPath();
    if (m_path.empty()) GTEST_SKIP() << "no DejaVuSans.ttf";
    m_font = vzt::LoadFont(m_path);
    ASSERT_NE(m_font, nullptr);
    m_ref = std::make_unique<vzt::FreeTypeReference>(m_path);
    ASSERT_NE(m_ref->Face(), nullptr);
  }
  // The length handed to Layout counts UTF-16 units, not characters, and the angle is in degrees.
  int Layout16(const std::string& text, int px, int angle = 0) {
    std::vector<unsigned short> units = vzt::U16(text);
    return m_font->Layout(units.data(), static_cast<int>(units.size()), px, angle);
  }
  // The bytes go in unconverted and Layout takes each one as a character code of its own, so this
  // agrees with Layout16 only for ASCII text.
  int Layout8(const std::string& text, int px, int angle = 0) {
    return m_font->Layout(reinterpret_cast<const unsigned char*>(text.data()),
                          static_cast<int>(text.size()), px, angle);
  }

  std::string m_path;
  std::unique_ptr<FontFreeType> m_font;
  std::unique_ptr<vzt::FreeTypeReference> m_ref;
};

// Every blit the font makes, with a chosen answer.
struct BlitRecord {
  // `top` grows downwards, so a bitmap that rises above the baseline has a negative top. The
  // coverage is copied during the callback, so a record does not depend on how long the font keeps
  // its buffer.
  int left, top, width, rows;
  std::vector<unsigned char> coverage;
};
// Shared by all the drawing tests and only ever appended to, so a test has to clear it before the
// Draw it wants to look at.
std::vector<BlitRecord> g_blits;
// What RecordBlit returns to Draw. It outlives a single test, so a test that sets it to false has
// to set it back.
bool g_blitAnswer = true;

bool RecordBlit(WMClientInterface*, EI_TextInfo*, unsigned char* coverage, int left, int top,
                int width, int rows, void*, int, int) {
  // Takes the coverage as width * rows bytes with no padding between the rows.
  g_blits.push_back({left, top, width, rows, std::vector<unsigned char>(coverage, coverage + width * rows)});
  return g_blitAnswer;
}

TEST(FontFreeTypeStatic, RotationMatrixTruncatesTowardZero) {
  FontFreeType font("none", nullptr);
  struct Case {
    int degrees;
    Matrix m;
  } cases[] = {
      {0, {65536, 0, 0, 65536}},
      {360, {65535, 0, 0, 65535}},
      {90, {0, -65535, 65535, 0}},
      {180, {-65535, 0, 0, -65535}},
      {30, {56755, -32767, 32767, 56755}},
  };
  for (const Case& c : cases) {
    Matrix m = font.GetTxMatrix(c.degrees);
    EXPECT_EQ(m.xx, c.m.xx) << c.degrees;
    EXPECT_EQ(m.xy, c.m.xy) << c.degrees;
    EXPECT_EQ(m.yx, c.m.yx) << c.degrees;
    EXPECT_EQ(m.yy, c.m.yy) << c.degrees;
    // The stored angle is in radians and uses the same short value of pi, so a more exact constant
    // would break this comparison as well as the matrix entries.
    EXPECT_DOUBLE_EQ(font.Angle(), 2.0 * c.degrees * 3.14159 / 360.0);
  }
}

// Five lookups fail but only four log lines are expected: an empty name is turned down without a
// message. The folder-and-name form reports the joined path, so its line equals that of the full
// path before it.
TEST(FontFreeTypeStatic, FilesThatAreNotFontsGiveNoFontAndALogLineSayingWhy) {
  vzt::TempDir dir;
  dir.Write("text.ttf", std::vector<unsigned char>(4000, 'x'));
  // A valid TrueType version and a count of nine tables, with nothing after them.
  dir.Write("cut.ttf", {0, 1, 0, 0, 0, 9});
  vzt::FontLog log;
  EXPECT_EQ(FontFreeType::FindFont(SI_MorvaString(dir.File("text.ttf").c_str())), nullptr);
  EXPECT_EQ(FontFreeType::FindFont(SI_MorvaString(dir.File("cut.ttf").c_str())), nullptr);
  EXPECT_EQ(FontFreeType::FindFont(SI_MorvaString(dir.File("missing.ttf").c_str())), nullptr);
  EXPECT_EQ(FontFreeType::FindFont(dir.Path().c_str(), SI_MorvaString("missing.ttf")), nullptr);
  EXPECT_EQ(FontFreeType::FindFont(SI_MorvaString()), nullptr);
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                             "E/FONT: font " + dir.File("text.ttf") + ": unknown file format",
                             "E/FONT: font " + dir.File("cut.ttf") + ": unknown file format",
                             "E/FONT: font " + dir.File("missing.ttf") + ": cannot open resource",
                             "E/FONT: font " + dir.File("missing.ttf") + ": cannot open resource",
                         }));
}

TEST(FontFreeTypeStatic, ErrorTextsComeFromFreeTypesList) {
  struct Case {
    FT_Error error;
    const char* text;
  } cases[] = {{FT_Err_Ok, "no error"},
               {FT_Err_Invalid_Glyph_Index, "invalid glyph index"},
               {FT_Err_Out_Of_Memory, "out of memory"},
               {FT_Err_Invalid_Library_Handle, "invalid library handle"},
               {FT_Err_Corrupted_Font_Glyphs, "Font glyphs corrupted or missing fields"}};
  for (const Case& c : cases) EXPECT_STREQ(FreeTypeErrorText(c.error), c.text) << c.error;
  // A code outside the list gives a null pointer, not a placeholder text, so callers must check
  // before printing it.
  EXPECT_EQ(FreeTypeErrorText(0xF7), nullptr);
}

TEST_F(FontFreeTypeTest, FindFontKeepsThePathAndJoinsFolderAndName) {
  EXPECT_STREQ(m_font->m_name.Text(), m_path.c_str());
  size_t slash = m_path.rfind('/');
  // The folder is passed without its trailing slash, so FindFont has to put the separator in. The
  // caller owns the returned font, which is why it goes straight into a unique_ptr.
  std::unique_ptr<UnixFont> joined(FontFreeType::FindFont(
      m_path.substr(0, slash).c_str(), SI_MorvaString(m_path.substr(slash + 1).c_str())));
  ASSERT_NE(joined, nullptr);
  EXPECT_STREQ(joined->m_name.Text(), m_path.c_str());
}

TEST_F(FontFreeTypeTest, WidthIsTheSumOfFreeTypeAdvances) {
  for (int px : {2, 9, 16, 37, 100}) {
    for (const char* text : {"Hello, World", "WAVE fill iii", "x"}) {
      int expected = m_ref->Width(text, px);
      EXPECT_EQ(Layout16(text, px), expected) << text << " at " << px;
      EXPECT_EQ(Layout8(text, px), expected) << text << " at " << px;
    }
  }
  // The pointer is valid and only the count is zero. That matters because a null pointer takes
  // another path, which keeps the previous run instead of emptying it.
  const unsigned short none[1] = {0};
  EXPECT_EQ(m_font->Layout(none, 0, 16, 0), 0);  // an empty run
  EXPECT_EQ(m_font->GlyphCount(), 0);
}

// Glyph positions are in FreeType's 1/64 pixel units, the same as Advance, while Layout returns
// whole pixels.
TEST_F(FontFreeTypeTest, LayoutPlacesEachGlyphWhereThePreviousAdvanceEnded) {
  Layout16("AVA", 40);
  m_ref->Size(40);
  int a = m_ref->Advance('A'), v = m_ref->Advance('V');
  ASSERT_EQ(m_font->GlyphCount(), 3);
  EXPECT_EQ(m_font->Glyphs()[0].x, 0);
  EXPECT_EQ(m_font->Glyphs()[1].x, a);  // no kerning between A and V
  EXPECT_EQ(m_font->Glyphs()[2].x, a + v);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(m_font->Glyphs()[i].y, 0);
    EXPECT_EQ(m_font->Glyphs()[i].face, m_font->Face());
  }
}

// Out-of-range sizes are clamped, not refused: 1, 0 and -5 are laid out at 2, and 65535 at
// kMaxPointSize. PointSize() reports the size used, not the size asked for.
TEST_F(FontFreeTypeTest, PointSizesAreKeptBetweenTwoAndTheLargestSize) {
  struct Case {
    int requested, used;
  } cases[] = {{1, 2}, {0, 2}, {-5, 2}, {2, 2}, {3, 3}, {65535, FontFreeType::kMaxPointSize}};
  for (const Case& c : cases) {
    EXPECT_EQ(Layout16("Wide", c.requested), m_ref->Width("Wide", c.used)) << c.requested;
    EXPECT_EQ(m_font->PointSize(), c.used);
  }
}

// The cache is indexed by glyph index. Index 10 makes the first allocation of 128 entries; index
// 300 does not fit, so the cache grows to 300 + 1 = 301. The low glyph has to be laid out first,
// as its entry is the one that must survive the move.
TEST_F(FontFreeTypeTest, CacheGrowsToTheLargestIndexSeenAndNeverShrinks) {
  EXPECT_EQ(m_font->CacheSize(), 0u);
  unsigned high = m_ref->CharWithGlyphIndex(300);
  unsigned low = m_ref->CharWithGlyphIndex(10);
  ASSERT_NE(high, 0u);
  ASSERT_NE(low, 0u);
  std::vector<unsigned short> one = {static_cast<unsigned short>(low)};
  m_font->Layout(one.data(), 1, 16, 0);
  EXPECT_EQ(m_font->CacheSize(), 128u);
  one[0] = static_cast<unsigned short>(high);
  m_font->Layout(one.data(), 1, 16, 0);
  EXPECT_EQ(m_font->CacheSize(), 301u);
  // Moved over with its advance and size, so it still hits at 16 px.
  EXPECT_NE(m_font->CacheEntry(10).m_glyph, nullptr);
  EXPECT_EQ(m_font->CacheEntry(10).m_size, 16);
  m_ref->Size(16);
  EXPECT_EQ(m_font->CacheEntry(10).m_advance, m_ref->Advance(low));
  one[0] = static_cast<unsigned short>(low);
  m_font->Layout(one.data(), 1, 16, 0);
  EXPECT_EQ(m_font->CacheSize(), 301u);
}

// An entry is found by glyph index alone and remembers one size, so laying out at 14 replaces what
// was cached at 12 instead of adding a second entry.
TEST_F(FontFreeTypeTest, EntriesHoldOneSizeAndAreReusedAtThatSize) {
  Layout16("ab", 12);
  unsigned a = m_font->Glyphs()[0].glyphIndex, b = m_font->Glyphs()[1].glyphIndex;
  EXPECT_EQ(m_font->CacheEntry(a).m_size, 12);
  Layout16("ab", 14);
  EXPECT_EQ(m_font->CacheEntry(a).m_size, 14);
  EXPECT_EQ(m_font->CacheEntry(b).m_size, 14);
  FT_Glyph heldA = m_font->CacheEntry(a).m_glyph, heldB = m_font->CacheEntry(b).m_glyph;
  // Plants an advance no real 'a' has at this size: 3200 / 64 = 50 pixels. If Layout loaded the
  // glyph again, the true advance would overwrite it and the width below would differ.
  m_font->CacheEntry(a).m_advance = 64 * 50;  // a hit answers from the entry alone
  EXPECT_EQ(Layout16("ab", 14), 50 + (m_font->CacheEntry(b).m_advance >> 6));
  EXPECT_EQ(m_font->CacheEntry(a).m_glyph, heldA);
  EXPECT_EQ(m_font->CacheEntry(b).m_glyph, heldB);
  // Rotation is applied at drawing time only: it reuses the entries too.
  Layout16("ab", 14, 45);
  EXPECT_EQ(m_font->CacheEntry(b).m_glyph, heldB);
}

// The order of the layouts matters, because the flag carries over from one to the next. The CJK
// character clears it, the 8-bit run leaves it cleared, and a complete UTF-16 run sets it again.
// The last 8-bit run then leaves it set.
TEST_F(FontFreeTypeTest, OnlyUtf16RunsReportMissingGlyphs) {
  std::vector<unsigned short> withCjk = {'a', 0x4E2D, 'b'};
  m_font->Layout(withCjk.data(), 3, 16, 0);
  EXPECT_FALSE(m_font->AllGlyphsFound());
  // A character the face lacks still takes a place in the run, as glyph 0, so glyph positions keep
  // matching the characters.
  EXPECT_EQ(m_font->Glyphs()[1].glyphIndex, 0u);
  Layout8("abc", 16);
  EXPECT_FALSE(m_font->AllGlyphsFound());  // the 8-bit form leaves the flag
  Layout16("abc", 16);
  EXPECT_TRUE(m_font->AllGlyphsFound());
  const unsigned char high[] = {0xE9, 0x80};  // U+00E9 exists, U+0080 is a control
  m_font->Layout(high, 2, 16, 0);
  EXPECT_TRUE(m_font->AllGlyphsFound());
  EXPECT_EQ(m_font->Glyphs()[0].glyphIndex, FT_Get_Char_Index(m_ref->Face(), 0xE9));
}

TEST_F(FontFreeTypeTest, SurrogatePairsAreOneCharacterAndUnpairedHalvesAreMissing) {
  // Ten characters but eleven units, since U+1F600 needs a pair. It is 0xD83D 0xDE00: 0x10000 +
  // (0x3D << 10) + 0x200 = 0x1F600.
  const std::vector<unsigned> hi = {'H', 'i', ' ', 0x1F600, ' ', 't', 'h', 'e', 'r', 'e'};
  struct Case {
    const char* what;
    std::vector<unsigned short> units;
    int length;                       // units laid out
    std::vector<unsigned> characters;  // what the face is asked for, in order
  } cases[] = {
      {"a pair among Latin", vzt::EncodeUtf16(hi), 11, hi},
      {"two pairs in a row", {0xD83D, 0xDE00, 0xD800, 0xDF00}, 4, {0x1F600, 0x10300}},
      {"high alone", {'a', 0xD83D, 'b'}, 3, {'a', 0xD83D, 'b'}},
      {"low alone", {'a', 0xDE00, 'b'}, 3, {'a', 0xDE00, 'b'}},
      {"low before high", {0xDE00, 0xD83D}, 2, {0xDE00, 0xD83D}},
      {"high twice, then low", {0xD83D, 0xD83D, 0xDE00}, 3, {0xD83D, 0x1F600}},
      {"high at the end", {'a', 0xD83D}, 2, {'a', 0xD83D}},
      {"pair cut by the run's length", {'a', 0xD83D, 0xDE00}, 2, {'a', 0xD83D}},
      {"the last code point", {0xDBFF, 0xDFFF}, 2, {0x10FFFF}},
  };
  // When a high half is followed by another high half, the first becomes a missing glyph and the
  // second is still free to pair with the low half after it. In the case cut by the length, the
  // low half is in the array but past the count, so it must not be read.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int width = m_font->Layout(c.units.data(), c.length, 32, 0);
    EXPECT_EQ(width, m_ref->WidthOfCodes(c.characters, 32));
    ASSERT_EQ(m_font->GlyphCount(), static_cast<int>(c.characters.size()));
    bool all = true;
    for (size_t i = 0; i < c.characters.size(); ++i) {
      unsigned code = c.characters[i];
      bool surrogate = code >= 0xD800 && code <= 0xDFFF;
      // An unpaired half must come out as glyph 0, so the expectation is set directly and does not
      // depend on the face's character map.
      unsigned expected = surrogate ? 0 : FT_Get_Char_Index(m_ref->Face(), code);
      EXPECT_EQ(m_font->Glyphs()[i].glyphIndex, expected) << i;
      all = all && expected != 0;
    }
    // The expected flag is worked out from the face, so the test does not assume that it covers
    // U+10300 or the other characters above.
    EXPECT_EQ(m_font->AllGlyphsFound() != 0, all);
  }
}

TEST_F(FontFreeTypeTest, ZeroAdvanceGlyphsAddNothingAndAreNotDrawn) {
  m_ref->Size(24);
  if (m_ref->Advance(0x0301) != 0) GTEST_SKIP() << "the combining acute advances in this face";
  std::vector<unsigned short> marked = {'e', 0x0301};
  EXPECT_EQ(m_font->Layout(marked.data(), 2, 24, 0), m_ref->Width("e", 24));
  // A glyph without an advance keeps a cache entry whose glyph is null. Draw passes over it, which
  // leaves one blit, the one for 'e'.
  EXPECT_EQ(m_font->CacheEntry(m_font->Glyphs()[1].glyphIndex).m_glyph, nullptr);
  g_blits.clear();
  m_font->Draw(RecordBlit, nullptr, nullptr, nullptr, 0, 0);
  EXPECT_EQ(g_blits.size(), 1u);
}

// Null text returns 0 before anything is changed, so the size of 30 and the angle of 0 asked for
// here must not replace 16 and 90. A font without a face also answers 0 and has zero metrics.
TEST_F(FontFreeTypeTest, NullTextKeepsThePreviousRunAndMatrix) {
  Layout16("abc", 16, 90);
  Matrix before = m_font->Transform();
  // The casts choose the overload; a bare nullptr would fit both the 16-bit and the 8-bit form.
  EXPECT_EQ(m_font->Layout(static_cast<const unsigned short*>(nullptr), 3, 30, 0), 0);
  EXPECT_EQ(m_font->Layout(static_cast<const unsigned char*>(nullptr), 3, 30, 0), 0);
  EXPECT_EQ(m_font->GlyphCount(), 3);
  EXPECT_EQ(m_font->PointSize(), 16);
  EXPECT_EQ(m_font->Transform().xy, before.xy);
  FontFreeType faceless("none", nullptr);
  std::vector<unsigned short> units = vzt::U16("abc");
  EXPECT_EQ(faceless.Layout(units.data(), 3, 16, 0), 0);
  // Nonzero starting values show that Metrics writes its results even without a face.
  int a = 1, d = 1, h = 1;
  faceless.Metrics(16, a, d, h);
  EXPECT_EQ(a + d + h, 0);
}

// Repeats the drawing by hand with FreeType and compares position, size and each coverage byte.
// Four units give three blits, because the pair is one glyph.
TEST_F(FontFreeTypeTest, DrawHandsFreeTypesBitmapsAtThePenPositions) {
  const std::vector<unsigned> text = {'A', 0x1F600, 'g'};  // the face has U+1F600
  std::vector<unsigned short> units = vzt::EncodeUtf16(text);
  m_font->Layout(units.data(), static_cast<int>(units.size()), 32, 0);
  g_blits.clear();
  g_blitAnswer = true;
  m_font->Draw(RecordBlit, nullptr, nullptr, nullptr, 0, 0);
  ASSERT_EQ(g_blits.size(), 3u);
  m_ref->Size(32);
  int pen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    FT_Load_Glyph(m_ref->Face(), FT_Get_Char_Index(m_ref->Face(), text[i]), FT_LOAD_NO_BITMAP);
    // Read before rendering and cut to 16 bits, in 1/64 pixel. The slot is overwritten by the next
    // load, so everything needed from it has to be taken within this pass.
    int advance = static_cast<uint16_t>(m_ref->Face()->glyph->advance.x);
    // The outline is moved before it is rendered, so the fraction of the pen position shapes the
    // coverage. Shifting a finished bitmap by whole pixels would give other bytes.
    FT_Outline_Translate(&m_ref->Face()->glyph->outline, pen, 0);
    ASSERT_EQ(FT_Render_Glyph(m_ref->Face()->glyph, FT_RENDER_MODE_NORMAL), 0);
    const FT_GlyphSlot slot = m_ref->Face()->glyph;
    EXPECT_EQ(g_blits[i].left, slot->bitmap_left) << i;
    // FreeType measures bitmap_top upwards from the baseline while the blit counts downwards,
    // hence the sign.
    EXPECT_EQ(g_blits[i].top, -slot->bitmap_top) << i;
    EXPECT_EQ(g_blits[i].width, static_cast<int>(slot->bitmap.width)) << i;
    EXPECT_EQ(g_blits[i].rows, static_cast<int>(slot->bitmap.rows)) << i;
    EXPECT_EQ(g_blits[i].coverage, std::vector<unsigned char>(slot->bitmap.buffer,
                                        slot->bitmap.buffer + slot->bitmap.width * slot->bitmap.rows));
    pen += advance;
  }
  // The descender of 'g' reaches below the baseline: its bitmap ends below 0.
  EXPECT_GT(g_blits[2].top + g_blits[2].rows, 0);
}

TEST_F(FontFreeTypeTest, RotationTurnsTheRunAboutItsOrigin) {
  Layout16("l", 20);
  g_blits.clear();
  m_font->Draw(RecordBlit, nullptr, nullptr, nullptr, 0, 0);
  ASSERT_EQ(g_blits.size(), 1u);
  ASSERT_GT(g_blits[0].rows, g_blits[0].width);  // an upright 'l' is tall
  Layout16("llll", 20, 90);  // counter-clockwise: the run goes up the screen
  g_blits.clear();
  m_font->Draw(RecordBlit, nullptr, nullptr, nullptr, 0, 0);
  ASSERT_EQ(g_blits.size(), 4u);
  for (size_t i = 1; i < g_blits.size(); ++i) {
    // A smaller top is higher on the screen. The left edges may differ by one pixel, as each
    // glyph's bitmap is placed on whole pixels separately.
    EXPECT_LT(g_blits[i].top, g_blits[i - 1].top);
    EXPECT_NEAR(g_blits[i].left, g_blits[0].left, 1);
  }
  EXPECT_GT(g_blits[0].width, g_blits[0].rows);  // and lies on its side when turned
}

TEST_F(FontFreeTypeTest, BlitAnswerFalseEndsTheRun) {
  Layout16("abcdef", 16);
  g_blits.clear();
  g_blitAnswer = false;
  m_font->Draw(RecordBlit, nullptr, nullptr, nullptr, 0, 0);
  g_blitAnswer = true;
  // The glyph whose blit answered false is still recorded, and the five after it are never
  // offered.
  EXPECT_EQ(g_blits.size(), 1u);
}

TEST_F(FontFreeTypeTest, MetricsFollowTheFaceSizeMetrics) {
  for (int px : {2, 10, 16, 48}) {
    int ascent = 0, descent = 0, half = 0;
    m_font->Metrics(px, ascent, descent, half);
    m_ref->Size(px);
    const FT_Size_Metrics& m = m_ref->Face()->size->metrics;
    EXPECT_EQ(ascent, m.ascender >> 6) << px;
    // The fraction cut from the ascent is carried into the descent. With an ascender of 980 and a
    // descender of -240, the ascent is 980 >> 6 = 15 with 20 left over, and the descent is (20 +
    // 240 + 31) >> 6 = 4.
    EXPECT_EQ(descent, ((m.ascender & 63) - m.descender + 31) >> 6) << px;
    EXPECT_EQ(half, (m.max_advance / 2) >> 6) << px;
    EXPECT_GT(descent, 0);
    EXPECT_NEAR(ascent + descent, m.height >> 6, 2) << px;
  }
}

TEST_F(FontFreeTypeTest, FlushEmptiesTheRun) {
  Layout16("abc", 16);
  EXPECT_EQ(m_font->Flush(), 0);
  EXPECT_EQ(m_font->GlyphCount(), 0);
  g_blits.clear();
  // Drawing after a flush is allowed and makes no blits.
  m_font->Draw(RecordBlit, nullptr, nullptr, nullptr, 0, 0);
  EXPECT_TRUE(g_blits.empty());
}

// SetFont changes the record in place and returns 1 only if the other font has the character. On
// failure both the glyph index and the face stay as they were, so the caller can go on using the
// record or try another font.
TEST_F(FontFreeTypeTest, SetFontTakesTheGlyphFromAnotherFaceOnlyWhenItHasOne) {
  std::string fallbackPath = vzt::DebianFont(vzt::kFallback);
  if (fallbackPath.empty()) GTEST_SKIP() << "no fallback font";
  std::unique_ptr<FontFreeType> other = vzt::LoadFont(fallbackPath);
  ASSERT_NE(other, nullptr);
  TGlyph_ record{0, 0, 0, m_font->Face()};
  EXPECT_EQ(m_font->SetFont(other.get(), record, 0x4E2D), 1);
  EXPECT_EQ(record.face, other->Face());
  EXPECT_NE(record.glyphIndex, 0u);
  TGlyph_ kept{7, 0, 0, m_font->Face()};
  // U+FFFF is a noncharacter, so the fallback font is expected to have no glyph for it.
  EXPECT_EQ(m_font->SetFont(other.get(), kept, 0xFFFF), 0);
  EXPECT_EQ(m_font->SetFont(nullptr, kept, 'a'), 0);
  EXPECT_EQ(kept.glyphIndex, 7u);
  EXPECT_EQ(kept.face, m_font->Face());
}

TEST_F(FontFreeTypeTest, TruncatedFontsNeverCrash) {
  vzt::TempDir dir;
  FILE* f = std::fopen(m_path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::vector<unsigned char> bytes(200000);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
  std::fclose(f);
  // The lengths cut the file at different depths: within the table directory, among the tables,
  // and far into the data. The min keeps the range inside what was read if the file is shorter.
  for (size_t keep : {size_t(12), size_t(300), size_t(5000), size_t(200000)}) {
    std::vector<unsigned char> head(bytes.begin(), bytes.begin() + std::min(keep, bytes.size()));
    dir.Write("cut.ttf", head);
    std::unique_ptr<UnixFont> font(FontFreeType::FindFont(SI_MorvaString(dir.File("cut.ttf").c_str())));
    if (font == nullptr) continue;  // rejected when opened
    std::vector<unsigned short> units = vzt::U16("Hello");
    // Nothing is asserted about the results, since a damaged font may give any width. The test
    // passes by getting through a rotated layout, a real blit and the metrics.
    font->Layout(units.data(), 5, 24, 30);
    vzt::Pixels px(64, 32);
    EI_TextInfo info = vzt::TextInfo(2, 24, 64, 32);
    font->Draw(BlitToFrameBuf, nullptr, &info, px.data.data(), 64, 32);
    int a, d, h;
    font->Metrics(24, a, d, h);
  }
}

}  // namespace

}  // namespace vz
