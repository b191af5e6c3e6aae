// PNG decoding straight through the decoder functions: colour tables,
// transparency, gray in format 3, and where rows land in the destination.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "DecoderTestUtil.h"
#include "PillowReference.h"

namespace vz {

namespace {

using imagetest::DataOf;
using imagetest::Destination;
using vzh::Bytes;

size_t Find(const Bytes& b, const std::string& text) {
  return std::search(b.begin(), b.end(), text.begin(), text.end()) - b.begin();
}

uint32_t U32At(const Bytes& b, size_t at) {
  return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

void Append32(Bytes& b, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<uint8_t>(v >> shift));
}

// One chunk: length, type, data and the CRC over type and data.
Bytes Chunk(const std::string& type, const Bytes& data) {
  Bytes c;
  Append32(c, static_cast<uint32_t>(data.size()));
  c.insert(c.end(), type.begin(), type.end());
  c.insert(c.end(), data.begin(), data.end());
  uLong crc = crc32(0, c.data() + 4, static_cast<uInt>(c.size() - 4));
  Append32(c, static_cast<uint32_t>(crc));
  return c;
}

// The zlib stream of `raw`, ended (Z_FINISH) or left open after a sync point.
Bytes Deflate(const Bytes& raw, int flush) {
  z_stream z{};
  deflateInit(&z, 9);
  Bytes out(deflateBound(&z, static_cast<uLong>(raw.size())) + 64);
  z.next_in = const_cast<Bytef*>(raw.data());
  z.avail_in = static_cast<uInt>(raw.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, flush);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// A 4 x 3 RGB image, filter byte 0 on every row; pixel (x, y) is
// (40x, 80y, 200).
constexpr uint32_t kHandWidth = 4, kHandHeight = 3;
Bytes HandRows() {
  Bytes raw;
  for (uint32_t y = 0; y < kHandHeight; ++y) {
    raw.push_back(0);
    for (uint32_t x = 0; x < kHandWidth; ++x)
      raw.insert(raw.end(), {uint8_t(40 * x), uint8_t(80 * y), 200});
  }
  return raw;
}

// Signature and header of the hand-made image, ready for its data chunks.
Bytes HandHeader() {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes ihdr;
  Append32(ihdr, kHandWidth);
  Append32(ihdr, kHandHeight);
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  Bytes c = Chunk("IHDR", ihdr);
  png.insert(png.end(), c.begin(), c.end());
  return png;
}

Bytes Joined(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// A 3 x 2 palette image whose tRNS gives index 0 alpha 0 and index 1 alpha 128.
Bytes PalettePngWithTrns() {
  vzh::PngFixture f;
  f.width = 3, f.height = 2, f.colourType = 3, f.bitDepth = 8;
  f.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255};
  f.trns = {0, 128};
  f.samples = {0, 1, 2, 2, 1, 0};
  return vzh::EncodePng(f);
}

TEST(PngDecoder, PaletteTransparencyReachesFormat3AndIsDroppedInFormat2) {
  Bytes png = PalettePngWithTrns();
  EI_ImageData data = DataOf(png);
  EI_ImageInfo info{};
  ASSERT_EQ(GetPngInfo(&data, &info), 1);
  EXPECT_EQ(info.hasAlpha, 1);

  Destination argb(3 * 4, 2, 3);
  ASSERT_EQ(DecodePngImage(&data, &argb.info), 1);
  EXPECT_EQ(argb.Word32(0, 0, 12), 0x00FF0000u);
  EXPECT_EQ(argb.Word32(1, 0, 12), 0x8000FF00u);
  EXPECT_EQ(argb.Word32(2, 0, 12), 0xFF0000FFu);
  EXPECT_EQ(argb.Word32(0, 1, 12), 0xFF0000FFu);

  Destination rgb565(3 * 2 + 2, 2, 2);  // rows padded to 4 bytes
  ASSERT_EQ(DecodePngImage(&data, &rgb565.info), 1);
  EXPECT_EQ(rgb565.Word16(0, 0, 8), 0xF800);
  EXPECT_EQ(rgb565.Word16(1, 0, 8), 0x07E0);
  EXPECT_EQ(rgb565.Word16(2, 1, 8), 0xF800);
  EXPECT_TRUE(rgb565.GuardIntact());
}

TEST(PngDecoder, GrayInFormat3IsOpaqueGray) {
  vzh::PngFixture f;
  f.width = 2, f.height = 1, f.colourType = 0, f.bitDepth = 8, f.samples = {0x00, 0x7B};
  Bytes png = vzh::EncodePng(f);
  EI_ImageData data = DataOf(png);
  Destination d(8, 1, 3);
  ASSERT_EQ(DecodePngImage(&data, &d.info), 1);
  EXPECT_EQ(d.Word32(0, 0, 8), 0xFF000000u);
  EXPECT_EQ(d.Word32(1, 0, 8), 0xFF7B7B7Bu);
}

TEST(PngDecoder, TrueColourWithAlphaAndWithoutFillsFormat3) {
  vzh::PngFixture rgba;
  rgba.width = 1, rgba.height = 1, rgba.colourType = 6, rgba.samples = {1, 2, 3, 4};
  vzh::PngFixture rgb16;
  rgb16.width = 1, rgb16.height = 1, rgb16.colourType = 2, rgb16.bitDepth = 16;
  rgb16.samples = {0xAB, 0xCD, 0x12, 0x34, 0xFF, 0xFF};
  for (auto [fixture, expected] : {std::pair{rgba, 0x04010203u}, std::pair{rgb16, 0xFFAB12FFu}}) {
    Bytes png = vzh::EncodePng(fixture);
    EI_ImageData data = DataOf(png);
    Destination d(4, 1, 3);
    ASSERT_EQ(DecodePngImage(&data, &d.info), 1);
    EXPECT_EQ(d.Word32(0, 0, 4), expected);
  }
}

// 3 pixels of 2 bytes make 6 bytes a row, 8 when packed to 4 bytes.
struct RowCase {
  int colourType;
  uint16_t format;
  uint32_t rowBytes;
  uint32_t expectedStride;
};

class PngRows : public ::testing::TestWithParam<RowCase> {};

TEST_P(PngRows, LandWhereTheDestinationExpectsThem) {
  const RowCase& c = GetParam();
  const int white[3][3] = {{0, 1, 0}, {1, 0, 1}, {0, 0, 1}};
  vzh::PngFixture f;
  f.width = 3, f.height = 3, f.colourType = c.colourType, f.bitDepth = 8;
  if (c.colourType == 3) f.palette = {0, 0, 0, 255, 255, 255};
  for (const auto& row : white) {
    for (int v : row) {
      if (c.colourType == 3) {
        f.samples.push_back(static_cast<uint8_t>(v));
      } else {
        f.samples.insert(f.samples.end(), 3, v ? 255 : 0);
      }
    }
  }
  Bytes png = vzh::EncodePng(f);
  EI_ImageData data = DataOf(png);
  Destination d(c.rowBytes, 3, c.format);
  ASSERT_EQ(DecodePngImage(&data, &d.info), 1);
  uint32_t pixelBytes = c.format == 3 ? 4 : 2;
  for (uint32_t y = 0; y < 3; ++y) {
    for (uint32_t x = 0; x < 3; ++x) {
      uint8_t rgba[4];
      vzh::UnpackPixel(c.format, d.At(x, y, c.expectedStride, pixelBytes), rgba);
      EXPECT_EQ(rgba[1], white[y][x] ? 255 : 0) << "pixel " << x << "," << y;
    }
  }
  EXPECT_TRUE(d.GuardIntact());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PngRows,
    ::testing::Values(RowCase{3, 3, 12, 12},  // indexed, format 3: packed rows of width x 4
                      RowCase{3, 3, 20, 12},  // indexed rows stay packed in a wider buffer
                      RowCase{3, 1, 8, 8},    // indexed, 16-bit: width x 2 packed to 4 bytes
                      RowCase{3, 1, 6, 6},    // packed size beyond rowBytes: rows go rowBytes apart
                      RowCase{2, 3, 20,
                              20},          // true colour format 3 goes straight in, rowBytes apart
                      RowCase{2, 0, 6, 6},  // true colour 16-bit: packed size beyond rowBytes
                      RowCase{2, 2, 16, 8}));

TEST(PngDecoder, DestinationTooNarrowForARowFails) {
  Bytes png = PalettePngWithTrns();
  EI_ImageData data = DataOf(png);
  for (uint16_t format : {2, 3}) {
    Destination d(format == 3 ? 11 : 5, 2, format);
    EXPECT_EQ(DecodePngImage(&data, &d.info), 0);
    EXPECT_TRUE(d.Untouched());
  }
  EI_DecodeImageInfo noPixels{12, nullptr, 3};
  EXPECT_EQ(DecodePngImage(&data, &noPixels), 0);
}

TEST(PngDecoder, OtherFormatsWriteNothingAndSucceed) {
  Bytes png = PalettePngWithTrns();
  EI_ImageData data = DataOf(png);
  Destination d(12, 2, 7);
  EXPECT_EQ(DecodePngImage(&data, &d.info), 1);
  EXPECT_TRUE(d.Untouched());
}

TEST(PngDecoder, SizesThatDoNotFitSixteenBitsAreRefused) {
  for (uint32_t width : {65535u, 65536u, 65537u}) {
    vzh::PngFixture f;
    f.width = width, f.height = 1, f.colourType = 0, f.bitDepth = 1;
    f.samples.assign((width + 7) / 8, 0);
    Bytes png = vzh::EncodePng(f);
    EI_ImageData data = DataOf(png);
    EI_ImageInfo info{};
    EXPECT_EQ(GetPngInfo(&data, &info), width <= 65535 ? 1 : 0) << width;
    Destination d(width * 4, 1, 3);
    EXPECT_EQ(DecodePngImage(&data, &d.info), width <= 65535 ? 1 : 0) << width;
  }
}

// CRC-32 of a chunk's type and data, as a PNG chunk ends with it.
uint32_t ChunkCrc(const uint8_t* bytes, size_t n) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// 16385 x 65535 pixels of 4 working bytes each make just over 4 GiB: on a
// 32-bit target that size wrapped around to a small allocation, which the
// decoded rows then overran.
TEST(PngDecoder, AWorkingImageBeyondTheAddressSpaceIsRefused) {
  vzh::PngFixture f;
  f.width = 16385, f.height = 16, f.colourType = 2;
  f.samples.assign(size_t{f.width} * 3 * f.height, 0x5A);
  Bytes png = vzh::EncodePng(f);
  // The header claims 65535 rows; the data holds the first 16.
  const size_t type = 12;  // the IHDR type, after the signature and the chunk length
  const uint8_t rows[4] = {0, 0, 0xFF, 0xFF};
  std::copy(rows, rows + 4, png.begin() + type + 8);
  uint32_t crc = ChunkCrc(&png[type], 4 + 13);
  for (int i = 0; i < 4; ++i) png[type + 17 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
  EI_ImageData data = DataOf(png);
  Destination d(f.width * 2, 1, 2);
  EXPECT_EQ(DecodePngImage(&data, &d.info), 0);
  EXPECT_TRUE(d.Untouched());
}

// Cut anywhere before the end of the image data, the file fails cleanly;
// cut after it (in the data chunk's CRC, or before IEND), it decodes whole.
TEST(PngDecoder, TruncationFailsUntilTheImageDataIsComplete) {
  Bytes png = PalettePngWithTrns();
  size_t idat = Find(png, "IDAT");
  size_t dataEnd = idat + 4 + U32At(png, idat - 4);
  Destination whole(12, 2, 3);
  EI_ImageData full = DataOf(png);
  ASSERT_EQ(DecodePngImage(&full, &whole.info), 1);
  for (size_t n = 0; n < png.size(); ++n) {
    Bytes cut(png.begin(), png.begin() + n);
    EI_ImageData data = DataOf(cut);
    EI_ImageInfo info{};
    Destination d(12, 2, 3);
    int decoded = DecodePngImage(&data, &d.info);
    EXPECT_EQ(decoded, n >= dataEnd ? 1 : 0) << n;
    if (decoded) {
      EXPECT_EQ(d.bytes, whole.bytes) << n;
    }
    if (n < 33) {  // IHDR incomplete
      EXPECT_EQ(GetPngInfo(&data, &info), 0) << n;
    }
    EXPECT_TRUE(d.GuardIntact());
  }
}

// Once the last row is in, the decoder reads nothing more: what follows
// neither fails the image nor is inflated. Damage inside the rows still fails.
TEST(PngDecoder, NothingAfterTheLastRowCountsOrIsRead) {
  const Bytes rows = HandRows();
  Bytes longTail = rows;
  longTail.resize(rows.size() + (16 << 20), 0);  // 16 MiB of image data past the rows
  Bytes openStream = Deflate(rows, Z_SYNC_FLUSH);
  Bytes idat = Chunk("IDAT", Deflate(rows, Z_FINISH));
  Bytes badIdatCrc = idat;
  badIdatCrc.back() ^= 1;
  Bytes iend = Chunk("IEND", {});
  Bytes badIend = iend;
  badIend.back() ^= 1;
  Bytes bigIdat = Chunk("IDAT", Deflate(longTail, Z_FINISH));
  Bytes cutBigIdat(bigIdat.begin(), bigIdat.begin() + bigIdat.size() / 2);
  Bytes cutRows = Chunk("IDAT", Bytes(openStream.begin(), openStream.begin() + 8));
  const Bytes header = HandHeader();
  struct Case {
    const char* what;
    Bytes file;
    int decoded;
  } cases[] = {
      {"intact", Joined({header, idat, iend}), 1},
      {"wrong CRC on the image data chunk", Joined({header, badIdatCrc, iend}), 1},
      {"wrong CRC on IEND", Joined({header, idat, badIend}), 1},
      {"unknown critical chunk after the image", Joined({header, idat, Chunk("QRST", {1}), iend}),
       1},
      {"file ends in the image data chunk's CRC",
       Joined({header, Bytes(idat.begin(), idat.end() - 2)}), 1},
      {"file ends inside 16 MiB of data after the rows", Joined({header, cutBigIdat}), 1},
      {"16 MiB of data after the rows", Joined({header, bigIdat, iend}), 1},
      {"rows cut short", Joined({header, cutRows, iend}), 0},
  };
  for (const Case& c : cases) {
    EI_ImageData data = DataOf(c.file);
    Destination d(kHandWidth * 4, kHandHeight, 3);
    EXPECT_EQ(DecodePngImage(&data, &d.info), c.decoded) << c.what;
    EXPECT_TRUE(d.GuardIntact()) << c.what;
    if (c.decoded != 1) continue;
    for (uint32_t y = 0; y < kHandHeight; ++y)
      for (uint32_t x = 0; x < kHandWidth; ++x)
        EXPECT_EQ(d.Word32(x, y, kHandWidth * 4), 0xFF000000u | 40 * x << 16 | 80 * y << 8 | 200)
            << c.what << " pixel " << x << "," << y;
  }
}

// A colour key (tRNS) in a gray or RGB image of any depth is reported as
// alpha and decodes as alpha 0 on the keyed pixels, opaque elsewhere.
TEST(PngDecoder, ColourKeysBecomeAlphaWhereverAlphaIsReported) {
  struct Case {
    const char* name;
    int colourType, bitDepth;
    Bytes samples;  // two pixels, the first one keyed
    Bytes trns;
    uint32_t keyedRgb, otherRgb;
  } cases[] = {
      {"gray8", 0, 8, {0x40, 0x41}, {0, 0x40}, 0x404040, 0x414141},
      {"gray4", 0, 4, {0x5A}, {0, 5}, 0x555555, 0xAAAAAA},
      {"gray16", 0, 16, {0x12, 0x34, 0x12, 0x35}, {0x12, 0x34}, 0x121212, 0x121212},
      {"rgb8", 2, 8, {1, 2, 3, 1, 2, 4}, {0, 1, 0, 2, 0, 3}, 0x010203, 0x010204},
      {"rgb16",
       2,
       16,
       {1, 0, 2, 0, 3, 0, 1, 0, 2, 0, 3, 1},
       {1, 0, 2, 0, 3, 0},
       0x010203,
       0x010203},
  };
  std::vector<std::pair<std::string, Bytes>> files;
  for (const Case& c : cases) {
    vzh::PngFixture f;
    f.width = 2, f.height = 1, f.colourType = c.colourType, f.bitDepth = c.bitDepth;
    f.samples = c.samples, f.trns = c.trns;
    Bytes png = vzh::EncodePng(f);
    EI_ImageData data = DataOf(png);
    EI_ImageInfo info{};
    ASSERT_EQ(GetPngInfo(&data, &info), 1) << c.name;
    EXPECT_EQ(info.hasAlpha, 1) << c.name;
    Destination d(8, 1, 3);
    ASSERT_EQ(DecodePngImage(&data, &d.info), 1) << c.name;
    EXPECT_EQ(d.Word32(0, 0, 8), c.keyedRgb) << c.name;
    EXPECT_EQ(d.Word32(1, 0, 8), 0xFF000000u | c.otherRgb) << c.name;
    files.emplace_back(std::string(c.name) + ".png", png);
  }
  imagetest::CheckAgainstPil("png", files);
}

// The decoded copy held besides the engine's buffer (one byte a pixel for
// indexed images, four for true colour not decoded straight into format 3)
// may take at most VZ_IMAGE_MAX_MEMORY bytes; past it the decode fails with
// a log line.
TEST(PngDecoder, ImagesBeyondTheMemoryLimitFailUnlessDecodedStraightIn) {
  setenv("VZ_IMAGE_MAX_MEMORY", "4096", 1);
  struct Case {
    int colourType;
    uint32_t width;
    uint16_t format;
    int decoded;
  } cases[] = {
      {3, 64, 2, 1},                 // 64 x 64 indices: 4096 bytes
      {3, 65, 3, 0},                 // 4160 bytes
      {2, 16, 2, 1},                 // 16 x 64 x 4: 4096 bytes
      {2, 17, 2, 0}, {2, 17, 3, 1},  // straight into the engine's buffer: no copy
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.colourType) + " " + std::to_string(c.width) + " format " +
                 std::to_string(c.format));
    vzh::PngFixture f;
    f.width = c.width, f.height = 64, f.colourType = c.colourType;
    if (c.colourType == 3) f.palette = {10, 20, 30};
    f.samples.assign(size_t{c.width} * 64 * (c.colourType == 3 ? 1 : 3), 0);
    Bytes png = vzh::EncodePng(f);
    EI_ImageData data = DataOf(png);
    Destination d(c.width * 4, 64, c.format);
    imagetest::DecoderLog log;
    EXPECT_EQ(DecodePngImage(&data, &d.info), c.decoded);
    std::vector<std::string> errors = log.Errors();
    if (c.decoded == 0) {
      size_t bytes = size_t{c.width} * 64 * (c.colourType == 3 ? 1 : 4);
      EXPECT_EQ(errors,
                std::vector<std::string>{"png: the image needs " + std::to_string(bytes) +
                                         " bytes, more than VZ_IMAGE_MAX_MEMORY (4096 bytes)"});
    } else {
      EXPECT_TRUE(errors.empty());
    }
  }
}

TEST(PngDetector, LooksAtBytesOneToThreeInAnyCase) {
  const Bytes yes = {0, 'p', 'N', 'g', 0}, shortOne = {0x89, 'P', 'N', 'G'},
              no = {0x89, 'P', 'N', 'F', 0};
  EI_ImageData a = DataOf(yes), b = DataOf(shortOne), c = DataOf(no);
  EXPECT_EQ(CheckIfPng(&a), 1);
  EXPECT_EQ(CheckIfPng(&b), 0);
  EXPECT_EQ(CheckIfPng(&c), 0);
  EXPECT_EQ(CheckIfPng(nullptr), 0);
  EI_ImageInfo info{};
  EXPECT_EQ(GetPngInfo(&a, &info), 0);  // the signature check refuses it
}

}  // namespace

}  // namespace vz
