#include "text/FontFreeType.h"

#include <cmath>
#include <new>
#include <utility>

#include "text/FreeTypeErrors.h"
#include "text/RenderedGlyphCache.h"

namespace vz {

FT_Library FontFreeType::sFtLibrary = nullptr;

namespace {

const unsigned kLoadNoBitmap = 8;  // FT_LOAD_NO_BITMAP: every cached glyph is an outline
const int kMinCacheSize = 128;

FT_Matrix ToFT(const Matrix& m) {
  FT_Matrix ft;
  ft.xx = m.xx;
  ft.xy = m.xy;
  ft.yx = m.yx;
  ft.yy = m.yy;
  return ft;
}

// The library handle lives as long as the code that uses it: released when
// this library is unloaded, so an engine that unloads and reloads it does not
// leave a FreeType instance behind each time.
struct FreeTypeAtUnload {
  ~FreeTypeAtUnload() {
    if (FontFreeType::sFtLibrary != nullptr) FT_Done_FreeType(FontFreeType::sFtLibrary);
    FontFreeType::sFtLibrary = nullptr;
  }
} s_freeTypeAtUnload;

// The character that starts at text[*i], moving *i past it. A high surrogate
// followed by a low one is the character beyond U+FFFF they encode; every
// other unit, an unpaired surrogate too, is a character of its own.
FT_ULong NextCharacter(const unsigned short* text, int length, int* i) {
  FT_ULong unit = text[(*i)++];
  if (unit < 0xD800 || unit > 0xDBFF || *i >= length) return unit;
  FT_ULong low = text[*i];
  if (low < 0xDC00 || low > 0xDFFF) return unit;
  ++*i;
  return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
}

bool IsSurrogate(FT_ULong code) { return code >= 0xD800 && code <= 0xDFFF; }

// The whole pixels of a 26.6 value, rounded down: v - (v & 63) is a multiple
// of 64 on either side of zero.
int64_t WholePixels(FT_Pos v) { return (static_cast<int64_t>(v) - (v & 63)) / 64; }

// FreeType's coverage of `outline` turned by `matrix` and moved by `offset`
// (26.6). False when FreeType cannot render it.
bool RenderOutline(FT_Glyph outline, const FT_Matrix& matrix, const FT_Vector& offset,
                   RenderedGlyph* out) {
  FT_Glyph copy = nullptr;
  if (FT_Glyph_Copy(outline, &copy) != 0) return false;
  bool rendered = FT_Glyph_Transform(copy, &matrix, &offset) == 0 &&
                  FT_Glyph_To_Bitmap(&copy, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0;
  if (rendered) {
    FT_BitmapGlyph bitmap = reinterpret_cast<FT_BitmapGlyph>(copy);
    const FT_Bitmap& b = bitmap->bitmap;
    out->left = bitmap->left;
    out->top = bitmap->top;
    // The blit reads rows `width` bytes apart, as 8-bit gray bitmaps are
    // laid out. FreeType allocated width x rows bytes, so the size fits.
    if (b.width > 0 && b.rows > 0 && b.pitch == static_cast<int>(b.width)) {
      out->width = static_cast<int>(b.width);
      out->rows = static_cast<int>(b.rows);
      out->coverage.assign(b.buffer, b.buffer + static_cast<size_t>(b.width) * b.rows);
    }
  }
  FT_Done_Glyph(copy);
  return rendered;
}

int32_t ClampTo32(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

}  // namespace

int FontFreeType::Init() {
  if (sFtLibrary != nullptr) return 1;
  return FT_Init_FreeType(&sFtLibrary) == 0 ? 1 : 0;
}

std::unique_ptr<FontFreeType> FontFreeType::FindFont(const SI_MorvaString& path) {
  Init();
  if (path.Text() == nullptr) return nullptr;
  // Without a library FreeType refuses the face too, and says so.
  FT_Face face = nullptr;
  FT_Error error = FT_New_Face(sFtLibrary, path.Text(), 0, &face);
  if (error != 0 || face == nullptr) {
    LogFontError(path.Text(), error);
    return nullptr;
  }
  return std::make_unique<FontFreeType>(path.Text(), face);
}

std::unique_ptr<FontFreeType> FontFreeType::FindFont(const char* directory,
                                                     const SI_MorvaString& fileName) {
  SI_MorvaString path(directory);
  path.AppendString("/");
  path += fileName;
  return FindFont(path);
}

FontFreeType::FontFreeType(const char* path, FT_Face face)
    : UnixFont(path),
      m_face(face),
      m_glyphCount(0),
      m_pointSize(0),
      m_matrix{65536, 0, 0, 65536},
      m_angle(0.0),
      m_allGlyphsFound(0) {}

FontFreeType::~FontFreeType() {
  m_glyphs.reset();
  // The entries go from the last to the first, as an array's would.
  while (!m_cache.empty()) m_cache.pop_back();
  if (m_face == nullptr) return;
  RenderedGlyphCache::Shared().ForgetFace(m_face);
  FT_Done_Face(m_face);
}

int FontFreeType::Layout(const unsigned short* text, int length, int pointSize, int angle) {
  if (text == nullptr || m_face == nullptr) return 0;
  SetMorvaTransform(GetTxMatrix(angle));
  SetPointSize(pointSize);
  UTF16ToGlyphIndex(text, length);
  return LayoutGlyphs();
}

int FontFreeType::Layout(const unsigned char* text, int length, int pointSize, int angle) {
  if (text == nullptr || m_face == nullptr) return 0;
  SetMorvaTransform(GetTxMatrix(angle));
  SetPointSize(pointSize);
  UTF8ToGlyphIndex(text, length);
  return LayoutGlyphs();
}

int FontFreeType::SetPointSize(int size) {
  if (size < 2) size = 2;
  if (size > kMaxPointSize) size = kMaxPointSize;
  m_pointSize = size;
  return FT_Set_Char_Size(m_face, 0, size * 64, 0, 0);
}

Matrix FontFreeType::GetTxMatrix(int angleDegrees) {
  m_angle = static_cast<double>(2 * static_cast<int64_t>(angleDegrees)) * 3.14159 / 360.0;
  int32_t c = static_cast<int32_t>(std::cos(m_angle) * 65536.0);
  int32_t s = static_cast<int32_t>(std::sin(m_angle) * 65536.0);
  return Matrix{c, -s, s, c};
}

int FontFreeType::SetMorvaTransform(const Matrix& matrix) {
  m_matrix = matrix;
  return 1;
}

void FontFreeType::ResetTransform() { m_matrix = Matrix{65536, 0, 0, 65536}; }

bool FontFreeType::NewRecords(int length) {
  m_glyphs.reset();
  m_glyphCount = 0;
  if (length <= 0) return true;
  m_glyphs.reset(new (std::nothrow) TGlyph_[length]);
  if (m_glyphs == nullptr) return false;
  m_glyphCount = length;
  return true;
}

void FontFreeType::UTF16ToGlyphIndex(const unsigned short* text, int length) {
  m_allGlyphsFound = 1;
  if (!NewRecords(length)) {
    m_allGlyphsFound = 0;
    return;
  }
  // One record per character: a surrogate pair is one character, so a run
  // may hold fewer records than units.
  int count = 0;
  for (int i = 0; i < length; ++count) {
    FT_ULong code = NextCharacter(text, length, &i);
    // An unpaired surrogate is no character: missing even from a face that maps it.
    FT_UInt index = IsSurrogate(code) ? 0 : FT_Get_Char_Index(m_face, code);
    m_glyphs[count] = TGlyph_{index, 0, 0, m_face};
    if (m_glyphs[count].glyphIndex == 0) m_allGlyphsFound = 0;
  }
  m_glyphCount = count;
}

void FontFreeType::UTF8ToGlyphIndex(const unsigned char* text, int length) {
  if (!NewRecords(length)) return;
  // Each byte is one code point (U+0000 to U+00FF); there is no multi-byte decoding.
  for (int i = 0; i < m_glyphCount; ++i)
    m_glyphs[i] = TGlyph_{FT_Get_Char_Index(m_face, text[i]), 0, 0, m_face};
}

int FontFreeType::LayoutGlyphs() {
  if (m_glyphCount < 1) return 0;
  int64_t pen = 0;
  for (int i = 0; i < m_glyphCount; ++i) {
    TGlyph_& record = m_glyphs[i];
    if (record.glyphIndex >= CacheSize()) AllocCache(static_cast<int>(record.glyphIndex));
    if (record.face != m_face)
      FT_Set_Char_Size(record.face, m_pointSize * 64, m_pointSize * 64, 0, 0);
    record.x = ClampTo32(pen);
    record.y = 0;
    pen += m_cache[record.glyphIndex].SetGlyph(record.face, static_cast<int>(record.glyphIndex),
                                               m_pointSize, kLoadNoBitmap);
  }
  return ClampTo32(pen >> 6);
}

void FontFreeType::AllocCache(int glyphIndex) {
  int newSize = glyphIndex + 1;
  if (newSize < kMinCacheSize) newSize = kMinCacheSize;
  if (CacheSize() >= static_cast<unsigned>(newSize)) return;
  m_cache.resize(static_cast<size_t>(newSize));  // entries move over with their outlines
}

int FontFreeType::SetFont(FontFreeType* other, TGlyph_& glyph, int charCode) {
  if (other == nullptr || other->m_face == nullptr) return 0;
  FT_UInt index = FT_Get_Char_Index(other->m_face, charCode);
  if (index == 0) return 0;
  glyph.glyphIndex = index;
  glyph.face = other->m_face;
  return 1;
}

int FontFreeType::Flush() {
  m_glyphs.reset();
  m_glyphCount = 0;
  return 0;
}

void FontFreeType::Draw(TextBlitFunc blit, WMClientInterface* client, EI_TextInfo* info, void* dest,
                        int destWidth, int destHeight) {
  for (int i = 0; i < m_glyphCount; ++i) {
    const TGlyph_& record = m_glyphs[i];
    if (record.glyphIndex >= CacheSize()) continue;
    const GlyphCache& entry = m_cache[record.glyphIndex];
    if (entry.m_glyph == nullptr) continue;
    if (!DrawGlyph(record, entry, blit, client, info, dest, destWidth, destHeight)) return;
  }
}

bool FontFreeType::DrawGlyph(const TGlyph_& record, const GlyphCache& entry, TextBlitFunc blit,
                             WMClientInterface* client, EI_TextInfo* info, void* dest,
                             int destWidth, int destHeight) {
  FT_Matrix matrix = ToFT(m_matrix);
  FT_Vector delta{record.x, record.y};
  FT_Vector_Transform(&delta, &matrix);
  FT_Vector fraction{delta.x & 63, delta.y & 63};
  RenderedGlyph fresh;
  const RenderedGlyph* glyph = Rendered(record, entry, matrix, fraction, &fresh);
  if (glyph == nullptr || glyph->width == 0) return true;

  // FreeType renders no glyph whose box reaches beyond 16-bit pixel
  // coordinates; at its true position such a glyph stays undrawn as well.
  int64_t left = glyph->left + WholePixels(delta.x), top = glyph->top + WholePixels(delta.y);
  if (left < -0x8000 || left + glyph->width > 0x7FFF || top - glyph->rows < -0x8000 || top > 0x7FFF)
    return true;
  return blit(client, info, const_cast<unsigned char*>(glyph->coverage.data()),
              static_cast<int>(left), static_cast<int>(-top), glyph->width, glyph->rows, dest,
              destWidth, destHeight);
}

const RenderedGlyph* FontFreeType::Rendered(const TGlyph_& record, const GlyphCache& entry,
                                            const FT_Matrix& matrix, const FT_Vector& fraction,
                                            RenderedGlyph* fresh) {
  // The key names this font's face: an outline another face lent the entry
  // (see SetFont) is drawn uncached, as the key could not tell it apart.
  bool cacheable = entry.m_face == m_face;
  RenderedGlyphKey key{m_face, record.glyphIndex, entry.m_size,
                       static_cast<uint8_t>(fraction.x), static_cast<uint8_t>(fraction.y),
                       m_matrix.xx, m_matrix.xy, m_matrix.yx, m_matrix.yy};
  RenderedGlyphCache& cache = RenderedGlyphCache::Shared();
  const RenderedGlyph* glyph = cacheable ? cache.Find(key) : nullptr;
  if (glyph != nullptr) return glyph;
  if (!RenderOutline(entry.m_glyph, matrix, fraction, fresh)) return nullptr;
  glyph = cacheable ? cache.Insert(key, std::move(*fresh)) : nullptr;
  return glyph != nullptr ? glyph : fresh;
}

void FontFreeType::Metrics(int pointSize, int& ascent, int& descent, int& halfMaxAdvance) {
  ascent = descent = halfMaxAdvance = 0;
  if (m_face == nullptr) return;
  SetPointSize(pointSize);
  if (m_face->size == nullptr) return;
  const FT_Size_Metrics& m = m_face->size->metrics;
  ascent = static_cast<int>(m.ascender >> 6);
  descent = static_cast<int>(((m.ascender & 63) - m.descender + 31) >> 6);
  halfMaxAdvance = static_cast<int>((m.max_advance / 2) >> 6);
}

}  // namespace vz
