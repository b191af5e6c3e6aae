// PNG decoding straight through the decoder functions: colour tables,
// transparency, gray in format 3, and where rows land in the destination.
#include <gtest/gtest.h>

#include "DecoderTestUtil.h"

namespace {

using imagetest::DataOf;
using imagetest::Destination;
using vzh::Bytes;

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

TEST(PngDecoder, EveryTruncationFailsCleanly) {
  Bytes png = PalettePngWithTrns();
  for (size_t n = 0; n + 12 < png.size(); ++n) {  // the last 12 bytes are IEND
    Bytes cut(png.begin(), png.begin() + n);
    EI_ImageData data = DataOf(cut);
    EI_ImageInfo info{};
    Destination d(12, 2, 3);
    EXPECT_EQ(DecodePngImage(&data, &d.info), 0) << n;
    if (n < 33) {  // IHDR incomplete
      EXPECT_EQ(GetPngInfo(&data, &info), 0) << n;
    }
    EXPECT_TRUE(d.GuardIntact());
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
