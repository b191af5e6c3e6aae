// Image decoding through the entry points against the decoders used
// directly and against Debian's command-line decoders, on the same files:
// a 4000 x 3000 JPEG (reported at scale 8) and a 2000 x 2000 RGBA PNG into
// format 3.
#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
// clang-format off: jpeglib.h needs size_t and FILE declared first
#include <jpeglib.h>
// clang-format on

#include "harness/ImageFixtures.h"

namespace {

using vzh::Bytes;

// A photo-like picture: smooth gradients with some texture, so the encoders
// do real work.
Bytes Picture(uint32_t w, uint32_t h, int channels) {
  Bytes s(size_t{w} * h * channels);
  uint32_t noise = 12345;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      for (int c = 0; c < channels; ++c) {
        noise = noise * 1103515245 + 12345;
        s[(size_t{y} * w + x) * channels + c] =
            static_cast<uint8_t>((x * (c + 1) / 16 + y * (4 - c) / 12 + (noise >> 28)) & 255);
      }
  return s;
}

struct Files {
  Bytes jpeg, png;
  std::string dir, jpegPath, pngPath;
  Files() {
    jpeg = vzh::EncodeJpeg(4000, 3000, 3, Picture(4000, 3000, 3), 85);
    vzh::PngFixture f;
    f.width = 2000, f.height = 2000, f.colourType = 6, f.samples = Picture(2000, 2000, 4);
    png = vzh::EncodePng(f);
    char tmpl[] = "/tmp/vz-image-bench-XXXXXX";
    dir = mkdtemp(tmpl);
    jpegPath = dir + "/picture.jpg";
    pngPath = dir + "/picture.png";
    vzh::WriteFile(jpegPath, jpeg);
    vzh::WriteFile(pngPath, png);
  }
  ~Files() { std::system(("rm -rf '" + dir + "'").c_str()); }
};

Files& TheFiles() {
  static Files files;
  return files;
}

// The engine's side: a started library whose image callbacks hand out one
// preallocated destination.
struct Engine {
  vzh::Harness h;
  Bytes pixels;
  EI_DecodeImageInfo dst{};
  int status = -1;
  Engine() {
    h.Start();
    h.engine.onImageInfo = [this](unsigned long, EI_ImageInfo* info) {
      pixels.resize(size_t{info->width} * 4 * info->height);
      dst = EI_DecodeImageInfo{info->width * 4u, pixels.data(), 3};
      return &dst;
    };
    h.engine.onImageDone = [this](unsigned long, int s) { status = s; };
  }
  ~Engine() { h.library.Stop(); }
  bool Decode(const Bytes& image) {
    EI_ImageData data{image.data(), static_cast<uint32_t>(image.size())};
    status = -1;
    h.library.T().initImageFncsTable.SI_GetImageInfo(h.Handle(), 1, &data);
    h.Tick(2);
    h.engine.ClearRecords();
    return status == 0;
  }
};

void ThroughEntryPoints(benchmark::State& state, const Bytes& image) {
  Engine engine;
  for (auto _ : state)
    if (!engine.Decode(image)) state.SkipWithError("decode failed");
}

void BM_JpegEntryPoints(benchmark::State& state) { ThroughEntryPoints(state, TheFiles().jpeg); }
void BM_PngEntryPoints(benchmark::State& state) { ThroughEntryPoints(state, TheFiles().png); }

// Full-size decode to RGB lines, as djpeg does, from memory.
void BM_JpegLibjpegDirect(benchmark::State& state) {
  const Bytes& jpeg = TheFiles().jpeg;
  for (auto _ : state) {
    jpeg_decompress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, jpeg.data(), jpeg.size());
    jpeg_read_header(&c, TRUE);
    jpeg_start_decompress(&c);
    Bytes line(size_t{c.output_width} * c.output_components);
    while (c.output_scanline < c.output_height) {
      JSAMPROW row = line.data();
      jpeg_read_scanlines(&c, &row, 1);
    }
    benchmark::DoNotOptimize(line.data());
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
  }
}

struct MemoryReader {
  const Bytes* data;
  size_t pos;
};

void ReadMemory(png_structp png, png_bytep out, png_size_t n) {
  MemoryReader* r = static_cast<MemoryReader*>(png_get_io_ptr(png));
  if (n > r->data->size() - r->pos) png_error(png, "short");
  std::memcpy(out, r->data->data() + r->pos, n);
  r->pos += n;
}

// libpng straight into one RGBA buffer, no transforms.
void BM_PngLibpngDirect(benchmark::State& state) {
  const Bytes& png = TheFiles().png;
  Bytes pixels(size_t{2000} * 2000 * 4);
  std::vector<png_bytep> rows(2000);
  for (size_t y = 0; y < 2000; ++y) rows[y] = pixels.data() + y * 8000;
  for (auto _ : state) {
    png_structp p = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    MemoryReader reader{&png, 0};
    png_set_read_fn(p, &reader, ReadMemory);
    png_read_info(p, info);
    png_read_image(p, rows.data());
    png_read_end(p, nullptr);
    png_destroy_read_struct(&p, &info, nullptr);
    benchmark::DoNotOptimize(pixels.data());
  }
}

// Debian's command-line decoders on the same files, output discarded; the
// time includes starting the process.
void RunCommand(benchmark::State& state, const std::string& command) {
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError(("failed: " + command).c_str());
}

void BM_JpegDjpeg(benchmark::State& state) {
  RunCommand(state, "djpeg -outfile /dev/null '" + TheFiles().jpegPath + "'");
}
void BM_PngPngtopnm(benchmark::State& state) {
  RunCommand(state, "pngtopnm '" + TheFiles().pngPath + "' >/dev/null 2>&1");
}

}  // namespace

BENCHMARK(BM_JpegEntryPoints)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegLibjpegDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDjpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PngEntryPoints)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngLibpngDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngPngtopnm)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
