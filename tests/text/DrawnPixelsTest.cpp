// The pixels device text draws, run by run: a table of upright, rotated and
// styled runs (among them those of the other text tests) whose frame-buffer
// checksums were taken from the drawing that rendered every glyph from its
// outline at each draw. Drawing through the rendered-glyph cache must keep
// giving exactly these pixels, on a glyph's first draw and on later ones.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/text/TextFixtures.h"
#include "text/RenderedGlyphCache.h"

namespace vz {

namespace {

// FNV-1a over bytes, 64 bits.
struct Fnv64 {
  uint64_t value = 1469598103934665603ull;
  void Add(unsigned char byte) { value = (value ^ byte) * 1099511628211ull; }
};

uint64_t PixelChecksum(const std::vector<uint16_t>& pixels) {
  Fnv64 h;
  for (uint16_t p : pixels) {
    h.Add(static_cast<unsigned char>(p & 0xFF));
    h.Add(static_cast<unsigned char>(p >> 8));
  }
  return h.value;
}

// The font files and the FreeType release the checksums were taken with;
// other files or another release may rasterise differently.
uint64_t FontFilesChecksum() {
  Fnv64 h;
  for (const char* font : {vzt::kSans, vzt::kSansBold, vzt::kSerif, vzt::kFallback}) {
    FILE* f = std::fopen(vzt::DebianFont(font).c_str(), "rb");
    if (f == nullptr) return 0;
    for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) h.Add(static_cast<unsigned char>(c));
    std::fclose(f);
  }
  return h.value;
}
const uint64_t kRecordedFontFiles = 0xbf1e4f45f06cd9cbull;
const int kRecordedFreeType[3] = {2, 12, 1};

struct TextRun {
  const char* what;
  const char* font;  // the requested name; "_serif" picks the serif family
  bool bold;
  std::vector<unsigned short> utf16;  // empty: `latin1` is drawn as 8-bit text
  std::string latin1;
  int size, x, y, angle;
  uint8_t red, green, blue;
  int clip[4];  // xmin, xmax, ymin, ymax
  int width, height;
  int hostStride;  // 0: a caller's buffer; else the host's frame buffer, this many bytes a row
  uint64_t recorded;
};

std::vector<TextRun> Runs() {
  const std::vector<unsigned short> none;
  const std::vector<unsigned short> mixed = {'W', 'i', 'd', 'e', 0x4E2D, 0x6587};
  const std::vector<unsigned short> wg = vzt::U16("Wg|Wg|Wg");
  const std::vector<unsigned short> turned = vzt::U16("Turned text gjy 0189");
  return {
      // The runs of the other text tests.
      {"fallback run", "x", false, mixed, "", 20, 4, 30, 0, 0, 0, 0,
       {0, 160, 0, 40}, 160, 40, 0, 0x7e5bb3bdd64fb7b4ull},
      {"clipped", "x", false, vzt::U16("Hamburgefonts"), "", 24, 3, 28, 0, 0, 0, 0,
       {20, 90, 12, 40}, 200, 40, 0, 0xb57cee593e89566cull},
      {"upside down", "x", false, vzt::U16("MMMMMM"), "", 16, 190, 20, 180, 0, 0, 0,
       {0, 200, 0, 60}, 200, 60, 0, 0xbb79d5a6c0cb0217ull},
      {"upside down, first glyph past xmax", "x", false,
       vzt::U16("MMMMMM"), "", 16, 190, 20, 180, 0, 0, 0,
       {0, 150, 0, 60}, 200, 60, 0, 0x9ad1bd203f6048c3ull},
      {"host frame buffer", "x", false, vzt::U16("abc"), "", 16, 2, 20, 0, 0, 0, 0,
       {0, 120, 0, 30}, 120, 30, 240, 0x682d7c4e5dbbb5d8ull},
      {"largest size", "x", false, wg, "", 65535, 10, 10, 0, 0, 0, 0,
       {0, 31, 0, 17}, 31, 17, 0, 0x348bb1bd6834c243ull},
      {"size 0, origin outside", "x", false, wg, "", 0, -5, -5, 0, 0, 0, 0,
       {0, 31, 0, 17}, 31, 17, 0, 0x348bb1bd6834c243ull},
      {"origin left of the buffer", "x", false, wg, "", 20, -40, 30, 0, 0, 0, 0,
       {-100, 500, -100, 500}, 31, 17, 0, 0x99ff07951baadc43ull},
      {"angle 32767", "x", false, wg, "", 20, 10, 10, 32767, 0, 0, 0,
       {0, 31, 0, 17}, 31, 17, 0, 0xeef909377e0e87a3ull},
      {"angle -32768", "x", false, wg, "", 20, 10, 10, -32768, 0, 0, 0,
       {0, 31, 0, 17}, 31, 17, 0, 0xe9c286d1d48b5f30ull},
      {"45 degrees, widest clip", "x", false, wg, "", 30, 15, 8, 45, 0, 0, 0,
       {-32768, 32767, -32768, 32767}, 31, 17, 0, 0x79b3198dc26c9fd8ull},
      {"inverted clip", "x", false, wg, "", 20, 10, 10, 0, 0, 0, 0,
       {40, 20, 30, 10}, 31, 17, 0, 0x348bb1bd6834c243ull},
      {"origin at the extremes", "x", false, wg, "", 20, 32767, -32768, 0, 0, 0, 0,
       {0, 31, 0, 17}, 31, 17, 0, 0x348bb1bd6834c243ull},
      {"serif in red", "_serif", false, vzt::U16("Library"), "", 18, 2, 22, 0, 255, 0, 0,
       {0, 101, 0, 30}, 101, 30, 0, 0xb4a565333d95adacull},
      // Rotated runs.
      {"15 degrees", "x", false, turned, "", 16, 10, 90, 15, 0, 0, 0,
       {0, 200, 0, 120}, 200, 120, 0, 0xda1a133e5e52a0f0ull},
      {"30 degrees", "x", false, turned, "", 16, 10, 100, 30, 0, 0, 0,
       {0, 200, 0, 120}, 200, 120, 0, 0x873027fa8bd1c98eull},
      {"45 degrees", "x", false, turned, "", 13, 10, 110, 45, 0, 0, 0,
       {0, 200, 0, 120}, 200, 120, 0, 0xc9f8726f3bddeaebull},
      {"90 degrees", "x", false, turned, "", 12, 60, 115, 90, 0, 0, 0,
       {0, 200, 0, 120}, 200, 120, 0, 0x76b965115a216d5cull},
      {"135 degrees", "x", false, turned, "", 12, 150, 110, 135, 0, 0, 0,
       {0, 200, 0, 120}, 200, 120, 0, 0xf8edbc133b3850bfull},
      {"270 degrees", "x", false, turned, "", 12, 60, 5, 270, 0, 0, 0,
       {0, 200, 0, 120}, 200, 120, 0, 0xb0eab5b781f77954ull},
      {"-400 degrees", "x", false, turned, "", 14, 10, 60, -400, 0, 0, 0,
       {0, 200, 0, 120}, 200, 120, 0, 0xf8afe53a49e672fdull},
      {"359 degrees", "x", false, turned, "", 16, 5, 40, 359, 0, 0, 0,
       {0, 200, 0, 120}, 200, 120, 0, 0xbe92de6bbde82413ull},
      {"1 degree, long run", "x", false,
       vzt::U16("The quick brown fox jumps over lazy dogs"), "", 11, 2, 40, 1, 0, 0, 0,
       {0, 240, 0, 60}, 240, 60, 0, 0xfd76a906152aa1ddull},
      {"60 degrees, large", "x", false, vzt::U16("Ag"), "", 72, 40, 150, 60, 0, 0, 0,
       {0, 160, 0, 160}, 160, 160, 0, 0x151c9dbdb65241c3ull},
      {"300 px, 10 degrees", "x", false, vzt::U16("&"), "", 300, -60, 200, 10, 0, 0, 0,
       {0, 120, 0, 120}, 120, 120, 0, 0xb04dc5c4d227f0d2ull},
      // Styled runs.
      {"bold in green", "x", true, turned, "", 16, 4, 30, 0, 0, 200, 0,
       {0, 200, 0, 40}, 200, 40, 0, 0xfe9622dba37aa308ull},
      {"bold turned in blue", "x", true, turned, "", 15, 10, 100, 20, 0, 0, 255,
       {0, 200, 0, 120}, 200, 120, 0, 0x31d05cfd0f8500efull},
      {"serif, grey, odd width", "_SERIF", false, turned, "", 17, 3, 25, 0, 120, 130, 140,
       {0, 199, 0, 37}, 199, 37, 0, 0x1d9c6a172a2d4full},
      {"serif turned", "_serif", false, turned, "", 14, 20, 20, 300, 10, 20, 30,
       {0, 200, 0, 120}, 200, 120, 0, 0x67aa6f1295144ef1ull},
      {"fallback turned", "x", false, mixed, "", 22, 20, 90, 40, 90, 0, 90,
       {0, 160, 0, 120}, 160, 120, 0, 0x891a164e1ba92688ull},
      {"8-bit Latin-1", "x", false, none, "Caf\xE9 \xF1o\xFF\xB5", 19, 3, 24, 0, 0, 0, 0,
       {0, 140, 0, 30}, 140, 30, 0, 0x322177ca0df0433ull},
      {"8-bit bold turned", "x", true, none, "Gr\xFC\xDF Gott", 18, 10, 90, 75, 0, 0, 0,
       {0, 100, 0, 100}, 100, 100, 0, 0xf2dd9120ebefa617ull},
      {"small sizes", "x", false, vzt::U16("tiny text at six"), "", 6, 1, 8, 0, 0, 0, 0,
       {0, 64, 0, 10}, 64, 10, 0, 0x84bed1e56f81acecull},
      {"host frame turned, clipped", "_serif", true, turned, "", 16, 30, 50, 200, 0, 0, 0,
       {5, 110, 5, 55}, 120, 60, 256, 0xee64b54dc3cfecull},
  };
}

class DrawnPixelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!m_fonts.AddStandardSet()) GTEST_SKIP() << "Debian fonts missing";
  }
  // The run's pixels over white, as SI_DeviceTextOut leaves them, for each
  // of `draws` draws of it with one font: a fresh font's first draw renders
  // every glyph, the later ones find them in the rendered-glyph cache.
  std::vector<std::vector<uint16_t>> Draw(const TextRun& r, int draws) {
    vzt::TextInstance text;
    EXPECT_NE(text.CreateFont(r.font, r.bold), nullptr) << r.what;
    EI_Text run = r.utf16.empty() ? vzt::Latin1Text(r.latin1) : vzt::Utf16Text(r.utf16);
    EI_TextInfo info = vzt::TextInfo(r.x, r.y, 0, 0, r.angle);
    info.clipXMin = static_cast<int16_t>(r.clip[0]);
    info.clipXMax = static_cast<int16_t>(r.clip[1]);
    info.clipYMin = static_cast<int16_t>(r.clip[2]);
    info.clipYMax = static_cast<int16_t>(r.clip[3]);
    info.red = r.red;
    info.green = r.green;
    info.blue = r.blue;
    unsigned short size = static_cast<unsigned short>(r.size);
    std::vector<std::vector<uint16_t>> frames;
    for (int i = 0; i < draws; ++i) {
      if (r.hostStride == 0) {
        vzt::Pixels px(r.width, r.height);
        SIInterface::SI_DeviceTextOut(&text.handle, size, &run, &info, px.data.data(), r.width,
                                      r.height);
        frames.push_back(px.data);
        continue;
      }
      std::vector<uint16_t> frame(static_cast<size_t>(r.hostStride / 2) * r.height, 0xFFFF);
      text.host.frameBuffer = frame.data();
      text.host.frameBufferWidth = r.width;
      text.host.frameBufferHeight = r.height;
      text.host.frameBufferStride = r.hostStride;
      SIInterface::SI_DeviceTextOut(&text.handle, size, &run, &info, nullptr, 0, 0);
      frames.push_back(frame);
    }
    return frames;
  }
  bool RecordedHere() {
    FT_Int major = 0, minor = 0, patch = 0;
    FT_Library_Version(vzt::FreeTypeReference(vzt::DebianFont(vzt::kSans)).Library(), &major,
                       &minor, &patch);
    return major == kRecordedFreeType[0] && minor == kRecordedFreeType[1] &&
           patch == kRecordedFreeType[2] && FontFilesChecksum() == kRecordedFontFiles;
  }

  vzt::SystemFonts m_fonts;
};

TEST_F(DrawnPixelsTest, EveryRunDrawsTheRecordedPixels) {
  if (!RecordedHere()) GTEST_SKIP() << "checksums were taken with other font files or FreeType";
  for (const TextRun& r : Runs())
    for (const std::vector<uint16_t>& pixels : Draw(r, 2))
      EXPECT_EQ(PixelChecksum(pixels), r.recorded)
          << r.what << ": 0x" << std::hex << PixelChecksum(pixels) << "ull";
}

// Wherever the checksums do not apply: glyphs drawn from the cache give the
// pixels of glyphs rendered afresh, and so does a cache too small for any.
TEST_F(DrawnPixelsTest, CachedGlyphsDrawWhatFreshlyRenderedOnesDo) {
  RenderedGlyphCache& cache = RenderedGlyphCache::Shared();
  for (const TextRun& r : Runs()) {
    cache.SetBudget(0);
    std::vector<uint16_t> fresh = Draw(r, 1)[0];
    cache.SetBudget(4 << 20);
    std::vector<std::vector<uint16_t>> cached = Draw(r, 3);
    EXPECT_EQ(cached[0], fresh) << r.what;
    EXPECT_EQ(cached[1], fresh) << r.what;
    EXPECT_EQ(cached[2], fresh) << r.what;
  }
}

}  // namespace

}  // namespace vz
