/*
 * Stateless steps around a font's layout: narrowing a UTF-16 name, choosing a font file, laying
 * out a run with one font or its fallback, and converting the rotation.
 */
#include "text/DeviceText.h"

#include <sys/stat.h>

#include <new>
#include <string>

#include "text/FontFreeType.h"
#include "util/Settings.h"
#include "util/StringHelpers.h"

namespace vz {

char* UTF16ToChar(const char* text, int length) {
  // Null text or a negative length gives an empty string, not null.
  if (text == nullptr || length < 0) length = 0;
  // The engine gives the length: a name too long to copy fails its font,
  // not the process.
  char* out = new (std::nothrow) char[static_cast<size_t>(length) + 1];
  if (out == nullptr) return nullptr;
  // The high byte is dropped: bytes 41 00 42 00 with length 2 give "AB".
  for (int i = 0; i < length; ++i) out[i] = text[2 * static_cast<size_t>(i)];
  out[length] = '\0';
  return out;
}

char* ChooseFontFile(const char* name, bool bold, bool italic) {
  bool serif = StrEqualNoCase(name, "_serif");
  std::string dir = vz::settings::Get("VZ_SYSTEM_FONTS") + "/";
  std::string family = serif ? "DroidSerif" : "DroidSans";
  const char* suffix = bold && italic ? "-BoldItalic.ttf"
                       : bold         ? "-Bold.ttf"
                       : italic       ? "-Italic.ttf"
                       : serif        ? "-Regular.ttf"
                                      : ".ttf";
  std::string candidates[] = {dir + family + suffix, dir + family + ".ttf"};
  struct stat st;
  // Bold "_serif" tries DroidSerif-Bold.ttf, then DroidSerif.ttf; failing both, DroidSans.ttf is
  // returned without a check that it exists.
  for (const std::string& path : candidates)
    if (lstat(path.c_str(), &st) == 0) return CreateStr(path.c_str());
  return CreateStr((dir + "DroidSans.ttf").c_str());
}

UnixFont* LayoutRun(UnixFont* selected, UnixFont* fallback, const EI_Text* text, int pointSize,
                    int angle, int* width) {
  // Byte runs never reach the fallback: their layout does not update AllGlyphsFound, which would
  // still describe an earlier UTF-16 run.
  if (text->encoding != 2) {
    *width = selected->Layout(static_cast<const unsigned char*>(text->characters), text->length,
                              pointSize, angle);
    return selected;
  }
  // This layout must come first, as it sets the flag tested below.
  const unsigned short* units = static_cast<const unsigned short*>(text->characters);
  *width = selected->Layout(units, text->length, pointSize, angle);
  // FontFreeType is the only kind of font; the fallback takes the whole run,
  // fonts are not mixed within one.
  if (!static_cast<FontFreeType*>(selected)->AllGlyphsFound() && fallback != nullptr) {
    *width = fallback->Layout(units, text->length, pointSize, angle);
    return fallback;
  }
  return selected;
}

int LayoutAngle(int angle) {
  if (angle < 0)
    angle += 360;
  else if (angle > 360)
    angle -= 360;
  // 90 gives 270 and -90 gives 90; 0 gives 360, a full turn.
  return 360 - angle;
}

}  // namespace vz
