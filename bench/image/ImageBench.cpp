// Image decoding through the entry points against the decoders used
// directly and against Debian's command-line decoders, on the same files:
// a 4000 x 3000 JPEG (reported at scale 8) and a 2000 x 2000 RGBA PNG into
// format 3. Then hostile files, each request run in a child process so
// that its peak memory is its own: the worst tick and the peak resident
// size of a PNG whose image data inflates far beyond its rows, and of a
// small progressive JPEG that declares 32768 x 32768 pixels.
#include <benchmark/benchmark.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
// clang-format off: jpeglib.h needs size_t and FILE declared first
#include <jpeglib.h>
// clang-format on

#include "harness/ImageFixtures.h"

namespace vz {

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

void AppendBig32(Bytes& b, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<uint8_t>(v >> shift));
}

void AppendChunk(Bytes& png, const char* type, const Bytes& data) {
  size_t start = png.size();
  AppendBig32(png, static_cast<uint32_t>(data.size()));
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  AppendBig32(png, static_cast<uint32_t>(crc32(0, png.data() + start + 4,
                                               static_cast<uInt>(png.size() - start - 4))));
}

// A 16 x 16 black RGB PNG whose zlib stream holds `mebibytes` MiB of zeros
// (its 784 bytes of rows first), about 1 KiB of file per MiB. Deflating a
// MiB of zeros after a sync flush always gives the same byte-aligned
// block, so the stream is that block repeated, closed with the check value
// of the whole.
Bytes InflateBombPng(uint32_t mebibytes) {
  const Bytes zeros(1 << 20, 0);
  z_stream z{};
  deflateInit(&z, 9);
  auto deflateMiB = [&](int flush, uInt input) {
    Bytes out(1 << 16);
    z.next_in = const_cast<Bytef*>(zeros.data());
    z.avail_in = input;
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, flush);
    out.resize(out.size() - z.avail_out);
    return out;
  };
  Bytes stream = deflateMiB(Z_SYNC_FLUSH, 1 << 20);
  Bytes block = deflateMiB(Z_SYNC_FLUSH, 1 << 20);
  for (uint32_t i = 1; i < mebibytes; ++i) stream.insert(stream.end(), block.begin(), block.end());
  Bytes end = deflateMiB(Z_FINISH, 0);
  deflateEnd(&z);
  uLong mib = adler32(adler32(0, nullptr, 0), zeros.data(), 1 << 20), check = mib;
  for (uint32_t i = 1; i < mebibytes; ++i) check = adler32_combine(check, mib, 1 << 20);
  end.resize(end.size() - 4);
  AppendBig32(end, static_cast<uint32_t>(check));
  stream.insert(stream.end(), end.begin(), end.end());

  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes ihdr;
  AppendBig32(ihdr, 16);
  AppendBig32(ihdr, 16);
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  AppendChunk(png, "IHDR", ihdr);
  AppendChunk(png, "IDAT", stream);
  AppendChunk(png, "IEND", {});
  return png;
}

// A 64 x 64 gray progressive JPEG whose frame header is made to declare
// `size` x `size` pixels: its scans cover a corner, libjpeg fills the rest.
Bytes HugeProgressiveJpeg(uint16_t size) {
  Bytes jpeg = vzh::EncodeJpeg(64, 64, 1, Picture(64, 64, 1), 85, true);
  for (size_t i = 2; i + 8 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC2) {  // SOF2: length, precision, height, width
      jpeg[i + 5] = jpeg[i + 7] = static_cast<uint8_t>(size >> 8);
      jpeg[i + 6] = jpeg[i + 8] = static_cast<uint8_t>(size);
      break;
    }
  }
  return jpeg;
}

struct ChildResult {
  double worstTickMs = -1;
  int status = -1;
  long peakRssKiB = -1;
};

// One request through the entry points in a fresh child process: the
// slowest of its ticks, notifyImageDone's status and the child's peak
// resident size.
ChildResult RequestInChild(const Bytes& image) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    ChildResult r;
    {
      vzh::Harness h;
      Bytes pixels;
      EI_DecodeImageInfo dst{};
      h.Start();
      h.engine.onImageInfo = [&](unsigned long, EI_ImageInfo* info) {
        pixels.resize(size_t{info->width} * 4 * info->height);
        dst = EI_DecodeImageInfo{info->width * 4u, pixels.data(), 3};
        return &dst;
      };
      h.engine.onImageDone = [&](unsigned long, int s) { r.status = s; };
      EI_ImageData data{image.data(), static_cast<uint32_t>(image.size())};
      h.library.T().initImageFncsTable.SI_GetImageInfo(h.Handle(), 1, &data);
      for (int tick = 0; tick < 4 && r.status < 0; ++tick) {
        auto start = std::chrono::steady_clock::now();
        h.Tick();
        std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        r.worstTickMs = std::max(r.worstTickMs, took.count());
      }
      h.library.Stop();
    }
    ssize_t written = write(pipeFds[1], &r, sizeof r);
    _exit(written == sizeof r ? 0 : 1);
  }
  close(pipeFds[1]);
  ChildResult r;
  if (read(pipeFds[0], &r, sizeof r) != sizeof r) r = ChildResult{};
  close(pipeFds[0]);
  int status = 0;
  struct rusage usage {};
  if (child > 0 && wait4(child, &status, 0, &usage) == child) r.peakRssKiB = usage.ru_maxrss;
  return r;
}

void HostileRequest(benchmark::State& state, const Bytes& image) {
  ChildResult r;
  for (auto _ : state) r = RequestInChild(image);
  state.counters["worst_tick_ms"] = r.worstTickMs;
  state.counters["peak_rss_MiB"] = r.peakRssKiB / 1024.0;
  state.counters["status"] = r.status;
  state.counters["file_KiB"] = image.size() / 1024.0;
}

// The 16 x 16 image whose image data inflates to 4 GiB (a 4 MiB file).
void BM_PngInflateBomb(benchmark::State& state) {
  static const Bytes png = InflateBombPng(4096);
  HostileRequest(state, png);
}

void BM_JpegProgressive32768(benchmark::State& state) {
  static const Bytes jpeg = HugeProgressiveJpeg(32768);
  HostileRequest(state, jpeg);
}

// The ordinary files of the first benchmarks, measured the same way.
void BM_PngOrdinaryInChild(benchmark::State& state) { HostileRequest(state, TheFiles().png); }
void BM_JpegOrdinaryInChild(benchmark::State& state) { HostileRequest(state, TheFiles().jpeg); }

}  // namespace

BENCHMARK(BM_JpegEntryPoints)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegLibjpegDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDjpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PngEntryPoints)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngLibpngDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngPngtopnm)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PngInflateBomb)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_JpegProgressive32768)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_PngOrdinaryInChild)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_JpegOrdinaryInChild)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace vz

BENCHMARK_MAIN();
