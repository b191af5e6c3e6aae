#include "text/GlyphCache.h"

#include <utility>

namespace vz {

GlyphCache::~GlyphCache() {
  if (m_glyph != nullptr) FT_Done_Glyph(m_glyph);
}

GlyphCache::GlyphCache(GlyphCache&& other) noexcept
    : m_glyph(std::exchange(other.m_glyph, nullptr)),
      m_advance(other.m_advance),
      m_size(other.m_size),
      m_face(other.m_face) {}

GlyphCache& GlyphCache::operator=(GlyphCache&& other) noexcept {
  if (this != &other) {
    Empty();
    m_glyph = std::exchange(other.m_glyph, nullptr);
    m_advance = other.m_advance;
    m_size = other.m_size;
    m_face = other.m_face;
  }
  return *this;
}

void GlyphCache::Empty() {
  if (m_glyph != nullptr) FT_Done_Glyph(m_glyph);
  m_glyph = nullptr;
  m_advance = 0;
  m_size = 0;
  m_face = nullptr;
}

int GlyphCache::SetGlyph(FT_Face face, int glyphIndex, int size, unsigned loadFlags) {
  if (m_size == size) return m_advance;
  Empty();
  if (FT_Load_Glyph(face, glyphIndex, loadFlags) != 0) return 0;
  if (FT_Get_Glyph(face->glyph, &m_glyph) != 0) {
    m_glyph = nullptr;
    return 0;
  }
  m_advance = static_cast<uint16_t>(face->glyph->advance.x & 0xFFFF);
  if (m_advance == 0) {
    // A glyph that does not advance the pen (a combining mark) is never drawn.
    Empty();
    return 0;
  }
  m_size = static_cast<uint16_t>(size);
  m_face = face;
  return m_advance;
}

}  // namespace vz
