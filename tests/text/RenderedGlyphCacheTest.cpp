// The rendered-glyph cache: what its key tells apart, the memory budget and
// the order in which glyphs leave, and its use by a font's drawing.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <memory>

#include "tests/text/TextFixtures.h"
#include "text/FontFreeType.h"
#include "text/RenderedGlyphCache.h"

namespace vz {

namespace {

FT_Face FakeFace(int n) { return reinterpret_cast<FT_Face>(static_cast<uintptr_t>(0x1000 * n)); }

RenderedGlyphKey Key(uint32_t glyph, FT_Face face = FakeFace(1)) {
  return RenderedGlyphKey{face, glyph, 16, 0, 0, 65536, 0, 0, 65536};
}

// A glyph of `bytes` coverage bytes whose first byte tells it apart.
RenderedGlyph Glyph(size_t bytes, unsigned char mark) {
  RenderedGlyph g;
  g.left = 1;
  g.top = 12;
  g.width = static_cast<int>(bytes);
  g.rows = 1;
  g.coverage.assign(bytes, mark);
  return g;
}

const RenderedGlyph* Put(RenderedGlyphCache& cache, const RenderedGlyphKey& key, size_t bytes,
                         unsigned char mark) {
  RenderedGlyph g = Glyph(bytes, mark);
  return cache.Insert(key, std::move(g));
}

TEST(RenderedGlyphCache, EveryPartOfTheKeyTellsGlyphsApart) {
  RenderedGlyphCache cache(1 << 20);
  RenderedGlyphKey base = Key(7);
  std::vector<RenderedGlyphKey> variants(9, base);
  variants[1].face = FakeFace(2);
  variants[2].glyphIndex = 8;
  variants[3].pixelSize = 17;
  variants[4].offsetX = 1;
  variants[5].offsetY = 63;
  variants[6].xx = 65535;
  variants[7].xy = -1;
  variants[8].yx = 1;
  for (size_t i = 0; i < variants.size(); ++i)
    ASSERT_NE(Put(cache, variants[i], 10, static_cast<unsigned char>(i)), nullptr);
  RenderedGlyphKey turned = base;
  turned.yy = 65535;
  EXPECT_EQ(cache.Find(turned), nullptr);
  for (size_t i = 0; i < variants.size(); ++i) {
    const RenderedGlyph* found = cache.Find(variants[i]);
    ASSERT_NE(found, nullptr) << i;
    EXPECT_EQ(found->coverage[0], i);
    EXPECT_EQ(found->top, 12);
  }
  // The same key again replaces the glyph it held.
  ASSERT_NE(Put(cache, base, 20, 99), nullptr);
  EXPECT_EQ(cache.Find(base)->coverage.size(), 20u);
  EXPECT_EQ(cache.GlyphsHeld(), variants.size());
}

TEST(RenderedGlyphCache, TheLeastRecentlyUsedLeaveFirstWithinTheBudget) {
  const uint64_t each = RenderedGlyphCache::CostOf(100);
  RenderedGlyphCache cache(3 * each);
  for (uint32_t g = 1; g <= 3; ++g) ASSERT_NE(Put(cache, Key(g), 100, 0), nullptr);
  EXPECT_EQ(cache.BytesHeld(), 3 * each);
  ASSERT_NE(cache.Find(Key(1)), nullptr);  // 2 is now the least recently used
  ASSERT_NE(Put(cache, Key(4), 100, 0), nullptr);
  EXPECT_EQ(cache.Find(Key(2)), nullptr);
  EXPECT_NE(cache.Find(Key(3)), nullptr);
  EXPECT_NE(cache.Find(Key(1)), nullptr);
  EXPECT_NE(cache.Find(Key(4)), nullptr);
  // A glyph of two places pushes out the two least recently used: 3 and 1.
  ASSERT_NE(Put(cache, Key(5), 100 + each, 0), nullptr);
  EXPECT_EQ(cache.Find(Key(3)), nullptr);
  EXPECT_EQ(cache.Find(Key(1)), nullptr);
  EXPECT_NE(cache.Find(Key(4)), nullptr);
  EXPECT_LE(cache.BytesHeld(), 3 * each);
  EXPECT_EQ(cache.GlyphsHeld(), 2u);
}

TEST(RenderedGlyphCache, AGlyphLargerThanTheBudgetIsNotKeptAndStaysWithTheCaller) {
  RenderedGlyphCache cache(RenderedGlyphCache::CostOf(1000));
  ASSERT_NE(Put(cache, Key(1), 10, 1), nullptr);
  RenderedGlyph big = Glyph(1001, 7);
  EXPECT_EQ(cache.Insert(Key(2), std::move(big)), nullptr);
  EXPECT_EQ(big.coverage.size(), 1001u);  // not taken
  EXPECT_NE(cache.Find(Key(1)), nullptr);  // and nothing pushed out for it
  RenderedGlyphCache off(0);
  EXPECT_EQ(Put(off, Key(1), 0, 0), nullptr);
  EXPECT_EQ(off.GlyphsHeld(), 0u);
}

TEST(RenderedGlyphCache, ForgettingAFaceAndShrinkingTheBudgetFreeTheirBytes) {
  RenderedGlyphCache cache(1 << 20);
  for (uint32_t g = 1; g <= 4; ++g) {
    Put(cache, Key(g, FakeFace(1)), 50, 0);
    Put(cache, Key(g, FakeFace(2)), 50, 0);
  }
  cache.ForgetFace(FakeFace(1));
  EXPECT_EQ(cache.GlyphsHeld(), 4u);
  EXPECT_EQ(cache.BytesHeld(), 4 * RenderedGlyphCache::CostOf(50));
  EXPECT_EQ(cache.Find(Key(1, FakeFace(1))), nullptr);
  ASSERT_NE(cache.Find(Key(1, FakeFace(2))), nullptr);  // the most recent now
  cache.SetBudget(RenderedGlyphCache::CostOf(50));
  EXPECT_EQ(cache.GlyphsHeld(), 1u);
  EXPECT_NE(cache.Find(Key(1, FakeFace(2))), nullptr);
  cache.SetBudget(0);
  EXPECT_EQ(cache.BytesHeld(), 0u);
}

// A 32-bit size_t cannot hold the largest budgets: they are counted in 64 bits.
TEST(RenderedGlyphCache, BudgetsBeyondFourGigabytesAreKept) {
  RenderedGlyphCache cache(uint64_t{6} << 30);
  ASSERT_NE(Put(cache, Key(1), 100, 0), nullptr);
  cache.SetBudget((uint64_t{1} << 32) + 10);
  EXPECT_EQ(cache.GlyphsHeld(), 1u);
}

TEST(RenderedGlyphCache, TheBudgetComesFromTheSetting) {
  struct Case {
    const char* value;
    uint64_t budget;
  } cases[] = {{"1000", 1000}, {"0", 0}, {"-5", 0}, {"", 4194304}, {"lots", 4194304}};
  for (const Case& c : cases) {
    setenv("VZ_GLYPH_CACHE_BYTES", c.value, 1);
    EXPECT_EQ(RenderedGlyphCache::BudgetFromSettings(), c.budget) << "'" << c.value << "'";
  }
  unsetenv("VZ_GLYPH_CACHE_BYTES");
}

int g_drawn = 0;
bool CountDrawn(WMClientInterface*, EI_TextInfo*, unsigned char*, int, int, int, int, void*, int,
                int) {
  ++g_drawn;
  return true;
}

class FontDrawCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string path = vzt::DebianFont(vzt::kSans);
    if (path.empty()) GTEST_SKIP() << "no DejaVuSans.ttf";
    m_font = vzt::LoadFont(path);
    ASSERT_NE(m_font, nullptr);
    RenderedGlyphCache::Shared().SetBudget(4 << 20);
    RenderedGlyphCache::Shared().ForgetFace(m_font->Face());
  }
  size_t DrawAndCount(const std::string& text, int angle) {
    std::vector<unsigned short> units = vzt::U16(text);
    m_font->Layout(units.data(), static_cast<int>(units.size()), 20, angle);
    m_font->Draw(CountDrawn, nullptr, nullptr, nullptr, 0, 0);
    return RenderedGlyphCache::Shared().GlyphsHeld();
  }
  std::unique_ptr<FontFreeType> m_font;
};

TEST_F(FontDrawCacheTest, ARunIsRenderedOnceAndATurnedOneAgain) {
  // Upright at whole-pixel advances: one entry per distinct glyph, the
  // space included (it renders to nothing, which is kept too).
  EXPECT_EQ(DrawAndCount("abba cab", 0), 4u);
  EXPECT_EQ(DrawAndCount("abba cab", 0), 4u);
  EXPECT_EQ(DrawAndCount("cab", 0), 4u);
  // Another transform renders them again, beside the upright ones.
  size_t turned = DrawAndCount("abba cab", 30);
  EXPECT_GT(turned, 4u);
  EXPECT_EQ(DrawAndCount("abba cab", 30), turned);
  // A font's glyphs leave with it.
  m_font.reset();
  EXPECT_EQ(RenderedGlyphCache::Shared().GlyphsHeld(), 0u);
}

TEST_F(FontDrawCacheTest, AGlyphLentByAnotherFaceIsDrawnUncached) {
  std::string path = vzt::DebianFont(vzt::kFallback);
  if (path.empty()) GTEST_SKIP() << "no fallback font";
  std::unique_ptr<FontFreeType> other = vzt::LoadFont(path);
  ASSERT_NE(other, nullptr);
  std::vector<unsigned short> units = vzt::U16("a");
  m_font->Layout(units.data(), 1, 20, 0);
  ASSERT_EQ(m_font->SetFont(other.get(), m_font->Glyphs()[0], 0x4E2D), 1);
  ASSERT_GE(m_font->Glyphs()[0].glyphIndex, static_cast<unsigned>(m_font->Face()->num_glyphs));
  m_font->LayoutGlyphs();  // loads the lent outline from the other face
  g_drawn = 0;
  m_font->Draw(CountDrawn, nullptr, nullptr, nullptr, 0, 0);
  EXPECT_EQ(g_drawn, 1);
  EXPECT_EQ(RenderedGlyphCache::Shared().GlyphsHeld(), 0u);
}

}  // namespace

}  // namespace vz
