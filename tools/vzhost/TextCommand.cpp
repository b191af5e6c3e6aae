// vzhost text and vzhost fonttables, and the device-text demo scenario: text
// drawn by the library into an RGB565 buffer and saved as PNG, and the
// private font's tables as the engine's text engine reads them.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "harness/ImageFixtures.h"
#include "harness/Library.h"
#include "harness/SoundFixtures.h"
#include "util/Settings.h"
#include "vorazaduz/Text.h"
#include "vzhost/Command.h"
#include "vzhost/Console.h"
#include "vzhost/DemoFiles.h"
#include "vzhost/Invocation.h"

namespace {

namespace fs = std::filesystem;

// A folder of Debian fonts under the device's file names, used when the
// user named no system font folder (a desktop lacks the device's).
class DesktopFonts {
 public:
  // Returns true once VZ_SYSTEM_FONTS names a folder that has DroidSans.ttf. Both callers run it
  // before they start the library, so the variable is in place by the time a font is created.
  bool Arrange() {
    // A folder the user named is used as it is.
    const char* configured = std::getenv("VZ_SYSTEM_FONTS");
    // An empty value counts as unset. A named folder without DroidSans.ttf is a failure and does
    // not fall back to the Debian fonts, so a wrong path gets reported.
    if (configured != nullptr && *configured != '\0')
      return fs::exists(fs::path(configured) / "DroidSans.ttf");
    fs::path debian = VZ_DEBIAN_FONTS_DIR;
    if (debian.empty() || !fs::exists(debian / "truetype/dejavu/DejaVuSans.ttf")) return false;
    std::string pattern = (fs::temp_directory_path() / "vzhost-fonts.XXXXXX").string();
    // mkdtemp replaces the X characters in place, which is why it gets the string's own buffer.
    // m_dir is set only after it succeeds, so the destructor has nothing to remove when no folder
    // was made.
    if (mkdtemp(&pattern[0]) == nullptr) return false;
    m_dir = pattern;
    const char* links[][2] = {{"DroidSans.ttf", "truetype/dejavu/DejaVuSans.ttf"},
                              {"DroidSans-Bold.ttf", "truetype/dejavu/DejaVuSans-Bold.ttf"},
                              {"DroidSans-Italic.ttf", "truetype/dejavu/DejaVuSans-Oblique.ttf"},
                              {"DroidSans-BoldItalic.ttf", "truetype/dejavu/DejaVuSans-BoldOblique.ttf"},
                              {"DroidSerif-Regular.ttf", "truetype/dejavu/DejaVuSerif.ttf"},
                              {"DroidSerif-Bold.ttf", "truetype/dejavu/DejaVuSerif-Bold.ttf"},
                              {"DroidSansFallback.ttf", "truetype/droid/DroidSansFallbackFull.ttf"}};
    std::error_code ignored;
    // Only DejaVuSans.ttf was required above. Any other font that is not installed is left out,
    // and a link that cannot be made is skipped without failing the whole arrangement.
    for (auto& link : links)
      if (fs::exists(debian / link[1])) fs::create_symlink(debian / link[1], m_dir / link[0], ignored);
    setenv("VZ_SYSTEM_FONTS", m_dir.c_str(), 1);
    vzh::Console::Get().Message("system fonts: Debian fonts under the device's names in " + m_dir.string());
    return true;
  }
  // remove_all deletes the links and not the fonts they point to, and the error_code overload
  // keeps a failure from throwing out of a destructor. Callers declare this object before the
  // harness, so the links outlive the library that reads through them.
  ~DesktopFonts() {
    std::error_code ignored;
    if (!m_dir.empty()) fs::remove_all(m_dir, ignored);
  }

 private:
  // Empty unless Arrange made the folder itself, so a folder the user named is never deleted.
  fs::path m_dir;
};

// UTF-8 to UTF-16; malformed bytes become U+FFFD.
std::vector<unsigned short> Utf16FromUtf8(const std::string& s) {
  std::vector<unsigned short> out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The count of continuation bytes the lead byte announces, or -1 for a byte that cannot start
    // a character. For example 0xE4 >> 4 is 14, which gives 2.
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    unsigned long code = extra == 0 ? c : extra == 1 ? c & 31 : extra == 2 ? c & 15 : c & 7;
    // The sign test comes first because adding -1 to an unsigned index would give a meaningless
    // position.
    bool ok = extra >= 0 && i + extra < s.size();
    for (int k = 1; ok && k <= extra; ++k) {
      unsigned char next = static_cast<unsigned char>(s[i + k]);
      ok = (next >> 6) == 2;
      code = code << 6 | (next & 63);
    }
    // A malformed sequence uses up only its first byte, and the next one is tried as a new lead.
    // The bytes E4 41 therefore give U+FFFD followed by 'A', so no good character after a broken
    // one is lost.
    i += ok ? extra + 1 : 1;
    if (!ok || code > 0x10FFFF) code = 0xFFFD;
    if (code >= 0x10000) {
      // A code above 0xFFFF becomes a surrogate pair. U+1F600 less 0x10000 is 0xF600, whose upper
      // ten bits 0x3D give 0xD83D and whose lower ten bits 0x200 give 0xDE00. Such a character
      // counts as two units in the lengths passed to the library.
      out.push_back(static_cast<unsigned short>(0xD800 + ((code - 0x10000) >> 10)));
      out.push_back(static_cast<unsigned short>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<unsigned short>(code));
    }
  }
  return out;
}

// An RGB565 buffer with the stride the library uses for a caller's buffer.
struct Canvas {
  // A row is rounded up to a multiple of four bytes, then counted in 16-bit units: width 5 is 10
  // bytes, rounded to 12, so 6 units with one of padding. Pixels start as 0xFFFF, which is white
  // in RGB565.
  Canvas(int w, int h) : width(w), height(h), rowUnits(((w * 2 + 3) & ~3) / 2),
                         pixels(static_cast<size_t>(rowUnits) * h, 0xFFFF) {}
  // Counts the pixels that are no longer white in rows y0 up to but not including y1. The range is
  // clamped to the canvas and the padding is left out, so text drawn in white would count as
  // nothing.
  int Drawn(int y0, int y1) const {
    int n = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, height); ++y)
      for (int x = 0; x < width; ++x) n += pixels[static_cast<size_t>(y) * rowUnits + x] != 0xFFFF;
    return n;
  }
  // Members are initialised in the order they are declared, so rowUnits must stay ahead of pixels,
  // whose size is computed from it.
  int width, height, rowUnits;
  std::vector<uint16_t> pixels;
};

// The canvas widened to 8-bit RGB, written with a fast zlib level.
bool WritePng(const std::string& path, const Canvas& canvas) {
  vzh::PngFixture png;
  png.width = static_cast<uint32_t>(canvas.width);
  png.height = static_cast<uint32_t>(canvas.height);
  png.colourType = 2;
  png.zlibLevel = vzh::kToolPngZlibLevel;
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) {
      // Rows are stepped by rowUnits but read only up to width, so padding never reaches the
      // image.
      uint16_t p = canvas.pixels[static_cast<size_t>(y) * canvas.rowUnits + x];
      // Each channel's top bits are repeated in its new low bits, so the full range is kept: red
      // 31 becomes 248 | 7 = 255, where a plain shift would stop at 248 and turn the white
      // background grey.
      png.samples.push_back(static_cast<uint8_t>((p >> 11) << 3 | (p >> 13)));
      png.samples.push_back(static_cast<uint8_t>(((p >> 5) & 63) << 2 | ((p >> 9) & 3)));
      png.samples.push_back(static_cast<uint8_t>((p & 31) << 3 | ((p >> 2) & 7)));
    }
  }
  vzh::Bytes encoded = vzh::EncodePng(png);
  return !encoded.empty() && vzh::WriteFile(path, encoded);
}

// All values start at zero, so one that the library leaves unwritten reads as 0.
struct Metrics {
  unsigned long width = 0;
  short ascent = 0, descent = 0;
  unsigned short halfMaxAdvance = 0;
};

// No font is passed, so the numbers are for the font the library has selected. CreateFont has to
// succeed first.
Metrics Measure(vzh::Harness& h, unsigned short size, const EI_Text& text) {
  SI_TextRenderingFncs& t = h.library.T().initTextRenderingFncsTable;
  Metrics m;
  t.SI_GetTextWidth(h.Handle(), size, &text, &m.width);
  t.SI_GetFontMetrics(h.Handle(), size, &m.ascent, &m.descent, &m.halfMaxAdvance);
  return m;
}

// Returns null unless the library answers 1. The caller owns the font and gives it back with
// SI_DestroyFont while the library is still running.
void* CreateFont(vzh::Harness& h, const std::string& name, bool bold, bool italic) {
  std::vector<unsigned short> units = Utf16FromUtf8(name);
  // The text points into `units` and the font info points to the text, so both have to stay alive
  // until the call returns.
  EI_Text text{units.data(), 2, 0, static_cast<int32_t>(units.size())};
  EI_FontInfo info{&text, 0, static_cast<uint8_t>(bold), static_cast<uint8_t>(italic)};
  void* font = nullptr;
  return h.library.T().initTextRenderingFncsTable.SI_CreateFont(h.Handle(), &info, &font) == 1
             ? font
             : nullptr;
}

// The origin that puts the whole (rotated) run inside a canvas with a
// margin, and the canvas size it needs. The library turns a run by the
// engine's angle clockwise on the screen.
void FitRun(const Metrics& m, int angle, int margin, int* originX, int* originY, int* w, int* h) {
  // The run's box is taken around its baseline origin with y growing downwards, so its top is at
  // -ascent. At angle 0, with width 100, ascent 20, descent 5 and margin 8, the origin becomes (8,
  // 28) and the canvas 116 by 41.
  double a = angle * 3.14159 / 180.0;
  double corners[4][2] = {{0, -double(m.ascent)}, {double(m.width), -double(m.ascent)},
                          {0, double(m.descent)}, {double(m.width), double(m.descent)}};
  // Starting from 0 keeps the origin itself inside the box, along with the four corners.
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  for (auto& c : corners) {
    double x = c[0] * std::cos(a) - c[1] * std::sin(a);
    double y = c[0] * std::sin(a) + c[1] * std::cos(a);
    minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
  }
  *originX = margin - static_cast<int>(std::floor(minX));
  *originY = margin - static_cast<int>(std::floor(minY));
  *w = static_cast<int>(std::ceil(maxX - minX)) + 2 * margin;
  *h = static_cast<int>(std::ceil(maxY - minY)) + 2 * margin;
}

void DrawLine(vzh::Harness& h, Canvas& canvas, const std::vector<unsigned short>& units, int size,
              int x, int y, int angle, unsigned color) {
  // Draws with the selected font. x and y are the baseline origin, as FitRun computes it, and not
  // the top left corner of the text.
  EI_Text text{units.data(), 2, 0, static_cast<int32_t>(units.size())};
  EI_TextInfo info{};
  // The info fields are 16 bits wide. Canvas sides are at most 4096 in this file, so the clip
  // limits fit.
  info.originX = static_cast<int16_t>(x);
  info.originY = static_cast<int16_t>(y);
  info.clipXMax = static_cast<int16_t>(canvas.width);
  info.clipYMax = static_cast<int16_t>(canvas.height);
  // The casts keep the low eight bits, so 0x0040C0 splits into red 0, green 64 and blue 192.
  info.red = static_cast<uint8_t>(color >> 16);
  info.green = static_cast<uint8_t>(color >> 8);
  info.blue = static_cast<uint8_t>(color);
  info.angle = static_cast<int16_t>(angle);
  // The library writes straight into the pixels and is told only width and height, not the stride.
  // The row rounding in Canvas must therefore match the library's own, or the lines come out
  // sheared.
  h.library.T().initTextRenderingFncsTable.SI_DeviceTextOut(
      h.Handle(), static_cast<unsigned short>(size), &text, &info, canvas.pixels.data(),
      canvas.width, canvas.height);
}

// Exit statuses of the text command alone. The fonttables command uses 4 and 5 for other failures,
// so a number means something only together with its command.
enum TextStatus { kNoFonts = 4, kNoFont = 5, kWriteFailed = 6 };

// The names the device tells apart; any other name gets its sans font.
bool DeviceKnowsFont(const std::string& name) {
  // This decides only whether RunText prints a notice; the library is given the name as typed
  // either way.
  return name == "sans" || name == "_sans" || name == "_serif";
}

// A width or height of 0 means not given, and RunText then sizes the canvas to the run.
struct TextOptions {
  std::string text, font = "sans", out;
  bool bold = false, italic = false;
  long long size = 24, angle = 0, width = 0, height = 0;
  unsigned long color = 0;
};

// Fills `o` from the command line; returns an error message, empty when fine.
std::string ReadTextOptions(const vzh::Invocation& call, TextOptions* o) {
  // The first problem found ends the reading, so `o` may be only partly filled when a message is
  // returned.
  o->bold = call.Has("bold");
  o->italic = call.Has("italic");
  o->font = call.Value("font", o->font);
  if (call.Has("size") && !vzh::ParseNumber(call.Value("size"), 1, 65535, &o->size))
    return "--size takes a pixel size from 1 to 65535";
  if (call.Has("angle") && !vzh::ParseNumber(call.Value("angle"), -32768, 32767, &o->angle))
    return "--angle takes degrees from -32768 to 32767";
  if (call.Has("color")) {
    std::string value = call.Value("color");
    char* end = nullptr;
    o->color = std::strtoul(value.c_str(), &end, 16);
    // Both tests are needed: the length refuses "12345", and the end pointer refuses "12345G",
    // where the conversion stops at the G.
    if (value.size() != 6 || *end != '\0') return "--color takes six hex digits RRGGBB";
  }
  // Each flag is true only for an option that is present and in range. One message thus covers a
  // lone --width, a lone --height and a value outside the limits.
  bool w = call.Has("width") && vzh::ParseNumber(call.Value("width"), 1, 4096, &o->width);
  bool hgt = call.Has("height") && vzh::ParseNumber(call.Value("height"), 1, 4096, &o->height);
  if ((call.Has("width") || call.Has("height")) && !(w && hgt))
    return "--width and --height go together, each from 1 to 4096";
  o->out = call.Value("output");
  if (o->out.empty()) return "-o OUT.png is required";
  if (call.Operands().size() != 1) return "give exactly one TEXT";
  o->text = call.Operands()[0];
  return "";
}

// The font files this process has mapped (FreeType maps the faces it opens).
std::vector<std::string> MappedFontFiles() {
  std::vector<std::string> files;
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    // Regions without a file have no slash in their line and are skipped. For the others the path
    // runs from the first slash to the end of the line.
    size_t path = line.find('/');
    if (path == std::string::npos) continue;
    std::string file = line.substr(path);
    // One file is usually mapped in several regions, so a name already in the list is not added
    // again. The size test comes first because a shorter name would make size() - 4 wrap around.
    for (const char* ending : {".ttf", ".otf", ".ttc"})
      if (file.size() > 4 && file.compare(file.size() - 4, 4, ending) == 0 &&
          std::find(files.begin(), files.end(), file) == files.end())
        files.push_back(file);
  }
  return files;
}

// Why no font could be loaded: FreeType's reason when the library logged one.
std::string FontFailure(uint64_t mark) {
  // The caller takes `mark` just before it asks for the font, so that an older message is not
  // given as the reason. Only error lines that start with "font " qualify.
  vzh::LogLine line;
  auto fromFreeType = [](const vzh::LogLine& l) {
    return l.priority == 'E' && l.text.compare(0, 5, "font ") == 0;
  };
  if (vzh::Console::Get().NewestLog(mark, fromFreeType, &line)) return line.text;
  return "no usable font file in " + vz::settings::Get("VZ_SYSTEM_FONTS");
}

int RunText(const vzh::Invocation& call) {
  TextOptions o;
  std::string error = ReadTextOptions(call, &o);
  if (!error.empty()) return call.UsageError(error);
  DesktopFonts fonts;
  // Arrange sets the variable only on its way to success, so a value found after a failure was
  // there before and is the one to name in the message.
  if (!fonts.Arrange())
    return vzh::Fail("text", kNoFonts, "no system fonts",
                        std::getenv("VZ_SYSTEM_FONTS") != nullptr
                            ? std::string("no DroidSans.ttf in VZ_SYSTEM_FONTS ") + std::getenv("VZ_SYSTEM_FONTS")
                            : "no Debian fonts either; set VZ_SYSTEM_FONTS to a folder with DroidSans.ttf");
  vzh::Harness h;
  if (!vzh::StartForCommand(h, "text")) return vzh::kNoLibrary;
  // Taken after the library has started and before the font is created, so a file that is mapped
  // later can be put down to the font.
  std::vector<std::string> mappedBefore = MappedFontFiles();
  uint64_t mark = vzh::Console::Get().Mark();
  void* font = CreateFont(h, o.font, o.bold, o.italic);
  if (font == nullptr)
    return vzh::Fail("text", kNoFont, "cannot load a font for '" + o.font + "'", FontFailure(mark));
  if (!DeviceKnowsFont(o.font)) {
    // Kept when no new font file shows up, for example because the chosen one was already mapped.
    // If several are new, the last one is named.
    std::string used = "the device's sans font";
    for (const std::string& file : MappedFontFiles())
      if (std::find(mappedBefore.begin(), mappedBefore.end(), file) == mappedBefore.end()) used = file;
    vzh::Console::Get().Message("vzhost text: no font '" + o.font + "' (the device knows sans and _serif): drawn with " + used);
  }
  std::vector<unsigned short> units = Utf16FromUtf8(o.text);
  EI_Text text{units.data(), 2, 0, static_cast<int32_t>(units.size())};
  Metrics m = Measure(h, static_cast<unsigned short>(o.size), text);
  int x = 0, y = 0, w = 0, hgt = 0;
  // The margin grows with the text: size 24 gives 24 / 4 + 2 = 8 pixels on each side.
  FitRun(m, static_cast<int>(o.angle), static_cast<int>(o.size / 4 + 2), &x, &y, &w, &hgt);
  // A fitted side is capped at 4096, the same limit the options have. The origin still comes from
  // FitRun, so on a smaller canvas the run is cut off at the right or the bottom.
  Canvas canvas(o.width != 0 ? static_cast<int>(o.width) : std::min(w, 4096),
                o.height != 0 ? static_cast<int>(o.height) : std::min(hgt, 4096));
  DrawLine(h, canvas, units, static_cast<int>(o.size), x, y, static_cast<int>(o.angle),
           static_cast<unsigned>(o.color));
  vzh::Print("width %lu ascent %d descent %d halfMaxAdvance %u\n", m.width, m.ascent, m.descent,
                m.halfMaxAdvance);
  // The font goes back before Stop, since both the handle and the function table belong to the
  // running library. The canvas is this command's own memory and can be written afterwards.
  h.library.T().initTextRenderingFncsTable.SI_DestroyFont(h.Handle(), font);
  h.library.Stop();
  if (!WritePng(o.out, canvas))
    return vzh::Fail("text", kWriteFailed, "cannot write " + o.out, std::strerror(errno));
  vzh::Print("wrote %s (%dx%d)\n", o.out.c_str(), canvas.width, canvas.height);
  return vzh::kSuccess;
}

// The big-endian value of `bytes` bytes copied from the whole file at `at`.
bool FileValue(SI_FontSourceFncs& t, vzh::Harness& h, EI_FontSource* s, unsigned long at,
               unsigned long bytes, uint32_t* value) {
  // Room for four bytes, so `bytes` must not be more than 4. On failure `*value` keeps what the
  // caller put in it.
  unsigned char raw[4];
  // Goes in as the number of bytes wanted and comes back as the number copied, so a read past the
  // end of the file shows up as a shorter length.
  unsigned long length = bytes;
  if (t.SI_CopyOTFontData(h.Handle(), s, 0, 0, at, &length, reinterpret_cast<char*>(raw)) != 1 ||
      length != bytes)
    return false;
  *value = 0;
  // The first byte ends up highest: 01 0A gives 0x010A, which is 266.
  for (unsigned long i = 0; i < bytes; ++i) *value = *value << 8 | raw[i];
  return true;
}

std::string TagText(uint32_t tag) {
  std::string text;
  // The highest byte comes first, so 0x676C7966 gives "glyf".
  for (int shift = 24; shift >= 0; shift -= 8) text += static_cast<char>(tag >> shift);
  return text;
}

enum FontTablesStatus { kNoPrivateFont = 4, kNoTable = 5 };

// Lists font 0's table directory: tag, offset, length (the length as the
// copy function reports it). Only `only` when it is not 0.
int ListTables(vzh::Harness& h, EI_FontSource* s, uint32_t only) {
  SI_FontSourceFncs& t = h.library.T().initFontSourceFunctionsTable;
  uint32_t version = 0, dir = 0, count = 0;
  // The result is not tested here: a failed read leaves version at 0, the file is taken for a
  // single font, and reading the table count below decides.
  FileValue(t, h, s, 0, 4, &version);
  const char* damaged = "the table directory cannot be read";
  if (version == 0x74746366 && !FileValue(t, h, s, 12, 4, &dir))  // "ttcf"
    return vzh::Fail("fonttables", kNoPrivateFont, "no font 0 in the collection", damaged);
  // `dir` is where font 0 begins: 0 in a single font, or the first offset stored in a collection's
  // header. The table count is 4 bytes into it.
  if (!FileValue(t, h, s, dir + 4UL, 2, &count))
    return vzh::Fail("fonttables", kNoPrivateFont, "no font 0", damaged);
  bool found = false;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t tag = 0, offset = 0;
    // The directory has a 12-byte header and 16-byte records, with the tag at 0 and the offset at
    // 8. With dir 0, record 2 starts at 44 and its offset field is at 52.
    unsigned long record = dir + 12UL + 16UL * i;
    if (!FileValue(t, h, s, record, 4, &tag) || !FileValue(t, h, s, record + 8, 4, &offset)) break;
    if (only != 0 && tag != only) continue;
    unsigned long length = 0;
    // With no buffer to copy into, the call only reports the table's length.
    t.SI_CopyOTFontData(h.Handle(), s, 0, tag, 0, &length, nullptr);
    vzh::Print("%s %u %lu\n", TagText(tag).c_str(), offset, length);
    found = true;
    if (only == 0) continue;
    unsigned char head[16];
    // The capacity goes in and the count copied comes out, so a table shorter than 16 bytes prints
    // just the bytes it has.
    unsigned long n = sizeof head;
    if (t.SI_CopyOTFontData(h.Handle(), s, 0, tag, 0, &n, reinterpret_cast<char*>(head)) == 1) {
      for (unsigned long k = 0; k < n; ++k) vzh::Print("%02x%s", head[k], k + 1 < n ? " " : "\n");
    }
  }
  if (only != 0 && !found)
    return vzh::Fail("fonttables", kNoTable, "no table '" + TagText(only) + "'", "not in font 0's directory");
  return vzh::kSuccess;
}

int RunFontTables(const vzh::Invocation& call) {
  uint32_t only = 0;
  if (call.Has("table")) {
    std::string tagText = call.Value("table");
    if (tagText.empty() || tagText.size() > 4) return call.UsageError("a tag has 1 to 4 characters");
    // Tags are four characters padded with spaces, so "CFF" is looked up as 0x43464620.
    tagText.resize(4, ' ');
    // The cast to unsigned char keeps a byte above 0x7F from being sign-extended over the
    // characters already shifted in.
    for (char c : tagText) only = only << 8 | static_cast<unsigned char>(c);
  }
  if (!call.Operands().empty()) return call.UsageError("unexpected argument '" + call.Operands()[0] + "'");
  vzh::Harness h;
  if (!vzh::StartForCommand(h, "fonttables")) return vzh::kNoLibrary;
  SI_FontSourceFncs& t = h.library.T().initFontSourceFunctionsTable;
  const unsigned short family[] = {'C', 'o', 'r', 'i', 'n', ' ', 'T', 'e', 'x', 't', 0};
  // The length of 10 leaves out the closing zero.
  EI_Text name{family, 2, 0, 10};
  EI_FontInfo info{&name, 0, 0, 0};
  EI_FontSource* source = nullptr;
  t.SI_NewFontSource(h.Handle(), &info, &source);
  if (source == nullptr || t.SI_StartFontAccess(h.Handle(), source) != 1) {
    // Access never started on this path, so the source is freed without SI_EndFontAccess.
    if (source != nullptr) t.SI_FreeFontSource(h.Handle(), source);
    return vzh::Fail("fonttables", kNoPrivateFont,
                        "no private font " + vz::settings::Get("VZ_PLAYER_DATA_DIR") + "/font.otf",
                        "missing, or not an OpenType font or collection");
  }
  // The status is kept until the end, so that access is ended, the source freed and the library
  // stopped even when the table was not found.
  int status = ListTables(h, source, only);
  t.SI_EndFontAccess(h.Handle(), source);
  t.SI_FreeFontSource(h.Handle(), source);
  h.library.Stop();
  return status;
}

// Three lines into one image: plain, rotated, and a run of CJK characters
// that only the fallback font has (a run goes wholly to one font, so its
// Latin label is drawn as a run of its own).
bool DemoDeviceText() {
  DesktopFonts fonts;
  if (!fonts.Arrange()) {
    vzh::Print("no system fonts: set VZ_SYSTEM_FONTS\n");
    return false;
  }
  vzh::Harness h;
  void* font = h.Start() ? CreateFont(h, "sans", false, false) : nullptr;
  if (font == nullptr) {
    vzh::Print("cannot start the library or load a font\n");
    return false;
  }
  Canvas canvas(480, 200);
  std::vector<unsigned short> plain = Utf16FromUtf8("Device text: FreeType into RGB565");
  std::vector<unsigned short> label = Utf16FromUtf8("Fallback:");
  // Five sequences of three bytes each, so five UTF-16 units. At size 22 the closing check asks
  // for a run at least 5 * 22 = 110 pixels wide.
  std::vector<unsigned short> cjk = Utf16FromUtf8("\xE4\xBD\xA0\xE5\xA5\xBD\xEF\xBC\x8C\xE4\xB8\x96\xE7\x95\x8C");
  std::vector<unsigned short> turned = Utf16FromUtf8("turned by 15 degrees");
  EI_Text labelText{label.data(), 2, 0, static_cast<int32_t>(label.size())};
  EI_Text cjkText{cjk.data(), 2, 0, static_cast<int32_t>(cjk.size())};
  unsigned long labelWidth = Measure(h, 22, labelText).width, cjkWidth = Measure(h, 22, cjkText).width;
  DrawLine(h, canvas, plain, 22, 10, 32, 0, 0x000000);
  DrawLine(h, canvas, label, 22, 10, 72, 0, 0x000000);
  // The run starts 8 pixels after the end of the label, which itself starts at x = 10.
  DrawLine(h, canvas, cjk, 22, 18 + static_cast<int>(labelWidth), 72, 0, 0x0040C0);
  DrawLine(h, canvas, turned, 20, 40, 110, 15, 0xC02000);
  // The bands sit around the baselines at 32, 72 and 110. The last one reaches the bottom edge
  // because the turned run slopes downwards.
  int lines[3] = {canvas.Drawn(0, 40), canvas.Drawn(45, 85), canvas.Drawn(90, 200)};
  vzh::Print("pixels drawn per line: %d, %d, %d\n", lines[0], lines[1], lines[2]);
  vzh::Print("fallback run: %zu characters, %lu px wide\n", cjk.size(), cjkWidth);
  std::string out = vzh::DemoFile("device-text.png");
  bool written = !out.empty() && WritePng(out, canvas);
  vzh::Print("image: %s%s\n", out.empty() ? "(no folder to write into)" : out.c_str(),
                written ? "" : " (not written)");
  h.library.T().initTextRenderingFncsTable.SI_DestroyFont(h.Handle(), font);
  h.library.Stop();
  // The fallback's CJK glyphs are a full em wide; the selected font's
  // placeholder glyphs would be narrower.
  return written && lines[0] > 0 && lines[1] > 0 && lines[2] > 0 && cjkWidth >= cjk.size() * 22;
}

}  // namespace

// The option names here must match the strings that ReadTextOptions asks for, and each TextStatus
// value has its line in the status list.
VZHOST_COMMAND("text", "TEXT", "draw TEXT with a system font into a PNG, printing its metrics",
               {{"output", 'o', "OUT.png", "the image to write (required)"},
                {"font", 0, "NAME", "sans (default) or _serif; another name gets the sans font"},
                {"bold", 0, nullptr, "bold face"},
                {"italic", 0, nullptr, "italic face"},
                {"size", 0, "N", "pixel size, 1 to 65535 (default 24)"},
                {"angle", 0, "D", "turn the run by D degrees clockwise"},
                {"color", 0, "RRGGBB", "text colour (default 000000)"},
                {"width", 0, "W", "canvas width; with --height (default: fits the run)"},
                {"height", 0, "H", "canvas height; with --width"}},
               {{kNoFonts, "no system fonts: VZ_SYSTEM_FONTS has no DroidSans.ttf (unset: no Debian fonts)"},
                {kNoFont, "no font could be loaded (the file is missing or damaged)"},
                {kWriteFailed, "the image could not be written"}},
               RunText);
VZHOST_COMMAND("fonttables", "", "list the tables of font.otf in VZ_PLAYER_DATA_DIR: TAG OFFSET LENGTH",
               {{"table", 't', "TAG", "only this table, with its first bytes"}},
               {{kNoPrivateFont, "no private font: font.otf missing or not an OpenType font"},
                {kNoTable, "the font has no such table"}},
               RunFontTables);
VZHOST_DEMO("device text", 70, DemoDeviceText);
