#pragma once
// A scalable FreeType face: lays out runs at a pixel size and rotation, keeps
// one untransformed outline per glyph index, and renders each glyph of the
// last layout into 8-bit coverage for a blit callback, reusing coverage the
// rendered-glyph cache holds.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

#include <stdint.h>

#include <memory>
#include <vector>

#include "text/GlyphCache.h"
#include "text/UnixFont.h"

namespace vz {

struct RenderedGlyph;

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

class FontFreeType : public UnixFont {
 public:
  // Larger pixel sizes are cut to this: the 16-bit cached advance cannot hold
  // a wider glyph, and rendering one would need bitmaps of gigabytes.
  static const int kMaxPointSize = 1000;

  FontFreeType(const char* path, FT_Face face);
  ~FontFreeType() override;

  static int Init();
  // The font of the file, or null when FreeType cannot open it as one.
  static std::unique_ptr<FontFreeType> FindFont(const SI_MorvaString& path);
  static std::unique_ptr<FontFreeType> FindFont(const char* directory,
                                                const SI_MorvaString& fileName);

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

  FT_Face Face() const { return m_face; }
  // The last layout's run; SetFont may substitute a record's glyph.
  int GlyphCount() const { return m_glyphCount; }
  TGlyph_* Glyphs() { return m_glyphs.get(); }
  unsigned CacheSize() const { return static_cast<unsigned>(m_cache.size()); }
  GlyphCache& CacheEntry(unsigned glyphIndex) { return m_cache[glyphIndex]; }
  int PointSize() const { return m_pointSize; }
  const Matrix& Transform() const { return m_matrix; }
  double Angle() const { return m_angle; }  // radians
  // Whether the last UTF-16 run found a glyph for every character.
  bool AllGlyphsFound() const { return m_allGlyphsFound != 0; }

 private:
  // Frees the old records and allocates `length` new ones; false on failure.
  bool NewRecords(int length);
  // Blits one glyph of the run, rendered from its cached outline or found
  // in the rendered-glyph cache; returns what the blit returned (true when
  // nothing was blitted).
  bool DrawGlyph(const TGlyph_& record, const GlyphCache& entry, TextBlitFunc blit,
                 WMClientInterface* client, EI_TextInfo* info, void* dest, int destWidth,
                 int destHeight);
  // The coverage of the glyph at its subpixel offset `fraction`, from the
  // rendered-glyph cache when the entry's outline is this face's; `fresh`
  // holds one rendered here and not kept. Null when FreeType cannot render it.
  const RenderedGlyph* Rendered(const TGlyph_& record, const GlyphCache& entry,
                                const FT_Matrix& matrix, const FT_Vector& fraction,
                                RenderedGlyph* fresh);

  FT_Face m_face;  // owned
  int m_glyphCount;
  // The record array's length comes from the engine's run: a run too long to
  // hold fails its layout instead of the process, hence a nothrow array.
  std::unique_ptr<TGlyph_[]> m_glyphs;
  std::vector<GlyphCache> m_cache;  // indexed by glyph index
  int m_pointSize;
  Matrix m_matrix;
  double m_angle;  // radians
  uint8_t m_allGlyphsFound;
};

}  // namespace vz
