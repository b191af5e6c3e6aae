#pragma once
// Set-ups shared by the text tests: temporary font folders holding real
// Debian fonts under the device's file names, an interface object bound to a
// recording host, and small conversions.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "harness/RecordingHost.h"
#include "si/SIInterface.h"
#include "text/FontFreeType.h"
#include "text/FontSource.h"
#include "vorazaduz/Text.h"

namespace vz {

namespace vzt {

// A Debian font file by its path under the system font folder (for example
// "truetype/dejavu/DejaVuSans.ttf"); empty when it is not installed.
std::string DebianFont(const std::string& relative);
std::string CorpusFont(const std::string& name);  // empty when absent

// A fresh directory, removed with its contents at destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return m_path; }
  std::string File(const std::string& name) const { return m_path + "/" + name; }
  void Write(const std::string& name, const std::vector<unsigned char>& bytes) const;

 private:
  std::string m_path;
};

// A system font folder that the library is pointed at (VZ_SYSTEM_FONTS).
class SystemFonts {
 public:
  SystemFonts();
  // Links `deviceName` to a Debian font; false when that font is missing.
  bool Add(const std::string& deviceName, const std::string& debianRelative);
  // The usual set: sans regular and bold, serif regular, the fallback.
  bool AddStandardSet();
  const TempDir& Dir() const { return m_dir; }

 private:
  TempDir m_dir;
};

extern const char kSans[];      // DejaVuSans.ttf
extern const char kSansBold[];  // DejaVuSans-Bold.ttf
extern const char kSerif[];     // DejaVuSerif.ttf
extern const char kFallback[];  // DroidSansFallbackFull.ttf

// fontTools' table directory of font `index` of a font file: the number of
// fonts in the file and the records. False when fontTools cannot read it.
bool FontToolsTables(const std::string& path, int index, uint32_t* count,
                     std::vector<FontTableRecord>* tables);

// Writes a TrueType font (make_font.py) whose only characters are `codes`,
// each a box with its own advance; false when fontTools cannot.
bool WriteBoxFont(const std::string& path, const std::vector<unsigned>& codes);

// A font of the library made from a font file; null when it cannot load.
std::unique_ptr<FontFreeType> LoadFont(const std::string& path);

// A face opened with FreeType directly, for FreeType's own answers.
class FreeTypeReference {
 public:
  explicit FreeTypeReference(const std::string& path);
  ~FreeTypeReference();
  FreeTypeReference(const FreeTypeReference&) = delete;
  FreeTypeReference& operator=(const FreeTypeReference&) = delete;
  FT_Library Library() { return m_lib; }
  FT_Face Face() { return m_face; }
  void Size(int px);
  int Advance(unsigned code);  // 26.6, the low 16 bits
  // Whole pixels: the sum of the characters' advances.
  int WidthOfCodes(const std::vector<unsigned>& codes, int px);
  int Width(const std::vector<unsigned short>& text, int px);  // one character a unit
  int Width(const std::string& text, int px);
  unsigned CharWithGlyphIndex(unsigned wanted);  // 0 when none maps to it
  // Draws the characters unturned along the baseline at `info`'s origin,
  // each glyph loaded and rendered by FreeType and blended by the text blit.
  void Draw(const std::vector<unsigned>& codes, int px, EI_TextInfo* info, struct Pixels* pixels);

 private:
  FT_Library m_lib = nullptr;
  FT_Face m_face = nullptr;
};

// The library's "FONT" log lines while it lives, each as "P/FONT: text"
// (P the priority letter).
class FontLog {
 public:
  FontLog();
  ~FontLog();
  FontLog(const FontLog&) = delete;
  FontLog& operator=(const FontLog&) = delete;
  std::vector<std::string> Lines() const;

 private:
  mutable std::mutex m_lock;
  std::vector<std::string> m_lines;
};

// An interface object that a recording host hands out, and the engine
// handle leading to it. Fonts created through it are destroyed at the end.
struct TextInstance {
  TextInstance();
  ~TextInstance();
  void* CreateFont(const char* name, bool bold = false, bool italic = false);

  vzh::RecordingHost host;
  SIInterface si;
  VZ_Object handle;
  std::vector<void*> fonts;
};

// 16-bit units of an ASCII or already-split text, and texts built on them.
std::vector<unsigned short> U16(const std::string& ascii);
// The UTF-16 units of code points, those beyond U+FFFF as surrogate pairs.
std::vector<unsigned short> EncodeUtf16(const std::vector<unsigned>& codes);
EI_Text Utf16Text(const std::vector<unsigned short>& units);
EI_Text Latin1Text(const std::string& text);
EI_TextInfo TextInfo(int originX, int originY, int width, int height, int angle = 0);

// An RGB565 buffer with the stride the text functions use for a caller's
// buffer (two bytes a pixel, rows rounded up to four bytes).
struct Pixels {
  Pixels(int width, int height, uint16_t fill = 0xFFFF);
  uint16_t& At(int x, int y) { return data[static_cast<size_t>(y) * rowUnits + x]; }
  int Changed(uint16_t background = 0xFFFF) const;  // pixels other than background
  int width, height, rowUnits;
  std::vector<uint16_t> data;
};

}  // namespace vzt

}  // namespace vz
