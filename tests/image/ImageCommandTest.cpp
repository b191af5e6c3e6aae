// `vzhost image` as a user runs it: the reports it prints, its exit status,
// and the PNG it writes, read back with libpng's own reader.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "harness/ImageFixtures.h"
#include "harness/ProcessRun.h"

namespace vz {

namespace {

using vzh::Bytes;

vzh::ProcessRun RunVzhost(std::vector<std::string> args) {
  args.insert(args.begin(), VZHOST_PATH);
  return vzh::RunProgram(args);
}

// A 3 x 2 bottom-up 24-bit BMP; rows of 9 pixel bytes padded to 12.
Bytes ThreeByTwoBmp() {
  Bytes b(54, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  b[0] = 'B', b[1] = 'M';
  put32(10, 54), put32(14, 40), put32(18, 3), put32(22, 2);
  b[26] = 1, b[28] = 24;
  // Bottom row first, each pixel B, G, R.
  const Bytes bottom = {0, 0, 0, 255, 255, 255, 0x40, 0x80, 0xC0, 0, 0, 0};
  const Bytes top = {0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0};
  b.insert(b.end(), bottom.begin(), bottom.end());
  b.insert(b.end(), top.begin(), top.end());
  return b;
}

class ImageCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vz-image-command-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    input = dir + "/in.bmp";
    output = dir + "/out.png";
    ASSERT_TRUE(vzh::WriteFile(input, ThreeByTwoBmp()));
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

  // The written PNG as 8-bit RGBA, or empty when it cannot be read.
  Bytes ReadOutput(uint32_t* width, uint32_t* height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, output.c_str())) return {};
    image.format = PNG_FORMAT_RGBA;
    Bytes rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) return {};
    *width = image.width;
    *height = image.height;
    return rgba;
  }

  std::string dir, input, output;
};

TEST_F(ImageCommand, ReportsBothStepsAndWritesTheDecodedPixels) {
  struct Case {
    const char* format;
    Bytes rgba;  // top row first; 16-bit formats come back widened by bit repetition
  } cases[] = {
      {"3", {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,  //
             0, 0, 0, 255, 255, 255, 255, 255, 0xC0, 0x80, 0x40, 255}},
      {"1", {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,  //
             0, 0, 0, 255, 255, 255, 255, 255, 0xC6, 0x84, 0x42, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("format ") + c.format);
    vzh::ProcessRun run = RunVzhost({"image", input, "--format", c.format, "-o", output});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("notifyImageInfo: width 3, height 2, hasAlpha 0, scale 1"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("notifyImageDone: status 0"), std::string::npos) << run.output;
    uint32_t width = 0, height = 0;
    EXPECT_EQ(ReadOutput(&width, &height), c.rgba);
    EXPECT_EQ(width, 3u);
    EXPECT_EQ(height, 2u);
  }
}

TEST_F(ImageCommand, FailuresAndBadArgumentsExitNonZero) {
  std::string corrupt = dir + "/corrupt.bmp";
  Bytes bmp = ThreeByTwoBmp();
  bmp.resize(60);  // rows cut off
  ASSERT_TRUE(vzh::WriteFile(corrupt, bmp));
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* printed;
  } cases[] = {
      {{"image", corrupt}, 5, "notifyImageDone: status 1"},
      {{"image", dir + "/missing.png"}, 4, "cannot read"},
      {{"image"}, 2, nullptr},
      {{"image", input, "--format", "4"}, 2, nullptr},
      {{"image", input, "--format"}, 2, nullptr},
      {{"image", input, "-o"}, 2, nullptr},
  };
  for (const Case& c : cases) {
    vzh::ProcessRun run = RunVzhost(c.args);
    EXPECT_EQ(run.status, c.status) << c.args.back() << "\n" << run.output;
    if (c.printed != nullptr) {
      EXPECT_NE(run.output.find(c.printed), std::string::npos) << run.output;
    }
  }
  EXPECT_NE(access(output.c_str(), F_OK), 0) << "no output file after a failure";
}

}  // namespace

}  // namespace vz
