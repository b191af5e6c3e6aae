// Device text speed: a 40-character Latin line at 16 px drawn 10 000 times
// through SI_DeviceTextOut into a 480 x 320 buffer, against a plain loop that
// loads and renders every glyph with FreeType each time and blends it the
// same way.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <freetype/ftoutln.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "si/SIInterface.h"
#include "text/TextBlit.h"
#include "vorazaduz/Text.h"

namespace vz {

namespace {

namespace fs = std::filesystem;

const char kLine[] = "The quick brown fox jumps over lazy dogs";
const int kGlyphs = 40;
const int kSize = 16;
const int kWidth = 480, kHeight = 320;
const int kLines = 10000;

std::string SansFile() {
  std::string path = std::string(VZ_DEBIAN_FONTS_DIR) + "/truetype/dejavu/DejaVuSans.ttf";
  if (access(path.c_str(), R_OK) == 0) return path;
  path = std::string(VZ_SHARED_CORPUS_DIR) + "/fonts/DejaVuSans.ttf";
  return access(path.c_str(), R_OK) == 0 ? path : std::string();
}

// A host that answers the frame-buffer queries and nothing else, so the
// figures are the text path's own.
class BenchHost : public WMClientInterface {
 public:
  void* getFrameBuffer() override { return nullptr; }
  int getFrameBufferStride() override { return 0; }
  void getFrameBufferSize(int* w, int* h) override { *w = *h = 0; }
  void setSIInterface(SIInterface* si) override { m_si = si; }
  SIInterface* getSIInterface() override { return m_si; }

 private:
  SIInterface* m_si = nullptr;
};

// The library's text path with one selected font, as the engine uses it.
struct Setup {
  Setup() : handle{nullptr, &host}, pixels(static_cast<size_t>(kWidth) * kHeight, 0xFFFF) {
    std::string sans = SansFile();
    if (sans.empty()) return;
    dir = fs::temp_directory_path() / ("vztextbench." + std::to_string(getpid()));
    fs::create_directories(dir);
    std::error_code ignored;
    fs::create_symlink(sans, dir / "DroidSans.ttf", ignored);
    setenv("VZ_SYSTEM_FONTS", dir.c_str(), 1);
    host.setSIInterface(&si);
    const unsigned short name[] = {'s', 'a', 'n', 's'};
    EI_Text nameText{name, 2, 0, 4};
    EI_FontInfo info{&nameText, 0, 0, 0};
    SIInterface::SI_CreateFont(&handle, &info, &font);
    units.assign(kLine, kLine + kGlyphs);
    text = EI_Text{units.data(), 2, 0, kGlyphs};
    where = EI_TextInfo{};
    where.originX = 4;
    where.originY = 100;
    where.clipXMax = kWidth;
    where.clipYMax = kHeight;
  }
  ~Setup() {
    if (font != nullptr) SIInterface::SI_DestroyFont(&handle, font);
    std::error_code ignored;
    if (!dir.empty()) fs::remove_all(dir, ignored);
  }
  void DrawOurs() {
    SIInterface::SI_DeviceTextOut(&handle, kSize, &text, &where, pixels.data(), kWidth, kHeight);
  }

  BenchHost host;
  SIInterface si;
  VZ_Object handle;
  void* font = nullptr;
  fs::path dir;
  std::vector<unsigned short> units;
  EI_Text text{};
  EI_TextInfo where{};
  std::vector<uint16_t> pixels;
};

// FreeType with no cache: every glyph loaded, hinted and rendered per line.
struct PlainLoop {
  PlainLoop() {
    FT_Init_FreeType(&lib);
    std::string sans = SansFile();
    if (lib == nullptr || sans.empty() || FT_New_Face(lib, sans.c_str(), 0, &face) != 0) return;
    FT_Set_Char_Size(face, 0, kSize * 64, 0, 0);
    for (int i = 0; i < kGlyphs; ++i) indices.push_back(FT_Get_Char_Index(face, kLine[i]));
  }
  ~PlainLoop() {
    if (face != nullptr) FT_Done_Face(face);
    if (lib != nullptr) FT_Done_FreeType(lib);
  }
  void Draw(Setup& s) {
    long pen = 0;
    for (FT_UInt index : indices) {
      if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP) != 0) continue;
      FT_GlyphSlot slot = face->glyph;
      long advance = slot->advance.x;
      FT_Outline_Translate(&slot->outline, pen, 0);
      if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0 && slot->bitmap.width > 0)
        BlitToFrameBuf(&s.host, &s.where, slot->bitmap.buffer, slot->bitmap_left, -slot->bitmap_top,
                       static_cast<int>(slot->bitmap.width), static_cast<int>(slot->bitmap.rows),
                       s.pixels.data(), kWidth, kHeight);
      pen += advance;
    }
  }
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  std::vector<FT_UInt> indices;
};

void BM_DeviceTextOut(benchmark::State& state) {
  Setup s;
  if (s.font == nullptr) return state.SkipWithError("no DejaVuSans.ttf");
  for (auto _ : state) s.DrawOurs();
  benchmark::DoNotOptimize(s.pixels.data());
  state.SetItemsProcessed(state.iterations() * kGlyphs);
}
BENCHMARK(BM_DeviceTextOut)->Iterations(kLines)->Unit(benchmark::kMicrosecond);

void BM_PlainFreeTypeLoop(benchmark::State& state) {
  Setup s;
  PlainLoop plain;
  if (s.font == nullptr || plain.face == nullptr) return state.SkipWithError("no DejaVuSans.ttf");
  for (auto _ : state) plain.Draw(s);
  benchmark::DoNotOptimize(s.pixels.data());
  state.SetItemsProcessed(state.iterations() * kGlyphs);
}
BENCHMARK(BM_PlainFreeTypeLoop)->Iterations(kLines)->Unit(benchmark::kMicrosecond);

// Both ways in one run, in alternating pairs of 2 000 lines each (the order
// within a pair swapped every time, so neither side always runs warm): the
// speed-up of each pair, reported as its minimum, median and maximum.
void BM_CacheAgainstPlainLoop(benchmark::State& state) {
  Setup s;
  PlainLoop plain;
  if (s.font == nullptr || plain.face == nullptr) return state.SkipWithError("no DejaVuSans.ttf");
  using Clock = std::chrono::steady_clock;
  const int kPairs = 9, kPairLines = 2000;
  auto seconds = [&](bool ours) {
    Clock::time_point start = Clock::now();
    for (int i = 0; i < kPairLines; ++i) ours ? s.DrawOurs() : plain.Draw(s);
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  std::vector<double> speedups;
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    for (int pair = 0; pair < kPairs; ++pair) {
      bool oursFirst = pair % 2 == 0;
      double first = seconds(oursFirst);
      double second = seconds(!oursFirst);
      double o = oursFirst ? first : second, t = oursFirst ? second : first;
      ours += o;
      theirs += t;
      speedups.push_back(t / o);
    }
  }
  std::sort(speedups.begin(), speedups.end());
  double glyphs = static_cast<double>(speedups.size()) * kPairLines * kGlyphs;
  state.counters["ours_glyphs_per_s"] = glyphs / ours;
  state.counters["plain_glyphs_per_s"] = glyphs / theirs;
  state.counters["speedup_min"] = speedups.front();
  state.counters["speedup_median"] = speedups[speedups.size() / 2];
  state.counters["speedup_max"] = speedups.back();
}
BENCHMARK(BM_CacheAgainstPlainLoop)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace vz

BENCHMARK_MAIN();
