// Damaged images fail (or decode) without a word on the host's standard
// error: libpng's and libjpeg's texts go to the library's log instead, an
// error as one line at error priority, the first warning of a call at
// warning priority.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "DecoderTestUtil.h"

namespace vz {

namespace {

using imagetest::DataOf;
using imagetest::Destination;
using vzh::Bytes;

// Everything written to standard error while `run` runs.
template <class Run>
std::string StandardErrorOf(Run run) {
  std::fflush(stderr);
  FILE* capture = std::tmpfile();
  int saved = dup(STDERR_FILENO);
  dup2(fileno(capture), STDERR_FILENO);
  run();
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  std::string text(static_cast<size_t>(ftell(capture)), '\0');
  std::rewind(capture);
  text.resize(std::fread(&text[0], 1, text.size(), capture));
  std::fclose(capture);
  return text;
}

Bytes Png(double gamma) {
  vzh::PngFixture f;
  f.width = 2, f.height = 1, f.colourType = 2, f.samples = {1, 2, 3, 4, 5, 6}, f.gamma = gamma;
  return vzh::EncodePng(f);
}

Bytes Jpeg() { return vzh::EncodeJpeg(8, 8, 3, Bytes(8 * 8 * 3, 128)); }

size_t Find(const Bytes& b, const Bytes& pattern) {
  return std::search(b.begin(), b.end(), pattern.begin(), pattern.end()) - b.begin();
}
size_t Find(const Bytes& b, const std::string& text) {
  return Find(b, Bytes(text.begin(), text.end()));
}

using Line = imagetest::DecoderLog::Line;

TEST(QuietFailure, DecoderTextsGoToTheLibraryLogOnly) {
  Bytes badIhdrCrc = Png(0);
  badIhdrCrc[Find(badIhdrCrc, "IHDR") + 4 + 13] ^= 1;  // a fatal CRC error
  Bytes badGammaCrc = Png(0.5);
  badGammaCrc[Find(badGammaCrc, "gAMA") + 4 + 4] ^= 1;  // an ancillary chunk: a warning
  Bytes jpegJunk = Jpeg();
  jpegJunk.insert(jpegJunk.begin() + 2, {1, 2, 3});  // extraneous bytes: a warning
  Bytes jpegTwelveBit = Jpeg();
  jpegTwelveBit[Find(jpegTwelveBit, Bytes{0xFF, 0xC0}) + 4] =
      12;  // a precision this build lacks: fatal
  const int E = ANDROID_LOG_ERROR, W = ANDROID_LOG_WARN;
  struct Case {
    const char* name;
    const Bytes& image;
    bool png;
    int decoded;
    Line line;  // logged once by the information step and once by decoding
  } cases[] = {
      {"PNG header CRC", badIhdrCrc, true, 0, {E, "png: IHDR: CRC error"}},
      {"PNG gamma CRC", badGammaCrc, true, 1, {W, "png: gAMA: CRC error"}},
      {"JPEG extraneous bytes",
       jpegJunk,
       false,
       1,
       {W, "jpeg: Corrupt JPEG data: 3 extraneous bytes before marker 0xe0"}},
      {"JPEG 12-bit", jpegTwelveBit, false, 0, {E, "jpeg: Unsupported JPEG data precision 12"}},
  };
  for (const Case& c : cases) {
    EI_ImageData data = DataOf(c.image);
    Destination d(8 * 4, 8, 3);
    int info = -1, decoded = -1;
    EI_ImageInfo header{};
    imagetest::DecoderLog log;
    std::string printed = StandardErrorOf([&] {
      info = c.png ? GetPngInfo(&data, &header) : GetJpegInfo(&data, &header);
      decoded = c.png ? DecodePngImage(&data, &d.info) : DecodeJpegImage(&data, &d.info, 1);
    });
    EXPECT_EQ(printed, "") << c.name;
    EXPECT_EQ(info, c.decoded) << c.name;
    EXPECT_EQ(decoded, c.decoded) << c.name;
    EXPECT_EQ(log.lines, (std::vector<Line>{c.line, c.line})) << c.name;
  }
}

}  // namespace

}  // namespace vz
