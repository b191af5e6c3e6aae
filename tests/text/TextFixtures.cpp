/*
 * Builds the surroundings the text tests run in and computes the results they compare with. A
 * temporary folder is filled with links to installed fonts and announced through VZ_SYSTEM_FONTS,
 * which has to happen before a font is created. TextInstance then drives the entry points as a
 * host would and destroys the fonts it still lists. Expected widths and pixels come from a
 * separate FreeType library and face, sharing just the final blit with the tested code.
 */
#include "tests/text/TextFixtures.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <freetype/ftoutln.h>

#include "android/log.h"
#include "text/TextBlit.h"

namespace vz {

namespace vzt {

const char kSans[] = "truetype/dejavu/DejaVuSans.ttf";
const char kSansBold[] = "truetype/dejavu/DejaVuSans-Bold.ttf";
const char kSerif[] = "truetype/dejavu/DejaVuSerif.ttf";
const char kFallback[] = "truetype/droid/DroidSansFallbackFull.ttf";

// An unreadable file gives an empty string, which the tests take as the sign to skip.
std::string DebianFont(const std::string& relative) {
  std::string path = std::string(VZ_DEBIAN_FONTS_DIR) + "/" + relative;
  return access(path.c_str(), R_OK) == 0 ? path : std::string();
}

std::string CorpusFont(const std::string& name) {
  std::string path = std::string(VZ_SHARED_CORPUS_DIR) + "/fonts/" + name;
  return access(path.c_str(), R_OK) == 0 ? path : std::string();
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vztext.XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs the string's own writable buffer. On failure
  // the path stays empty and the destructor removes nothing.
  char* made = mkdtemp(&pattern[0]);
  m_path = made != nullptr ? made : "";
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Symbolic links are removed without being followed, so the installed fonts they point to
  // survive. The error code form keeps the destructor from throwing.
  if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
}

void TempDir::Write(const std::string& name, const std::vector<unsigned char>& bytes) const {
  FILE* f = std::fopen(File(name).c_str(), "wb");
  if (f == nullptr) return;
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// Each new instance points the variable at its own folder, so the latest one created is in force.
SystemFonts::SystemFonts() { setenv("VZ_SYSTEM_FONTS", m_dir.Path().c_str(), 1); }

// Fails if the installed font is missing or the device name is already taken in the folder.
bool SystemFonts::Add(const std::string& deviceName, const std::string& debianRelative) {
  std::string target = DebianFont(debianRelative);
  return !target.empty() && symlink(target.c_str(), m_dir.File(deviceName).c_str()) == 0;
}

bool SystemFonts::AddStandardSet() {
  return Add("DroidSans.ttf", kSans) && Add("DroidSans-Bold.ttf", kSansBold) &&
         Add("DroidSerif-Regular.ttf", kSerif) && Add("DroidSansFallback.ttf", kFallback);
}

bool FontToolsTables(const std::string& path, int index, uint32_t* count,
                     std::vector<FontTableRecord>* tables) {
  std::string command = std::string(VZ_PYTHON) + " " VZ_TEST_SOURCE_DIR "/text/font_tables.py '" +
                        path + "' " + std::to_string(index);
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  std::string out;
  char chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
  // The exit status is known only after the pipe is closed; output from a failed script is
  // discarded.
  if (pclose(pipe) != 0) return false;
  std::istringstream lines(out);
  lines >> *count;
  FontTableRecord r;
  while (lines >> r.tag >> r.offset >> r.length) tables->push_back(r);
  return !tables->empty();
}

bool WriteBoxFont(const std::string& path, const std::vector<unsigned>& codes) {
  std::string command =
      std::string(VZ_PYTHON) + " " VZ_TEST_SOURCE_DIR "/text/make_font.py '" + path + "'";
  char hex[16];
  for (unsigned c : codes) {
    // Codes are passed in hexadecimal without a prefix: 0x20B9F becomes " 20B9F".
    std::snprintf(hex, sizeof hex, " %X", c);
    command += hex;
  }
  return std::system(command.c_str()) == 0 && access(path.c_str(), R_OK) == 0;
}

std::unique_ptr<FontFreeType> LoadFont(const std::string& path) {
  return FontFreeType::FindFont(SI_MorvaString(path.c_str()));
}

FreeTypeReference::FreeTypeReference(const std::string& path) {
  if (FT_Init_FreeType(&m_lib) == 0) FT_New_Face(m_lib, path.c_str(), 0, &m_face);
}

FreeTypeReference::~FreeTypeReference() {
  // The face goes first, because closing the library also frees its faces.
  if (m_face != nullptr) FT_Done_Face(m_face);
  if (m_lib != nullptr) FT_Done_FreeType(m_lib);
}

// Sizes are in 1/64 point, and a resolution of 0 means 72 dpi, where a point equals a pixel: 16
// becomes 1024.
void FreeTypeReference::Size(int px) { FT_Set_Char_Size(m_face, 0, px * 64, 0, 0); }

int FreeTypeReference::Advance(unsigned code) {
  if (FT_Load_Glyph(m_face, FT_Get_Char_Index(m_face, code), FT_LOAD_NO_BITMAP) != 0) return 0;
  // Keeps the low 16 bits, so an advance of 65600 counts as 64.
  return static_cast<uint16_t>(m_face->glyph->advance.x);
}

int FreeTypeReference::WidthOfCodes(const std::vector<unsigned>& codes, int px) {
  Size(px);
  int pen = 0;
  for (unsigned c : codes) pen += Advance(c);
  // The fraction is dropped once, after the sum: two advances of 620 give 1240 >> 6 = 19, where
  // cutting each would give 18.
  return pen >> 6;
}

int FreeTypeReference::Width(const std::vector<unsigned short>& text, int px) {
  return WidthOfCodes(std::vector<unsigned>(text.begin(), text.end()), px);
}

int FreeTypeReference::Width(const std::string& text, int px) {
  return Width(std::vector<unsigned short>(text.begin(), text.end()), px);
}

unsigned FreeTypeReference::CharWithGlyphIndex(unsigned wanted) {
  FT_UInt index = 0;
  // FreeType reports index 0 at the end of the character map, so a glyph that no character reaches
  // yields 0.
  for (FT_ULong c = FT_Get_First_Char(m_face, &index); index != 0;
       c = FT_Get_Next_Char(m_face, c, &index))
    if (index == wanted) return static_cast<unsigned>(c);
  return 0;
}

void FreeTypeReference::Draw(const std::vector<unsigned>& codes, int px, EI_TextInfo* info,
                             Pixels* pixels) {
  Size(px);
  FT_Pos pen = 0;
  for (unsigned c : codes) {
    if (FT_Load_Glyph(m_face, FT_Get_Char_Index(m_face, c), FT_LOAD_NO_BITMAP) != 0) continue;
    FT_GlyphSlot slot = m_face->glyph;
    FT_Pos advance = static_cast<uint16_t>(slot->advance.x);
    // Moving the outline before rendering keeps the pen's fraction in the edge shading and puts
    // the pen into bitmap_left.
    FT_Outline_Translate(&slot->outline, pen, 0);
    // A space has no bitmap and is not blitted, but still moves the pen.
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0 && slot->bitmap.width > 0)
      BlitToFrameBuf(nullptr, info, slot->bitmap.buffer, slot->bitmap_left, -slot->bitmap_top,
                     static_cast<int>(slot->bitmap.width), static_cast<int>(slot->bitmap.rows),
                     pixels->data.data(), pixels->width, pixels->height);
    pen += advance;
  }
}

FontLog::FontLog() {
  vz::androidlog::SetCapture([this](int prio, const std::string& tag, const std::string& text) {
    // Indexed by Android log priority, so 6 gives 'E'.
    static const char kLetters[] = "??VDIWEFS";
    if (tag != "FONT") return;
    std::lock_guard<std::mutex> hold(m_lock);
    m_lines.push_back(std::string(1, prio >= 0 && prio <= 8 ? kLetters[prio] : '?') + "/" + tag +
                      ": " + text);
  });
}

// The capture holds a pointer to this object and must be removed before it goes away.
FontLog::~FontLog() { vz::androidlog::SetCapture(nullptr); }

std::vector<std::string> FontLog::Lines() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_lines;
}

TextInstance::TextInstance() : handle{nullptr, &host} { host.setSIInterface(&si); }

TextInstance::~TextInstance() {
  // A font that a test destroys itself must first be taken off this list.
  for (void* font : fonts) SIInterface::SI_DestroyFont(&handle, font);
}

void* TextInstance::CreateFont(const char* name, bool bold, bool italic) {
  // Must stay alive through SI_CreateFont, since the text merely points into it.
  std::vector<unsigned short> units = U16(name);
  EI_Text text = Utf16Text(units);
  EI_FontInfo info{&text, 0, static_cast<uint8_t>(bold), static_cast<uint8_t>(italic)};
  void* font = nullptr;
  if (SIInterface::SI_CreateFont(&handle, &info, &font) != 1) return nullptr;
  fonts.push_back(font);
  return font;
}

std::vector<unsigned short> U16(const std::string& ascii) {
  return std::vector<unsigned short>(ascii.begin(), ascii.end());
}

std::vector<unsigned short> EncodeUtf16(const std::vector<unsigned>& codes) {
  std::vector<unsigned short> units;
  for (unsigned c : codes) {
    if (c < 0x10000) {
      units.push_back(static_cast<unsigned short>(c));
      continue;
    }
    // U+1F600 leaves 0xF600, whose upper bits 0x3D give 0xD83D and lower bits 0x200 give 0xDE00. A
    // lone half is below 0x10000 and passes through unchanged above.
    units.push_back(static_cast<unsigned short>(0xD800 + ((c - 0x10000) >> 10)));
    units.push_back(static_cast<unsigned short>(0xDC00 + ((c - 0x10000) & 0x3FF)));
  }
  return units;
}

EI_Text Utf16Text(const std::vector<unsigned short>& units) {
  // Borrows the vector's memory, so the vector must outlive the result. The length counts units,
  // not bytes.
  return EI_Text{units.data(), 2, 0, static_cast<int32_t>(units.size())};
}

EI_Text Latin1Text(const std::string& text) {
  return EI_Text{text.data(), 0, 0, static_cast<int32_t>(text.size())};
}

EI_TextInfo TextInfo(int originX, int originY, int width, int height, int angle) {
  EI_TextInfo info{};
  info.originX = static_cast<int16_t>(originX);
  info.originY = static_cast<int16_t>(originY);
  info.clipXMin = 0;
  info.clipXMax = static_cast<int16_t>(width);
  info.clipYMin = 0;
  info.clipYMax = static_cast<int16_t>(height);
  info.angle = static_cast<int16_t>(angle);
  return info;
}

// Rows are padded to four bytes: a width of 31 takes 62 bytes, rounded to 64, or 32 units.
Pixels::Pixels(int w, int h, uint16_t fill)
    : width(w), height(h), rowUnits(((w * 2 + 3) & ~3) / 2),
      data(static_cast<size_t>(rowUnits) * h, fill) {}

// Counts visible pixels and leaves out the padding unit at the end of odd-width rows.
int Pixels::Changed(uint16_t background) const {
  int n = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (data[static_cast<size_t>(y) * rowUnits + x] != background) ++n;
  return n;
}

}  // namespace vzt

}  // namespace vz
