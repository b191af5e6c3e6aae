#pragma once
// One entry of a font's outline cache: the untransformed outline and advance
// of one glyph index at one pixel size.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

#include <stdint.h>

namespace vz {

class GlyphCache {
 public:
  GlyphCache() = default;
  ~GlyphCache();
  // Moving hands the outline over, so a growing cache keeps what it held.
  GlyphCache(GlyphCache&& other) noexcept;
  GlyphCache& operator=(GlyphCache&& other) noexcept;
  GlyphCache(const GlyphCache&) = delete;
  GlyphCache& operator=(const GlyphCache&) = delete;

  // Returns the 26.6 advance, loading the glyph unless it is held at `size`.
  int SetGlyph(FT_Face face, int glyphIndex, int size, unsigned loadFlags);

  FT_Glyph m_glyph = nullptr;  // owned, or null
  uint16_t m_advance = 0;      // low 16 bits of the slot's advance.x
  uint16_t m_size = 0;         // pixel size the entry holds; 0 means empty
  FT_Face m_face = nullptr;    // the face the outline was loaded from, or null

 private:
  void Empty();
};

}  // namespace vz
