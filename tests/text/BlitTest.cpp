// Blending glyph coverage into RGB565 pixels: the blend, clipping and strides.
#include <gtest/gtest.h>

#include "tests/text/TextFixtures.h"
#include "text/TextBlit.h"

namespace vz {

namespace {

uint16_t To565(unsigned r, unsigned g, unsigned b) {
  return static_cast<uint16_t>((r & 0xF8) << 8 | (g & 0xFC) << 3 | (b & 0xF8) >> 3);
}

TEST(Blend565, FullCoverageGivesTheTextColour) {
  struct Case {
    uint16_t pixel;
    unsigned r, g, b;
  } cases[] = {
      {0xFFFF, 0, 0, 0},          {0x0000, 255, 255, 255}, {0x1234, 255, 0, 0},
      {0xFFFF, 0, 255, 0},        {0x0000, 0, 0, 255},     {0x7BEF, 0x7F, 0x3F, 0xC7},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Blend565(c.pixel, 255, c.r, c.g, c.b), To565(c.r, c.g, c.b))
        << std::hex << c.pixel << " " << c.r << "," << c.g << "," << c.b;
}

TEST(Blend565, PartialCoverageMixesWithTheExpandedPixel) {
  struct Case {
    uint16_t pixel;
    unsigned a, r, g, b;
    uint16_t blended;
  } cases[] = {
      // White expands to 255 per channel: 127 * 255 >> 8 = 126 of it remains.
      {0xFFFF, 128, 0, 0, 0, 0x7BEF},
      // Black expands to 7, 3, 7: 254 * 7 >> 8 = 6 of the pixel plus 1 of the colour.
      {0x0000, 1, 255, 255, 255, To565(6, 2, 6)},
      // 127 of the colour plus 127 * 7 >> 8 = 3 (green 127 * 3 >> 8 = 1) of the
      // filled low bits: 130, 128, 130.
      {0x0000, 128, 255, 255, 255, 0x8410},
      // 0x8410 expands to 135, 131, 135; each product is shifted on its own:
      // 127 + 66 = 193, 127 + 64 = 191 (one sum shifted once would give 192).
      {0x8410, 128, 255, 255, 255, 0xC5F8},
      // 0x1234 expands to 23, 71, 167 and keeps 191 / 256 of each:
      // 17, 63 + 52 = 115, 124.
      {0x1234, 64, 0, 255, 0, 0x138F},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Blend565(c.pixel, c.a, c.r, c.g, c.b), c.blended)
        << std::hex << c.pixel << " a " << std::dec << c.a;
}

// A glyph of 4 x 3 pixels whose coverage byte tells its column and row.
struct Glyph {
  unsigned char coverage[12];
  Glyph() {
    for (int i = 0; i < 12; ++i) coverage[i] = static_cast<unsigned char>(Level(i % 4, i / 4));
  }
  // The pixel that column `col`, row `row` gives over white in black.
  static uint16_t Pixel(int col, int row) {
    return Blend565(0xFFFF, Level(col, row), 0, 0, 0);
  }
  // Far enough apart that every column and row blends to a different pixel.
  static unsigned Level(int col, int row) { return static_cast<unsigned>(48 * (col + 1) + 12 * row); }
};

TEST(BlitToFrameBuf, ClipsAtEveryEdgeWithoutShifting) {
  struct Case {
    const char* what;
    int left, top;              // glyph corner, origin at (0, 0)
    int clip[4];                // xmin, xmax, ymin, ymax
    int firstX, firstY;         // first destination pixel drawn
    int firstCol, firstRow;     // the coverage it shows
    int drawn;                  // pixels changed
  } cases[] = {
      {"inside", 2, 1, {0, 10, 0, 6}, 2, 1, 0, 0, 12},
      {"left of the buffer", -2, 1, {-5, 10, 0, 6}, 0, 1, 2, 0, 6},
      {"above the buffer", 2, -2, {0, 10, -5, 6}, 2, 0, 0, 2, 4},
      {"right edge of the buffer", 8, 1, {0, 40, 0, 6}, 8, 1, 0, 0, 6},
      {"bottom edge of the buffer", 2, 5, {0, 10, 0, 40}, 2, 5, 0, 0, 4},
      {"clip xmin", 2, 1, {4, 10, 0, 6}, 4, 1, 2, 0, 6},
      {"clip ymin", 2, 1, {0, 10, 3, 6}, 2, 3, 0, 2, 4},
      {"clip xmax exclusive", 2, 1, {0, 5, 0, 6}, 2, 1, 0, 0, 9},
      {"clip ymax exclusive", 2, 1, {0, 10, 0, 2}, 2, 1, 0, 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vzt::Pixels px(10, 6);
    Glyph g;
    EI_TextInfo info = vzt::TextInfo(0, 0, 10, 6);
    info.clipXMin = static_cast<int16_t>(c.clip[0]);
    info.clipXMax = static_cast<int16_t>(c.clip[1]);
    info.clipYMin = static_cast<int16_t>(c.clip[2]);
    info.clipYMax = static_cast<int16_t>(c.clip[3]);
    EXPECT_TRUE(BlitToFrameBuf(nullptr, &info, g.coverage, c.left, c.top, 4, 3, px.data.data(),
                               px.width, px.height));
    EXPECT_EQ(px.Changed(), c.drawn);
    EXPECT_EQ(px.At(c.firstX, c.firstY), Glyph::Pixel(c.firstCol, c.firstRow));
  }
}

TEST(BlitToFrameBuf, OriginMovesTheGlyph) {
  vzt::Pixels px(10, 6);
  Glyph g;
  EI_TextInfo info = vzt::TextInfo(5, 4, 10, 6);
  ASSERT_TRUE(BlitToFrameBuf(nullptr, &info, g.coverage, -3, -2, 4, 3, px.data.data(), 10, 6));
  EXPECT_EQ(px.At(2, 2), Glyph::Pixel(0, 0));
  EXPECT_EQ(px.At(5, 4), Glyph::Pixel(3, 2));
  EXPECT_EQ(px.Changed(), 12);
}

TEST(BlitToFrameBuf, GlyphBeyondClipMaxStopsTheRun) {
  struct Case {
    int left, top;
    bool result;
    int drawn;
  } cases[] = {
      {6, 0, false, 0},  // starts right of xmax
      {0, 5, false, 0},  // starts below ymax
      {5, 0, true, 0},   // starts at the exclusive xmax: nothing to draw, the run goes on
      {-10, 0, true, 0}, // wholly left of the buffer
      {0, -5, true, 0},  // wholly above the buffer: nothing to draw, the run goes on
  };
  for (const Case& c : cases) {
    vzt::Pixels px(10, 6);
    Glyph g;
    EI_TextInfo info = vzt::TextInfo(0, 0, 5, 4);
    EXPECT_EQ(BlitToFrameBuf(nullptr, &info, g.coverage, c.left, c.top, 4, 3, px.data.data(), 10, 6),
              c.result)
        << c.left << "," << c.top;
    EXPECT_EQ(px.Changed(), c.drawn);
  }
}

TEST(BlitToFrameBuf, ZeroCoverageLeavesPixelsUntouched) {
  vzt::Pixels px(4, 2, 0x1234);  // low bits that a blend would fill
  unsigned char coverage[8] = {0, 0, 0, 0, 0, 255, 0, 0};
  EI_TextInfo info = vzt::TextInfo(0, 0, 4, 2);
  info.red = 255;
  ASSERT_TRUE(BlitToFrameBuf(nullptr, &info, coverage, 0, 0, 4, 2, px.data.data(), 4, 2));
  EXPECT_EQ(px.Changed(0x1234), 1);
  EXPECT_EQ(px.At(1, 1), To565(255, 0, 0));
}

TEST(BlitToFrameBuf, OddWidthsRoundTheStrideUpToFourBytes) {
  for (int width : {1, 3, 5}) {
    vzt::Pixels px(width, 3);
    ASSERT_EQ(px.rowUnits, width + 1);
    unsigned char full[1] = {255};
    EI_TextInfo info = vzt::TextInfo(0, 0, width, 3);
    ASSERT_TRUE(BlitToFrameBuf(nullptr, &info, full, width - 1, 2, 1, 1, px.data.data(), width, 3));
    // The last pixel of the last row, not a pixel of the padding.
    EXPECT_EQ(px.data[2 * px.rowUnits + width - 1], 0x0000) << width;
    EXPECT_EQ(px.Changed(), 1);
    EXPECT_EQ(px.data[2 * px.rowUnits + width], 0xFFFF);
  }
}

TEST(BlitToFrameBuf, WithoutABufferDrawsIntoTheHostFrameBuffer) {
  vzh::RecordingHost host;
  std::vector<uint16_t> frame(16 * 4, 0xFFFF);  // a stride wider than the rows
  host.frameBuffer = frame.data();
  host.frameBufferWidth = 12;
  host.frameBufferHeight = 4;
  host.frameBufferStride = 32;
  unsigned char full[4] = {255, 255, 255, 255};
  EI_TextInfo info = vzt::TextInfo(0, 0, 100, 100);
  ASSERT_TRUE(BlitToFrameBuf(&host, &info, full, 10, 3, 4, 1, nullptr, 0, 0));
  EXPECT_EQ(frame[3 * 16 + 10], 0x0000);
  EXPECT_EQ(frame[3 * 16 + 11], 0x0000);
  EXPECT_EQ(frame[3 * 16 + 12], 0xFFFF);  // beyond the frame's width
  EXPECT_EQ(host.CountCalls("getFrameBuffer"), 1);
  EXPECT_EQ(host.CountCalls("getFrameBufferSize"), 1);
  EXPECT_EQ(host.CountCalls("getFrameBufferStride"), 1);
}

TEST(BlitToFrameBuf, UnusableDestinationsDrawNothing) {
  unsigned char full[4] = {255, 255, 255, 255};
  EI_TextInfo info = vzt::TextInfo(0, 0, 100, 100);
  vzh::RecordingHost noFrame;  // no frame buffer address
  EXPECT_FALSE(BlitToFrameBuf(&noFrame, &info, full, 0, 0, 2, 2, nullptr, 0, 0));
  vzh::RecordingHost narrow;  // stride shorter than a row
  std::vector<uint16_t> frame(64, 0xFFFF);
  narrow.frameBuffer = frame.data();
  narrow.frameBufferWidth = 8;
  narrow.frameBufferHeight = 8;
  narrow.frameBufferStride = 4;
  EXPECT_FALSE(BlitToFrameBuf(&narrow, &info, full, 0, 0, 2, 2, nullptr, 0, 0));
  EXPECT_EQ(frame, std::vector<uint16_t>(64, 0xFFFF));
  vzt::Pixels px(4, 4);
  EXPECT_FALSE(BlitToFrameBuf(nullptr, &info, full, 0, 0, 2, 2, px.data.data(), 0, 4));
  EXPECT_FALSE(BlitToFrameBuf(nullptr, &info, full, 0, 0, 2, 2, px.data.data(), 4, -1));
  EXPECT_EQ(px.Changed(), 0);
}

}  // namespace

}  // namespace vz
