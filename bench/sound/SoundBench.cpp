// MP3 header scanning speed, and how much faster than real time an MP3
// event sound renders into a WAV sink with VZ_AUDIO_FAST=1.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "harness/Library.h"
#include "harness/SoundFixtures.h"
#include "harness/TempFolder.h"
#include "sound/MP3Header.h"

namespace vz {

namespace {

// Both the length asked of the encoder and the numerator of both x_realtime counters, so one edit
// keeps the fixture and the figures in step.
const double kRenderSeconds = 60.0;

// 10 MB: random junk, then a real MP3 stream of 100 frames.
const std::vector<unsigned char>& JunkImage() {
  // Built on the first call and kept, so both scanning benchmarks read the same bytes; the fixed
  // seed repeats them from run to run.
  static const std::vector<unsigned char> image = [] {
    std::vector<unsigned char> bytes(10 * 1024 * 1024);
    std::mt19937 random(1);
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(random());
    // The stream ends exactly at the image's end: it starts at 10485760 - 41700 = 10444060. Only
    // four bytes per frame are written and the frame bodies stay random. The 417 step and the
    // header belong together, since an MP3 frame's length follows from its header.
    size_t at = bytes.size() - 100 * 417;
    for (int i = 0; i < 100; ++i) {
      const unsigned char header[4] = {0xFF, 0xFB, 0x90, 0x44};
      std::memcpy(&bytes[at + static_cast<size_t>(i) * 417], header, 4);
    }
    return bytes;
  }();
  return image;
}

void BM_GetMP3SoundInfoJunkInFront(benchmark::State& state) {
  const std::vector<unsigned char>& image = JunkImage();
  for (auto _ : state) {
    // Reset in every iteration, so an earlier success cannot hide a scan that found nothing.
    unsigned long samples = 0;
    unsigned short rate = 0;
    int channels = 0;
    benchmark::DoNotOptimize(GetMP3SoundInfo(image.data(), image.size(), &samples, &rate, &channels));
    if (samples == 0) state.SkipWithError("no stream found");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image.size()));
}
BENCHMARK(BM_GetMP3SoundInfoJunkInFront)->Unit(benchmark::kMillisecond);

// Comparison: one pass of memchr for 0xFF over the same bytes, the floor any
// sync scan pays.
void BM_MemchrOverTheSameImage(benchmark::State& state) {
  const std::vector<unsigned char>& image = JunkImage();
  for (auto _ : state) {
    const unsigned char* p = image.data();
    const unsigned char* end = p + image.size();
    size_t hits = 0;
    // Stepping past each hit keeps the loop moving. After a hit on the last byte the remaining
    // length is 0, memchr returns null and the loop ends.
    while ((p = static_cast<const unsigned char*>(std::memchr(p, 0xFF, static_cast<size_t>(end - p)))) != nullptr) {
      ++hits;
      ++p;
    }
    benchmark::DoNotOptimize(hits);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image.size()));
}
BENCHMARK(BM_MemchrOverTheSameImage)->Unit(benchmark::kMillisecond);

struct RenderFixture {
  std::string dir, mp3, wav;
  std::vector<unsigned char> image;
  RenderFixture() {
    dir = vzh::MakeTempDir("bench-sound");
    mp3 = vzh::MakeMp3(dir, "minute", 44100, 2, kRenderSeconds, "-b 128");
    wav = dir + "/out.wav";
    // When encoding fails the image stays empty, which is what both benchmarks test before they
    // run.
    if (!mp3.empty()) vzh::ReadFileBytes(mp3, &image);
  }
  ~RenderFixture() { vzh::RemoveTree(dir); }
};

RenderFixture& Render() {
  // Encoding happens on first use, before either timed loop, and the folder with its outputs is
  // removed at process exit.
  static RenderFixture fixture;
  return fixture;
}

void BM_RenderMinuteMp3ToWav(benchmark::State& state) {
  RenderFixture& f = Render();
  if (f.image.empty()) return state.SkipWithError("sox or lame failed");
  // Set before the harness starts the library, replacing values inherited from the shell.
  setenv("VZ_AUDIO_OUT", f.wav.c_str(), 1);
  setenv("VZ_AUDIO_FAST", "1", 1);
  setenv("VZ_LOG", "off", 1);
  double seconds = 0;
  for (auto _ : state) {
    vzh::Harness h;
    if (!h.Start()) return state.SkipWithError("library did not start");
    // Start-up is left out of x_realtime, though the benchmark's own time column includes it.
    auto begin = std::chrono::steady_clock::now();
    h.library.T().initSoundControlFncsTable.SI_PlaySound(h.Handle(), f.image.data(),
                                                         f.image.size(), 1);
    // The harness is new in each iteration, so the count of callbacks begins at zero.
    h.TickUntil([&] { return h.engine.CountCalls("soundStatus") >= 2; }, 100000, 1);
    // Until the output thread has ended too: a command that writes the file
    // is done only then.
    h.library.Stop();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  }
  // Three iterations taking 1.5 s in all give 60 * 3 / 1.5 = 120.
  state.counters["x_realtime"] = kRenderSeconds * static_cast<double>(state.iterations()) / seconds;
}
BENCHMARK(BM_RenderMinuteMp3ToWav)->Unit(benchmark::kMillisecond)->Iterations(3);

// Comparison: the mpg123 command decoding the same minute to a WAV file.
void BM_Mpg123CommandSameMinute(benchmark::State& state) {
  RenderFixture& f = Render();
  if (f.image.empty()) return state.SkipWithError("sox or lame failed");
  std::string command = "mpg123 -q -w '" + f.dir + "/reference.wav' '" + f.mp3 + "'";
  double seconds = 0;
  for (auto _ : state) {
    // Unlike the library's figure, this one includes starting the process.
    auto begin = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) return state.SkipWithError("mpg123 failed");
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  }
  state.counters["x_realtime"] = kRenderSeconds * static_cast<double>(state.iterations()) / seconds;
}
BENCHMARK(BM_Mpg123CommandSameMinute)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

}  // namespace vz

BENCHMARK_MAIN();
