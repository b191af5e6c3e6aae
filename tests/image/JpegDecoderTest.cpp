// JPEG decoding: point sampling by the request's scale, gray and colour
// output, CMYK refused at decoding, and libjpeg's fatal errors returning.
#include <gtest/gtest.h>

#include <cstdlib>

#include "DecoderTestUtil.h"
#include "PillowReference.h"

namespace vz {

namespace {

using imagetest::DataOf;
using imagetest::Destination;
using vzh::Bytes;

// A smooth colour picture, so every pixel differs from its neighbours.
Bytes Picture(uint32_t w, uint32_t h, int components, bool progressive = false) {
  Bytes s;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      for (int c = 0; c < components; ++c)
        s.push_back(static_cast<uint8_t>((x * (c + 1) + y * (3 - c)) / 3));
  return vzh::EncodeJpeg(w, h, components, s, 95, progressive);
}

TEST(JpegDecoder, ScaleThreeTakesEveryThirdPixelOfEveryThirdRow) {
  Bytes jpeg = Picture(640, 480, 3);
  EI_ImageData data = DataOf(jpeg);
  Destination full(640 * 4, 480, 3);
  ASSERT_EQ(DecodeJpegImage(&data, &full.info, 1), 1);
  Destination reduced(213 * 4, 160, 3);
  ASSERT_EQ(DecodeJpegImage(&data, &reduced.info, 3), 1);
  EXPECT_TRUE(reduced.GuardIntact());
  int mismatches = 0;
  for (uint32_t y = 0; y < 160; ++y)
    for (uint32_t x = 0; x < 213; ++x)
      mismatches += reduced.Word32(x, y, 213 * 4) != full.Word32(3 * x, 3 * y, 640 * 4);
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(full.Word32(0, 0, 640 * 4) >> 24, 0xFFu);
}

TEST(JpegDecoder, GrayGivesEqualChannels) {
  Bytes jpeg = Picture(16, 16, 1);
  EI_ImageData data = DataOf(jpeg);
  Destination d(16 * 4, 16, 3);
  ASSERT_EQ(DecodeJpegImage(&data, &d.info, 1), 1);
  for (uint32_t x = 0; x < 16; ++x) {
    uint32_t p = d.Word32(x, 15, 64);
    EXPECT_EQ(p >> 24, 0xFFu);
    EXPECT_EQ(p >> 16 & 255, p & 255);
    EXPECT_EQ(p >> 8 & 255, p & 255);
  }
}

TEST(JpegDecoder, CmykPassesTheInformationStepButNotDecoding) {
  Bytes jpeg = Picture(8, 8, 4);
  vzh::Harness h;
  ASSERT_TRUE(h.Start()) << h.library.Error();
  vzh::ImageOutcome out = vzh::RunImageRequest(h, jpeg, 3);
  EXPECT_TRUE(out.infoReported);
  EXPECT_EQ(out.info.width, 8);
  EXPECT_EQ(out.info.hasAlpha, 0);
  EXPECT_EQ(out.status, 1);
  h.library.Stop();
}

TEST(JpegDecoder, FatalLibraryErrorsFailTheCall) {
  Bytes jpeg = Picture(8, 8, 3);
  for (size_t i = 2; i + 4 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      jpeg[i + 4] = 12;  // sample precision this build cannot decode
      break;
    }
  }
  EI_ImageData data = DataOf(jpeg);
  EI_ImageInfo info{};
  Destination d(32, 8, 3);
  EXPECT_EQ(GetJpegInfo(&data, &info) && DecodeJpegImage(&data, &d.info, 1), 0);
  EXPECT_TRUE(d.GuardIntact());
}

TEST(JpegDecoder, TruncatedDataFailsWithoutReadingPastIt) {
  Bytes jpeg = Picture(48, 32, 3);
  for (size_t n = 0; n + 2 < jpeg.size(); n += 7) {
    Bytes cut(jpeg.begin(), jpeg.begin() + n);
    EI_ImageData data = DataOf(cut);
    Destination d(48 * 4, 32, 3);
    EXPECT_EQ(DecodeJpegImage(&data, &d.info, 1), 0) << n;
    EXPECT_TRUE(d.GuardIntact());
  }
}

TEST(JpegDecoder, RefusesBadScaleAndNarrowDestinations) {
  Bytes jpeg = Picture(24, 24, 3);
  EI_ImageData data = DataOf(jpeg);
  Destination d(24 * 4, 24, 3);
  EXPECT_EQ(DecodeJpegImage(&data, &d.info, 0), 0);
  Destination narrow(11 * 2, 12, 2);  // half of 24 needs 12 pixels a row
  EXPECT_EQ(DecodeJpegImage(&data, &narrow.info, 2), 0);
  EXPECT_TRUE(narrow.Untouched());
  Destination other(24, 24, 5);
  EXPECT_EQ(DecodeJpegImage(&data, &other.info, 1), 1);
  EXPECT_TRUE(other.Untouched());
}

// An image reduced below one pixel in either direction keeps one: the
// information step reports at least 1 and decoding fills it, pixel (x, y)
// taken from (x * scale, y * scale) as for any other size.
TEST(JpegDecoder, ThinImagesKeepAtLeastOnePixelWhenReduced) {
  struct Case {
    const char* name;
    uint32_t width, height;
    uint16_t reportedWidth, reportedHeight, scale;
  } cases[] = {
      {"wide.jpg", 1921, 1, 240, 1, 8},
      {"tall.jpg", 1, 2600, 1, 325, 8},
      {"band.jpg", 1921, 7, 240, 1, 8},
  };
  vzh::Harness h;
  ASSERT_TRUE(h.Start()) << h.library.Error();
  std::vector<std::pair<std::string, Bytes>> files;
  for (const Case& c : cases) {
    Bytes jpeg = Picture(c.width, c.height, 3);
    vzh::ImageOutcome out = vzh::RunImageRequest(h, jpeg, 3);
    ASSERT_TRUE(out.infoReported) << c.name;
    EXPECT_EQ(out.info.width, c.reportedWidth) << c.name;
    EXPECT_EQ(out.info.height, c.reportedHeight) << c.name;
    EXPECT_EQ(out.info.scale, c.scale) << c.name;
    EXPECT_EQ(out.status, 0) << c.name;
    files.emplace_back(c.name, jpeg);
  }
  h.library.Stop();
  imagetest::CheckAgainstPil("jpeg", files);
}

// libjpeg's working memory is capped by VZ_IMAGE_MAX_MEMORY: a progressive
// image keeps every coefficient (2 bytes a pixel for gray) and fails once
// that passes the cap, with libjpeg's reason in the log; a baseline image
// of the same size streams in a few rows and decodes.
TEST(JpegDecoder, ProgressiveImagesBeyondTheMemoryLimitFail) {
  setenv("VZ_IMAGE_MAX_MEMORY", "1048576", 1);
  struct Case {
    const char* what;
    uint32_t size;
    bool progressive;
    int decoded;
  } cases[] = {
      {"progressive, 2 MiB of coefficients", 1024, true, 0},
      {"baseline of the same size", 1024, false, 1},
      {"progressive, 128 KiB of coefficients", 256, true, 1},
  };
  for (const Case& c : cases) {
    Bytes jpeg = Picture(c.size, c.size, 1, c.progressive);
    EI_ImageData data = DataOf(jpeg);
    Destination d(c.size * 4, c.size, 3);
    imagetest::DecoderLog log;
    EXPECT_EQ(DecodeJpegImage(&data, &d.info, 1), c.decoded) << c.what;
    std::vector<std::string> errors = log.Errors();
    EXPECT_TRUE(d.GuardIntact()) << c.what;
    if (c.decoded == 0) {
      ASSERT_EQ(errors.size(), 1u) << c.what;
      EXPECT_EQ(errors[0].rfind("jpeg: ", 0), 0u) << errors[0];
      EXPECT_NE(errors[0].find("VZ_IMAGE_MAX_MEMORY, 1048576 bytes"), std::string::npos)
          << errors[0];
    } else {
      EXPECT_TRUE(errors.empty()) << c.what;
    }
  }

  // Through the queue the failure is status 1; without the setting, the
  // 256 MiB default lets the image through.
  Bytes big = Picture(1024, 1024, 1, true);
  vzh::Harness h;
  ASSERT_TRUE(h.Start()) << h.library.Error();
  EXPECT_EQ(vzh::RunImageRequest(h, big, 3).status, 1);
  unsetenv("VZ_IMAGE_MAX_MEMORY");
  EXPECT_EQ(vzh::RunImageRequest(h, big, 3).status, 0);
  h.library.Stop();
}

}  // namespace

}  // namespace vz
