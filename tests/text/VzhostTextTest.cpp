// `vzhost text` and `vzhost fonttables` through the built library: the
// printed figures against FreeType and fontTools, the image against the
// options that shaped it.
#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "harness/ProcessRun.h"
#include "tests/text/TextFixtures.h"

namespace vz {

namespace {

// Runs the vzhost program as a separate process and judges it by its exit status, its printed
// output and the PNG it writes. The fixtures prepare the font folders before a run, and each list
// of arguments starts with the subcommand, since the program's path is put in front here. Text
// figures are compared with FreeType and table listings with fontTools, while images are read back
// and their pixels counted by colour. The printed output can also hold lines from the library
// itself, so the tests search it or filter it instead of comparing the whole.
vzh::ProcessRun RunVzhost(std::vector<std::string> args) {
  args.insert(args.begin(), VZ_VZHOST);
  return vzh::RunProgram(args);
}

struct Image {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;  // three bytes a pixel, rows top to bottom
  // A match adds 1 and a miss 0, as bool converts to int. The bound i + 2 keeps the last pixel's
  // three bytes inside the vector, and an empty image counts 0.
  int Count(bool (*match)(const unsigned char*)) const {
    int n = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) n += match(&rgb[i]);
    return n;
  }
};

// Follows the order libpng's simplified interface needs: the begin call reads the header, the
// format is then set so that libpng converts to three bytes a pixel, and the buffer size is
// computed from that format. The row stride 0 asks for packed rows, which Count relies on. False
// when either the header or the pixels cannot be read.
bool ReadPng(const std::string& path, Image* image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
  png.format = PNG_FORMAT_RGB;
  image->width = static_cast<int>(png.width);
  image->height = static_cast<int>(png.height);
  image->rgb.assign(PNG_IMAGE_SIZE(png), 0);
  return png_image_finish_read(&png, nullptr, image->rgb.data(), 0, nullptr) != 0;
}

bool White(const unsigned char* p) { return p[0] == 255 && p[1] == 255 && p[2] == 255; }
// The low bound leaves out the lighter grey edge pixels of smoothed glyphs, so this counts mostly
// covered ones.
bool Dark(const unsigned char* p) { return p[0] < 64 && p[1] < 64 && p[2] < 64; }
// Five bits of red at their top value 31 widen to 248 by a plain shift or to 255 by repeating
// bits; the bound 240 accepts both.
bool PureRed(const unsigned char* p) { return p[0] > 240 && p[1] == 0 && p[2] == 0; }
// Red blended over white keeps red at its top, and green and blue alike (green
// keeps one bit more of the same value).
bool RedOverWhite(const unsigned char* p) { return p[0] >= 248 && std::abs(p[1] - p[2]) < 8; }

// Gives each test its own font folder and output folder. A skip in SetUp also keeps the test's
// body from running.
class VzhostTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!m_fonts.AddStandardSet()) GTEST_SKIP() << "Debian fonts missing";
  }
  std::string Out(const std::string& name) const { return m_out.File(name); }

  vzt::SystemFonts m_fonts;
  vzt::TempDir m_out;
};

TEST_F(VzhostTextTest, PrintsFreeTypesFiguresAndWritesTheImage) {
  struct Case {
    const char* font;
    const char* reference;
  } cases[] = {{"sans", vzt::kSans}, {"_serif", vzt::kSerif}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.font);
    std::string png = Out(std::string(c.font) + ".png");
    vzh::ProcessRun run = RunVzhost({"text", "Hello, World", "--font", c.font, "--size", "24", "-o", png});
    ASSERT_EQ(run.status, 0) << run.output;
    vzt::FreeTypeReference ref(vzt::DebianFont(c.reference));
    // The metrics read next belong to the face's current size, so the size has to be set first.
    ref.Size(24);
    const FT_Size_Metrics& m = ref.Face()->size->metrics;
    std::ostringstream figures;
    // FreeType's metrics are in 64ths of a pixel. The ascent is cut to whole pixels and the
    // fraction it loses is added to the descent, which is then rounded with an exact half going
    // down. An ascender of 1490 and a descender of -370 give ascent 23 and descent (18 + 370 + 31)
    // >> 6 = 6.
    figures << "width " << ref.Width("Hello, World", 24) << " ascent " << (m.ascender >> 6)
            << " descent " << (((m.ascender & 63) - m.descender + 31) >> 6) << " halfMaxAdvance "
            << ((m.max_advance / 2) >> 6) << "\n";
    EXPECT_NE(run.output.find(figures.str()), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("wrote " + png), std::string::npos) << run.output;
    Image image;
    ASSERT_TRUE(ReadPng(png, &image));
    // The canvas fits the run with its margin.
    EXPECT_GT(image.width, ref.Width("Hello, World", 24));
    EXPECT_GT(image.height, 24);
    EXPECT_GT(image.Count(Dark), 100);
    EXPECT_GT(image.Count(White), image.width * image.height / 2);  // a white background
  }
}

TEST_F(VzhostTextTest, SizeAndColourOptionsShapeTheImage) {
  std::string png = Out("red.png");
  vzh::ProcessRun run = RunVzhost(
      {"text", "MMMM", "--size", "30", "--color", "FF0000", "--width", "41", "--height", "23", "-o", png});
  ASSERT_EQ(run.status, 0) << run.output;
  Image image;
  ASSERT_TRUE(ReadPng(png, &image));
  EXPECT_EQ(image.width, 41);  // an odd width: rows are padded in the buffer, not in the image
  EXPECT_EQ(image.height, 23);
  EXPECT_GT(image.Count(PureRed), 20);
  // Every pixel has to pass, plain white ones included, so a swap of the red and blue channels
  // would fail here.
  EXPECT_EQ(image.Count(RedOverWhite), image.width * image.height);
}

// Neither run names a width or height, so the shape of each canvas comes from the program's own
// fitting of the run.
TEST_F(VzhostTextTest, TurnedTextIsTallerThanItIsWide) {
  std::string flat = Out("flat.png"), turned = Out("turned.png");
  ASSERT_EQ(RunVzhost({"text", "a long line of text", "-o", flat}).status, 0);
  ASSERT_EQ(RunVzhost({"text", "a long line of text", "--angle", "90", "-o", turned}).status, 0);
  Image a, b;
  ASSERT_TRUE(ReadPng(flat, &a));
  ASSERT_TRUE(ReadPng(turned, &b));
  EXPECT_GT(a.width, a.height);
  EXPECT_GT(b.height, b.width);
  EXPECT_GT(b.Count(Dark), a.Count(Dark) / 2);  // the whole run landed inside the canvas
}

// Each list breaks one rule, such as a missing output, a size of 0, a colour that is not
// hexadecimal, or a table tag longer than four characters. Each must end with status 2 and a
// message that starts with the subcommand, which is why args[0] is used to build it.
TEST(VzhostText, BadArgumentsAreRefused) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"text", "Hi"}, {"text", "-o", "x.png"}, {"text", "Hi", "--size", "0", "-o", "x.png"},
        {"text", "Hi", "--color", "red", "-o", "x.png"}, {"text", "Hi", "--width", "10", "-o", "x.png"},
        {"text", "Hi", "--shadow", "-o", "x.png"}, {"fonttables", "--table", "toolong"},
        {"fonttables", "extra"}}) {
    vzh::ProcessRun run = RunVzhost(args);
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find("vzhost " + args[0] + ":"), std::string::npos) << run.output;
  }
}

// Takes the highest byte first, so 0x68656164 becomes "head"; spaces that pad a short tag are
// kept.
std::string TagText(uint32_t tag) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) text += static_cast<char>(tag >> shift);
  return text;
}

// The lines "TAG OFFSET LENGTH" of an output (a tag has four characters,
// spaces included).
std::vector<std::string> TableLines(const std::string& output) {
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    unsigned long offset = 0, length = 0;
    char rest = 0;
    // The length check comes first, so that line[4] and the text from the sixth character exist.
    // The trailing %c catches anything after the second number: "head 300 54" converts two values
    // and is kept, "head 300 54 x" converts three and is dropped.
    if (line.size() > 5 && line[4] == ' ' &&
        std::sscanf(line.c_str() + 5, "%lu %lu%c", &offset, &length, &rest) == 2)
      lines.push_back(line);
  }
  return lines;
}

class VzhostFontTablesTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("VZ_PLAYER_DATA_DIR", m_data.Path().c_str(), 1); }
  // Points the private font at another file. The old link goes first because symlink fails on an
  // existing name, and an empty name therefore leaves no font at all.
  bool Use(const std::string& file) {
    unlink(m_data.File("font.otf").c_str());
    return !file.empty() && symlink(file.c_str(), m_data.File("font.otf").c_str()) == 0;
  }
  vzt::TempDir m_data;
};

TEST_F(VzhostFontTablesTest, ListsWhatFontToolsReadsForFontZero) {
  int checked = 0;
  for (const std::string& file :
       {vzt::CorpusFont("lmroman10-regular.otf"), vzt::CorpusFont("wqy-zenhei.ttc"),
        vzt::DebianFont(vzt::kSansBold)}) {
    // A font that is not installed is passed over; the test is skipped only when none of the three
    // could be used.
    if (!Use(file)) continue;
    SCOPED_TRACE(file);
    uint32_t count = 0;
    std::vector<FontTableRecord> tables;
    ASSERT_TRUE(vzt::FontToolsTables(file, 0, &count, &tables));
    std::vector<std::string> expected;
    for (const FontTableRecord& t : tables)
      expected.push_back(TagText(t.tag) + " " + std::to_string(t.offset) + " " + std::to_string(t.length));
    vzh::ProcessRun run = RunVzhost({"fonttables"});
    EXPECT_EQ(run.status, 0);
    // The directory's order, which fontTools does not keep; lines the
    // library prints itself are no table lines.
    std::vector<std::string> listed = TableLines(run.output);
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> sorted = listed;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, expected) << run.output;
    ++checked;
  }
  if (checked == 0) GTEST_SKIP() << "no font files";
}

TEST_F(VzhostFontTablesTest, OneTableShowsItsFirstBytes) {
  std::string file = vzt::CorpusFont("lmroman10-regular.otf");
  if (!Use(file)) GTEST_SKIP() << "no corpus font";
  uint32_t count = 0;
  std::vector<FontTableRecord> tables;
  ASSERT_TRUE(vzt::FontToolsTables(file, 0, &count, &tables));
  const uint32_t head = FontTag("head");
  auto it = std::find_if(tables.begin(), tables.end(), [&](const FontTableRecord& t) { return t.tag == head; });
  ASSERT_NE(it, tables.end());
  std::ifstream in(file, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string firstBytes;
  // The vector holds unsigned bytes, so each prints as exactly two digits, which fit in hex with
  // the terminator. The last byte is followed by a line end instead of a space.
  for (int k = 0; k < 16; ++k) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02x", bytes[it->offset + k]);
    firstBytes += std::string(hex) + (k < 15 ? " " : "\n");
  }
  vzh::ProcessRun run = RunVzhost({"fonttables", "--table", "head"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(TableLines(run.output),
            std::vector<std::string>{"head " + std::to_string(it->offset) + " " + std::to_string(it->length)});
  // The leading line end requires the dump to start a line of its own.
  EXPECT_NE(run.output.find("\n" + firstBytes), std::string::npos) << run.output;
  run = RunVzhost({"fonttables", "--table", "zzzz"});
  EXPECT_EQ(run.status, 5);
  EXPECT_NE(run.output.find("no table 'zzzz'"), std::string::npos) << run.output;
}

// A missing file and one that is no font, 64 times the letter x, give the same status and message.
TEST_F(VzhostFontTablesTest, MissingOrForeignFileIsReported) {
  const std::string named = "no private font " + m_data.File("font.otf");
  vzh::ProcessRun run = RunVzhost({"fonttables"});
  EXPECT_EQ(run.status, 4);
  EXPECT_NE(run.output.find(named), std::string::npos) << run.output;
  m_data.Write("font.otf", std::vector<unsigned char>(64, 'x'));
  run = RunVzhost({"fonttables"});
  EXPECT_EQ(run.status, 4);
  EXPECT_NE(run.output.find(named), std::string::npos) << run.output;
}

}  // namespace

}  // namespace vz
