// BMP decoding: row sizes and order, every bit count, the palette after
// headers of any size, and refusal of anything that would read past the data.
#include <gtest/gtest.h>

#include <functional>

#include "DecoderTestUtil.h"
#include "PillowReference.h"

namespace vz {

namespace {

using imagetest::DataOf;
using imagetest::Destination;
using vzh::Bytes;

void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

struct BmpFixture {
  int32_t width = 1, height = 1;
  uint16_t bits = 24;
  uint32_t headerSize = 40;
  uint32_t compression = 0;
  uint32_t coloursUsed = 0;  // the header's colour count; 0: a full table
  Bytes palette;             // B, G, R, x entries
  // Source row i (in file order) as stored, without padding.
  std::function<Bytes(int)> row = [](int) { return Bytes(); };
};

// A file whose pixel rows are padded to 4 bytes and which ends right after
// the last row, so a wrong row size reads past the end.
Bytes MakeBmp(const BmpFixture& f) {
  uint32_t offset = 14 + f.headerSize + static_cast<uint32_t>(f.palette.size());
  Bytes b(offset, 0);
  b[0] = 'B', b[1] = 'M';
  Put32(b, 10, offset);
  Put32(b, 14, f.headerSize);
  Put32(b, 18, static_cast<uint32_t>(f.width));
  Put32(b, 22, static_cast<uint32_t>(f.height));
  b[26] = 1;
  b[28] = static_cast<uint8_t>(f.bits), b[29] = static_cast<uint8_t>(f.bits >> 8);
  Put32(b, 30, f.compression);
  Put32(b, 46, f.coloursUsed);
  std::copy(f.palette.begin(), f.palette.end(), b.begin() + 14 + f.headerSize);
  size_t stride = (size_t{static_cast<uint32_t>(f.width)} * f.bits + 31) / 32 * 4;
  for (int i = 0; i < std::abs(f.height); ++i) {
    Bytes r = f.row(i);
    r.resize(stride, 0);
    b.insert(b.end(), r.begin(), r.end());
  }
  Put32(b, 2, static_cast<uint32_t>(b.size()));
  return b;
}

// Palette of 2^bits entries: entry i is (R, G, B) = (i, 2i, 255 - i).
Bytes RampPalette(int bits) {
  Bytes p;
  for (int i = 0; i < (1 << bits); ++i)
    p.insert(p.end(), {uint8_t(255 - i), uint8_t(2 * i), uint8_t(i), 0});
  return p;
}

uint32_t RampColour(unsigned i) { return 0xFF000000u | i << 16 | (2 * i & 255) << 8 | (255 - i); }

// Decodes into format 3 and returns pixel (x, y) of every row.
std::vector<std::vector<uint32_t>> Decode(const Bytes& file, uint32_t width, uint32_t height,
                                          int* ok) {
  EI_ImageData data = DataOf(file);
  Destination d(width * 4, height, 3);
  *ok = DecodeBmpImage(&data, &d.info);
  EXPECT_TRUE(d.GuardIntact());
  std::vector<std::vector<uint32_t>> rows(height, std::vector<uint32_t>(width));
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) rows[y][x] = d.Word32(x, y, width * 4);
  return rows;
}

struct DepthCase {
  uint16_t bits;
  int32_t width;
  size_t fileRowBytes;
};

class BmpDepths : public ::testing::TestWithParam<DepthCase> {};

// Pixel x of source row i gets palette index / colour (x + 3i) % 2^bits.
TEST_P(BmpDepths, RowsArePaddedAndPixelsUnpacked) {
  const DepthCase& c = GetParam();
  BmpFixture f;
  f.width = c.width, f.height = 2, f.bits = c.bits;
  unsigned levels = c.bits <= 8 ? 1u << c.bits : 256;
  if (c.bits <= 8) f.palette = RampPalette(c.bits);
  f.row = [&](int i) {
    Bytes r((c.width * c.bits + 7) / 8, 0);
    for (int x = 0; x < c.width; ++x) {
      unsigned v = (x + 3 * i) % levels;
      if (c.bits <= 8) {
        int bit = x * c.bits;
        r[bit / 8] |= static_cast<uint8_t>(v << (8 - c.bits - bit % 8));
      } else {
        uint8_t px[4] = {uint8_t(255 - v), uint8_t(2 * v), uint8_t(v), 0x77};  // B, G, R, x
        std::copy(px, px + c.bits / 8, r.begin() + x * (c.bits / 8));
      }
    }
    return r;
  };
  Bytes file = MakeBmp(f);
  EXPECT_EQ(file.size(), 14 + 40 + f.palette.size() + 2 * c.fileRowBytes);
  int ok = 0;
  auto rows = Decode(file, c.width, 2, &ok);
  ASSERT_EQ(ok, 1);
  for (int y = 0; y < 2; ++y) {
    int i = 1 - y;  // bottom-up: the first source row is the bottom row
    for (int x = 0; x < c.width; ++x)
      EXPECT_EQ(rows[y][x], RampColour((x + 3 * i) % levels)) << "x " << x << " y " << y;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BmpDepths,
                         ::testing::Values(DepthCase{8, 5, 8}, DepthCase{24, 5, 16},
                                           DepthCase{1, 33, 8}, DepthCase{4, 5, 4},
                                           DepthCase{32, 3, 12}));

TEST(BmpDecoder, SixteenBitChannelsWidenByBitRepetition) {
  BmpFixture f;
  f.width = 3, f.bits = 16;
  // (R, G, B) fields: (31, 0, 1), (16, 15, 0), (0, 0, 31); bit 15 set and ignored.
  f.row = [](int) { return Bytes{0x01, 0xFC, 0xE0, 0xC1, 0x1F, 0x00}; };
  int ok = 0;
  auto rows = Decode(MakeBmp(f), 3, 1, &ok);
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(rows[0][0], 0xFFFF0008u);
  EXPECT_EQ(rows[0][1], 0xFF847B00u);
  EXPECT_EQ(rows[0][2], 0xFF0000FFu);
}

TEST(BmpDecoder, NegativeHeightIsTopDownAndReportedPositive) {
  BmpFixture f;
  f.width = 1, f.height = -2, f.bits = 24;
  f.row = [](int i) { return i == 0 ? Bytes{0, 0, 255} : Bytes{255, 0, 0}; };
  Bytes file = MakeBmp(f);
  EI_ImageData data = DataOf(file);
  EI_ImageInfo info{};
  ASSERT_EQ(GetBmpInfo(&data, &info), 1);
  EXPECT_EQ(info.height, 2);
  int ok = 0;
  auto rows = Decode(file, 1, 2, &ok);
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(rows[0][0], 0xFFFF0000u);
  EXPECT_EQ(rows[1][0], 0xFF0000FFu);
}

TEST(BmpDecoder, PaletteFollowsHeadersOfAnySize) {
  for (uint32_t headerSize : {40u, 108u, 124u}) {
    BmpFixture f;
    f.width = 2, f.bits = 8, f.headerSize = headerSize, f.palette = RampPalette(8);
    f.row = [](int) { return Bytes{7, 200}; };
    int ok = 0;
    auto rows = Decode(MakeBmp(f), 2, 1, &ok);
    ASSERT_EQ(ok, 1) << headerSize;
    EXPECT_EQ(rows[0][0], RampColour(7)) << headerSize;
    EXPECT_EQ(rows[0][1], RampColour(200)) << headerSize;
  }
}

// The colour table holds as many entries as the header declares (at most
// 2^bits); an index past them is black, a table past the end of the file
// fails. Entry i of the table is RampColour(i).
TEST(BmpDecoder, ShortColourTablesAreReadAsDeclared) {
  struct Case {
    const char* name;
    uint16_t bits;
    uint32_t coloursUsed;
    uint32_t entriesInFile;
    Bytes row;                 // 8 pixels
    std::vector<int> indices;  // the row's indices, -1 where they are past the table
  } cases[] = {
      {"pal1-1.bmp", 1, 1, 1, {0x55}, {0, -1, 0, -1, 0, -1, 0, -1}},
      {"pal4-3.bmp", 4, 3, 3, {0x01, 0x23, 0x10, 0xF2}, {0, 1, 2, -1, 1, 0, -1, 2}},
      {"pal8-4.bmp", 8, 4, 4, {0, 1, 2, 3, 4, 200, 3, 0}, {0, 1, 2, 3, -1, -1, 3, 0}},
      {"pal8-0.bmp", 8, 0, 256, {0, 1, 2, 3, 4, 200, 255, 0}, {0, 1, 2, 3, 4, 200, 255, 0}},
      {"pal4-300.bmp", 4, 300, 16, {0x01, 0x23, 0x45, 0xEF}, {0, 1, 2, 3, 4, 5, 14, 15}},
  };
  std::vector<std::pair<std::string, Bytes>> files;
  for (const Case& c : cases) {
    BmpFixture f;
    f.width = 8, f.height = 1, f.bits = c.bits, f.coloursUsed = c.coloursUsed;
    f.palette = RampPalette(8);
    f.palette.resize(4 * c.entriesInFile);
    f.row = [&](int) { return c.row; };
    Bytes file = MakeBmp(f);
    int ok = 0;
    auto rows = Decode(file, 8, 1, &ok);
    ASSERT_EQ(ok, 1) << c.name;
    for (int x = 0; x < 8; ++x) {
      uint32_t expected = c.indices[x] < 0 ? 0xFF000000u : RampColour(c.indices[x]);
      EXPECT_EQ(rows[0][x], expected) << c.name << " x " << x;
    }
    files.emplace_back(c.name, file);
  }
  imagetest::CheckAgainstPil("bmp", files);

  // The 78-byte file: 4 x 2, 8 bits, 4 colours.
  BmpFixture small;
  small.width = 4, small.height = 2, small.bits = 8, small.coloursUsed = 4;
  small.palette = RampPalette(2);
  small.row = [](int i) { return Bytes{0, 1, 2, uint8_t(3 - i)}; };
  EXPECT_EQ(MakeBmp(small).size(), 78u);
  int ok = 0;
  auto rows = Decode(MakeBmp(small), 4, 2, &ok);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(rows[1][3], RampColour(3));

  // A declared table that does not fit in the file.
  BmpFixture cut = small;
  cut.coloursUsed = 40;  // 160 bytes of table
  Bytes file = MakeBmp(cut);
  Put32(file, 10, 14 + 40);  // pixels right after the header, inside the table
  file.resize(14 + 40 + 100);
  EI_ImageData data = DataOf(file);
  Destination d(16, 2, 3);
  EXPECT_EQ(DecodeBmpImage(&data, &d.info), 0);
}

TEST(BmpDecoder, BitCountTwoSucceedsAndDrawsNothing) {
  BmpFixture f;
  f.width = 4, f.bits = 2, f.palette = RampPalette(2);
  f.row = [](int) { return Bytes{0x1B}; };
  Bytes file = MakeBmp(f);
  EI_ImageData data = DataOf(file);
  Destination d(16, 1, 3);
  EXPECT_EQ(DecodeBmpImage(&data, &d.info), 1);
  EXPECT_TRUE(d.Untouched());
}

TEST(BmpDecoder, RefusesWhatItCannotReadSafely) {
  auto base = [] {
    BmpFixture f;
    f.width = 5, f.height = 3, f.bits = 8, f.palette = RampPalette(8);
    f.row = [](int) { return Bytes{1, 2, 3, 4, 5}; };
    return f;
  };
  struct Case {
    const char* what;
    std::function<void(BmpFixture&, Bytes&)> spoil;
    bool infoFails;
  };
  const Case cases[] = {
      {"last row cut short", [](BmpFixture&, Bytes& b) { b.resize(b.size() - 4); }, false},
      {"pixel offset beyond the end", [](BmpFixture&, Bytes& b) { Put32(b, 10, 1 << 30); }, false},
      {"palette beyond the end", [](BmpFixture&, Bytes& b) { Put32(b, 14, 0x7FFFFFF0); }, false},
      {"run-length compression", [](BmpFixture&, Bytes& b) { Put32(b, 30, 1); }, true},
      {"core header of 12 bytes", [](BmpFixture&, Bytes& b) { Put32(b, 14, 12); }, true},
      {"bit count 3", [](BmpFixture&, Bytes& b) { b[28] = 3; }, false},
      {"bit count 0", [](BmpFixture&, Bytes& b) { b[28] = 0; }, false},
      {"width 0", [](BmpFixture&, Bytes& b) { Put32(b, 18, 0); }, true},
      {"width 65537", [](BmpFixture&, Bytes& b) { Put32(b, 18, 65537); }, true},
      {"negative width", [](BmpFixture&, Bytes& b) { Put32(b, 18, 0xFFFFFFFB); }, true},
      {"height -2^31", [](BmpFixture&, Bytes& b) { Put32(b, 22, 0x80000000u); }, true},
      {"header only", [](BmpFixture&, Bytes& b) { b.resize(53); }, true},
  };
  for (const Case& c : cases) {
    BmpFixture f = base();
    Bytes file = MakeBmp(f);
    c.spoil(f, file);
    EI_ImageData data = DataOf(file);
    EI_ImageInfo info{};
    EXPECT_EQ(GetBmpInfo(&data, &info), c.infoFails ? 0 : 1) << c.what;
    Destination d(5 * 4, 3, 3);
    EXPECT_EQ(DecodeBmpImage(&data, &d.info), 0) << c.what;
    EXPECT_TRUE(d.GuardIntact()) << c.what;
  }
}

TEST(BmpDecoder, DestinationTooNarrowFailsAndOtherFormatsWriteNothing) {
  BmpFixture f;
  f.width = 3, f.bits = 24;
  f.row = [](int) { return Bytes(9, 0x40); };
  Bytes file = MakeBmp(f);
  EI_ImageData data = DataOf(file);
  Destination narrow(5, 1, 1);
  EXPECT_EQ(DecodeBmpImage(&data, &narrow.info), 0);
  EXPECT_TRUE(narrow.Untouched());
  Destination other(12, 1, 4);
  EXPECT_EQ(DecodeBmpImage(&data, &other.info), 1);
  EXPECT_TRUE(other.Untouched());
}

TEST(PixelPacking, EveryFormatPacksAsTheEngineReadsIt) {
  struct Case {
    unsigned short format;
    uint32_t expected;
    size_t advance;
  };
  // B, G, R = 0x12, 0x9A, 0xFE
  const Case cases[] = {
      {0, 0x0F91, 2}, {1, 0x7E62, 2}, {2, 0xFCC2, 2}, {3, 0xFFFE9A12, 4}, {9, 0xA5A5A5A5, 0}};
  for (const Case& c : cases) {
    uint8_t buf[4];
    std::memset(buf, 0xA5, sizeof buf);
    void* end = BmpCalcPixel(buf, c.format, 0x12, 0x9A, 0xFE);
    EXPECT_EQ(static_cast<uint8_t*>(end) - buf, static_cast<ptrdiff_t>(c.advance)) << c.format;
    uint32_t got = 0;
    std::memcpy(&got, buf, c.format == 3 || c.format == 9 ? 4 : 2);
    EXPECT_EQ(got, c.expected) << c.format;
  }
}

}  // namespace

}  // namespace vz
