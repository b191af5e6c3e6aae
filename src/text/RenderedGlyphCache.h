#pragma once
// Rendered glyphs kept between draws: the 8-bit coverage FreeType makes of
// one outline at one pixel size, transform and sub-pixel pen offset, within
// a memory budget, the least recently used glyph leaving first. Redrawing a
// run then costs a lookup and a blit per glyph instead of a rasterisation.
//
// FreeType renders an outline moved by whole pixels into the same coverage,
// moved by as many pixels, so only the pen position's 26.6 fraction is part
// of the key and one entry serves every whole-pixel position.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <stddef.h>
#include <stdint.h>

#include <list>
#include <unordered_map>
#include <vector>

namespace vz {

struct RenderedGlyphKey {
  FT_Face face;  // the face the outline was loaded from
  uint32_t glyphIndex;
  uint16_t pixelSize;
  uint8_t offsetX, offsetY;  // the transformed pen position's 26.6 fraction, 0 to 63
  int32_t xx, xy, yx, yy;    // the 16.16 transform

  bool operator==(const RenderedGlyphKey& o) const {
    return face == o.face && glyphIndex == o.glyphIndex && pixelSize == o.pixelSize &&
           offsetX == o.offsetX && offsetY == o.offsetY && xx == o.xx && xy == o.xy &&
           yx == o.yx && yy == o.yy;
  }
};

// One rendered glyph, placed for a pen at the whole pixel (0, 0): its
// top-left corner lies `left` pixels right of and `top` pixels above the pen
// (FreeType's bitmap_left and bitmap_top), rows top to bottom, `width` bytes
// apart. Empty when the outline covers no pixel.
struct RenderedGlyph {
  int left = 0, top = 0;
  int width = 0, rows = 0;
  std::vector<unsigned char> coverage;
};

class RenderedGlyphCache {
 public:
  explicit RenderedGlyphCache(uint64_t budgetBytes);
  RenderedGlyphCache(const RenderedGlyphCache&) = delete;
  RenderedGlyphCache& operator=(const RenderedGlyphCache&) = delete;

  // The process's cache, with the budget of the settings when first used.
  // Used, like the fonts, by the thread that calls the text functions.
  static RenderedGlyphCache& Shared();
  // The budget the setting VZ_GLYPH_CACHE_BYTES gives; 0 (no cache) when
  // it is negative.
  static uint64_t BudgetFromSettings();

  // The glyph held for `key`, which becomes the most recently used; null
  // when there is none.
  const RenderedGlyph* Find(const RenderedGlyphKey& key);
  // Takes `glyph` over for `key`, pushing out the least recently used glyphs
  // until it fits. A glyph larger than the whole budget is not kept: the
  // result is null and `glyph` is left as it was.
  const RenderedGlyph* Insert(const RenderedGlyphKey& key, RenderedGlyph&& glyph);
  // Drops every glyph of `face`; called before the face is released, so a
  // new face at the same address never finds them.
  void ForgetFace(FT_Face face);
  // A new budget; glyphs beyond it leave at once.
  void SetBudget(uint64_t budgetBytes);

  uint64_t BytesHeld() const { return m_bytesHeld; }
  size_t GlyphsHeld() const { return m_recency.size(); }
  // What one glyph of `coverageBytes` counts against the budget: its
  // coverage and the bookkeeping around it.
  static uint64_t CostOf(uint64_t coverageBytes);

 private:
  struct Entry {
    RenderedGlyphKey key;
    RenderedGlyph glyph;
    uint64_t cost;
  };
  struct KeyHash {
    size_t operator()(const RenderedGlyphKey& key) const;
  };
  typedef std::list<Entry> Recency;  // most recently used first

  void Erase(Recency::iterator entry);
  void EvictDownTo(uint64_t bytes);

  uint64_t m_budget;
  uint64_t m_bytesHeld;
  Recency m_recency;
  std::unordered_map<RenderedGlyphKey, Recency::iterator, KeyHash> m_index;
};

}  // namespace vz
