#pragma once
// A scalable FreeType face: lays out runs at a pixel size and rotation, keeps
// one untransformed outline per glyph index, and renders each glyph of the
// last layout into 8-bit coverage for a blit callback, reusing coverage the
// rendered-glyph cache holds.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

#include <stdint.h>

#include "text/UnixFont.h"

namespace vz {

// A 16.16 fixed-point transform in FreeType order.
struct Matrix {
  int32_t xx, xy, yx, yy;
};

// One laid-out glyph.
struct TGlyph_ {
  uint32_t glyphIndex;  // 0: the face has no glyph for the character
  int32_t x;            // pen position along the baseline, 26.6, unrotated
  int32_t y;            // always 0 after layout
  FT_Face face;
};

// One cache entry: the outline and advance of one glyph index at one size.
class GlyphCache {
 public:
  GlyphCache() : m_glyph(nullptr), m_advance(0), m_size(0), m_face(nullptr) {}
  ~GlyphCache();
  GlyphCache(const GlyphCache&) = delete;
  GlyphCache& operator=(const GlyphCache&) = delete;

  // Returns the 26.6 advance, loading the glyph unless it is held at `size`.
  int SetGlyph(FT_Face face, int glyphIndex, int size, unsigned loadFlags);

  FT_Glyph m_glyph;    // owned, or null
  uint16_t m_advance;  // low 16 bits of the slot's advance.x
  uint16_t m_size;     // pixel size the entry holds; 0 means empty
  FT_Face m_face;      // the face the outline was loaded from, or null

 private:
  void Empty();
};

class FontFreeType : public UnixFont {
 public:
  // Larger pixel sizes are cut to this: the 16-bit cached advance cannot hold
  // a wider glyph, and rendering one would need bitmaps of gigabytes.
  static const int kMaxPointSize = 1000;

  FontFreeType(const char* path, FT_Face face);
  ~FontFreeType() override;

  static int Init();
  static UnixFont* FindFont(const SI_MorvaString& path);
  static UnixFont* FindFont(const char* directory, const SI_MorvaString& fileName);

  int Layout(const unsigned short* text, int length, int pointSize, int angle) override;
  int Layout(const unsigned char* text, int length, int pointSize, int angle) override;
  void Draw(TextBlitFunc blit, WMClientInterface* client, EI_TextInfo* info, void* dest,
            int destWidth, int destHeight) override;
  void Metrics(int pointSize, int& ascent, int& descent, int& halfMaxAdvance) override;
  int Flush() override;

  int SetPointSize(int size);
  Matrix GetTxMatrix(int angleDegrees);
  int SetMorvaTransform(const Matrix& matrix);
  void ResetTransform();
  void UTF16ToGlyphIndex(const unsigned short* text, int length);
  void UTF8ToGlyphIndex(const unsigned char* text, int length);
  int LayoutGlyphs();
  void AllocCache(int glyphIndex);
  int SetFont(FontFreeType* other, TGlyph_& glyph, int charCode);
  void Clear() {}

  static FT_Library sFtLibrary;  // the process's one library, never released

  FT_Face m_face;  // owned
  int m_glyphCount;
  TGlyph_* m_glyphs;  // the last layout's run; owned
  GlyphCache* m_cache;  // indexed by glyph index; owned
  unsigned m_cacheSize;
  int m_pointSize;
  Matrix m_matrix;
  double m_angle;  // radians
  uint8_t m_allGlyphsFound;

 private:
  // Frees the old records and allocates `length` new ones; false on failure.
  bool NewRecords(int length);
  // Blits one glyph of the run, rendered from its cached outline or found
  // in the rendered-glyph cache; returns what the blit returned (true when
  // nothing was blitted).
  bool DrawGlyph(const TGlyph_& record, const GlyphCache& entry, TextBlitFunc blit,
                 WMClientInterface* client, EI_TextInfo* info, void* dest, int destWidth,
                 int destHeight);
};

}  // namespace vz
