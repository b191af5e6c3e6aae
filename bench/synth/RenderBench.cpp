// Rendering a three-minute General MIDI song to 22050 Hz PCM with the
// instrument set converted from FluidR3, against fluidsynth rendering the same
// song from the SoundFont itself in the same run.
//
// The set is converted by sf2dls into a temporary file unless VZ_DLS names
// one. Counters: realtime = seconds of music per second of work.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "harness/SoundFixtures.h"
#include "sound/synth/CMidiDecomp.h"
#include "sound/synth/CPatchManager.h"

namespace {

const std::string kSong = std::string(VZ_SHARED_CORPUS_DIR) + "/midi/openmsx-keep_on_rolling.mid";

std::string TempDir() {
  const char* dir = std::getenv("TMPDIR");
  return dir != nullptr && *dir ? dir : "/tmp";
}

bool Exists(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

int RunQuiet(const std::string& command) {
  int status = std::system((command + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double g_setLoadMs = 0;  // reading and indexing the instrument set, once per run

// The instrument set: VZ_DLS when given, else converted once per run.
bool PrepareSet(benchmark::State& state) {
  static int ready = -1;
  if (ready < 0) {
    ready = 0;
    if (std::getenv("VZ_DLS") == nullptr) {
      std::string out = TempDir() + "/vz-bench-instruments.dls";
      if (Exists(VZ_SF2_SOURCE) &&
          RunQuiet(std::string(VZ_SF2DLS) + " " + VZ_SF2_SOURCE + " " + out) == 0)
        setenv("VZ_DLS", out.c_str(), 1);
    }
    auto start = std::chrono::steady_clock::now();
    ready = CPatchManager::GetInstance()->OpenPatchsetFile();
    g_setLoadMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  if (!ready) state.SkipWithError("no instrument set (SoundFont missing?)");
  return ready == 1;
}

std::vector<unsigned char> ReadSong(benchmark::State& state) {
  std::ifstream in(kSong, std::ios::binary);
  if (!in) state.SkipWithError("corpus song missing");
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
}

void BM_RenderSong(benchmark::State& state) {
  std::vector<unsigned char> song = ReadSong(state);
  if (song.empty() || !PrepareSet(state)) return;
  std::vector<short> block(4096);
  double seconds = 0;
  int64_t checksum = 0;
  for (auto _ : state) {
    CMidiDecomp decoder;
    CSound sound{0, song.data(), uint32_t(song.size())};
    decoder.Setup(&sound, false);
    for (uint32_t done = 0; done < sound.m_totalFrames; done += 4096) {
      decoder.Decompress(block.data(), 4096);
      checksum += block[0];
    }
    seconds = sound.m_totalFrames / 22050.0;
  }
  benchmark::DoNotOptimize(checksum);
  state.counters["music_s"] = seconds;
  state.counters["set_load_ms"] = g_setLoadMs;
  state.counters["realtime"] =
      benchmark::Counter(seconds * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderSong)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_FluidsynthSong(benchmark::State& state) {
  if (!Exists(kSong) || !Exists(VZ_SF2_SOURCE) || RunQuiet("fluidsynth --version") != 0) {
    state.SkipWithError("fluidsynth, its SoundFont or the song is missing");
    return;
  }
  std::string out = TempDir() + "/vz-bench-fluidsynth.wav";
  std::string command = std::string("fluidsynth -ni -F ") + out + " -r 22050 " + VZ_SF2_SOURCE + " " + kSong;
  for (auto _ : state)
    if (RunQuiet(command) != 0) state.SkipWithError("fluidsynth failed");
  vzh::WavFile wav = vzh::ReadWav(out);
  unlink(out.c_str());
  double seconds = wav.ok && wav.rate != 0 ? double(wav.Frames()) / wav.rate : 0;
  state.counters["music_s"] = seconds;
  state.counters["realtime"] =
      benchmark::Counter(seconds * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FluidsynthSong)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
