// The text rendering entry points: font choice and selection, drawing into
// RGB565 and measuring.
#include "si/SIInterface.h"
#include "text/DeviceText.h"
#include "text/FontFreeType.h"
#include "text/TextBlit.h"
#include "util/Settings.h"

using namespace vz;

namespace {

// A run that can be laid out: the engine may hand over null text.
bool HasCharacters(const EI_Text* text) {
  return text != nullptr && text->characters != nullptr && text->length > 0;
}

void LoadFallbackFont() {
  SI_MorvaString file("DroidSansFallback.ttf");
  // Kept by the interface until the last font goes (SI_DestroyFont deletes it).
  SIInterface::m_fontFallback =
      FontFreeType::FindFont(vz::settings::Get("VZ_SYSTEM_FONTS").c_str(), file).release();
}

}  // namespace

int SIInterface::SI_CreateFont(VZ_Object* handle, const EI_FontInfo* info, void** font) {
  SIInterface* si = From(handle);
  if (si == nullptr || info == nullptr || font == nullptr) return 0;
  const EI_Text* name = info->name;
  char* request = name != nullptr
                      ? UTF16ToChar(static_cast<const char*>(name->characters), name->length)
                      : UTF16ToChar(nullptr, 0);
  if (request == nullptr) return 0;
  char* path = ChooseFontFile(request, info->bold != 0, info->italic != 0);
  delete[] request;
  if (path == nullptr) return 0;
  // Handed to the engine as its font handle; it gives it back to SI_DestroyFont.
  si->m_selectedFont = FontFreeType::FindFont(SI_MorvaString(path)).release();
  delete[] path;
  if (si->m_selectedFont == nullptr) return 0;
  *font = si->m_selectedFont;
  if (++m_fontCount == 1) LoadFallbackFont();
  return 1;
}

int SIInterface::SI_SelectFont(VZ_Object* handle, void* font) {
  SIInterface* si = From(handle);
  if (si == nullptr || font == nullptr) return 0;
  si->m_selectedFont = static_cast<UnixFont*>(font);
  return 1;
}

int SIInterface::SI_DestroyFont(VZ_Object* handle, void* font) {
  if (font == nullptr) return 1;
  // A destroyed font must not stay selected: the next text call would use it.
  SIInterface* si = From(handle);
  if (si != nullptr && si->m_selectedFont == font) si->m_selectedFont = nullptr;
  delete static_cast<UnixFont*>(font);  // the engine's handle from SI_CreateFont
  if (--m_fontCount == 0 && m_fontFallback != nullptr) {
    delete m_fontFallback;
    m_fontFallback = nullptr;
  }
  return 1;
}

int SIInterface::SI_DeviceTextOut(VZ_Object* handle, unsigned short pointSize, const EI_Text* text,
                                  EI_TextInfo* info, void* dest, int destWidth, int destHeight) {
  SIInterface* si = From(handle);
  if (si == nullptr || si->m_selectedFont == nullptr || info == nullptr || !HasCharacters(text))
    return 1;
  int width = 0;
  UnixFont* font = LayoutRun(si->m_selectedFont, m_fontFallback, text, pointSize,
                             LayoutAngle(info->angle), &width);
  font->Draw(BlitToFrameBuf, HostOf(handle), info, dest, destWidth, destHeight);
  return 1;
}

int SIInterface::SI_GetTextWidth(VZ_Object* handle, unsigned short pointSize, const EI_Text* text,
                                 unsigned long* width) {
  if (width == nullptr) return 1;
  *width = 0;
  SIInterface* si = From(handle);
  if (si == nullptr || si->m_selectedFont == nullptr || !HasCharacters(text)) return 1;
  int pixels = 0;
  LayoutRun(si->m_selectedFont, m_fontFallback, text, pointSize, 0, &pixels);
  *width = static_cast<unsigned long>(pixels);
  return 1;
}

void SIInterface::SI_GetFontMetrics(VZ_Object* handle, unsigned short pointSize, short* ascent,
                                    short* descent, unsigned short* halfMaxAdvance) {
  int a = 0, d = 0, h = 0;
  SIInterface* si = From(handle);
  if (si != nullptr && si->m_selectedFont != nullptr) si->m_selectedFont->Metrics(pointSize, a, d, h);
  if (ascent != nullptr) *ascent = static_cast<short>(a);
  if (descent != nullptr) *descent = static_cast<short>(d);
  if (halfMaxAdvance != nullptr) *halfMaxAdvance = static_cast<unsigned short>(h);
}

void SIInterface::SI_BeginTextDraw(VZ_Object* handle) {}

void SIInterface::SI_EndTextDraw(VZ_Object* handle) {}

void SIInterface::SelectSingleFont(WMClientInterface* host, int font) {}
