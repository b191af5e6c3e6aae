// Rendering a three-minute General MIDI song to 22050 Hz PCM with the
// instrument set converted from FluidR3, against fluidsynth rendering the same
// song from the SoundFont itself in the same run.
//
// The set is converted by sf2dls into a temporary file unless VZ_DLS names
// one. Counters: realtime = seconds of music per second of wall time,
// realtime_cpu = per second of processor time (the rendering thread's, or
// fluidsynth's own), which a busy machine does not distort. The last lines
// give the synthesizer's speed as a multiple of fluidsynth's.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "harness/SoundFixtures.h"
#include "sound/synth/CMidiDecomp.h"
#include "sound/synth/CPatchManager.h"

using namespace vz;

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

// Seconds of music per second of wall and of processor time, by benchmark.
struct Speed {
  double wall = 0, cpu = 0;
};
Speed g_synth, g_fluidsynth;

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + t.tv_nsec / 1e9;
}

double ChildrenCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double Elapsed(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void Report(benchmark::State& state, double musicSeconds, double wall, double cpu, Speed* speed) {
  double music = musicSeconds * double(state.iterations());
  speed->wall = wall > 0 ? music / wall : 0;
  speed->cpu = cpu > 0 ? music / cpu : 0;
  state.counters["music_s"] = musicSeconds;
  state.counters["realtime"] = speed->wall;
  state.counters["realtime_cpu"] = speed->cpu;
}

}  // namespace

// The instrument set: VZ_DLS when given, else converted once per run.
bool PrepareInstrumentSet(benchmark::State& state) {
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

namespace {

std::vector<unsigned char> ReadSong(benchmark::State& state) {
  std::ifstream in(kSong, std::ios::binary);
  if (!in) state.SkipWithError("corpus song missing");
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
}

void BM_RenderSong(benchmark::State& state) {
  std::vector<unsigned char> song = ReadSong(state);
  if (song.empty() || !PrepareInstrumentSet(state)) return;
  std::vector<short> block(4096);
  double seconds = 0, wall = 0, cpu = 0;
  int64_t checksum = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    double cpuStart = ThreadCpuSeconds();
    CMidiDecomp decoder(*CPatchManager::GetInstance());
    CSound sound{0, song.data(), uint32_t(song.size())};
    decoder.Setup(&sound, false);
    for (uint32_t done = 0; done < sound.m_totalFrames; done += 4096) {
      decoder.Decompress(block.data(), 4096);
      checksum += block[0];
    }
    seconds = sound.m_totalFrames / 22050.0;
    cpu += ThreadCpuSeconds() - cpuStart;
    wall += Elapsed(start);
  }
  benchmark::DoNotOptimize(checksum);
  Report(state, seconds, wall, cpu, &g_synth);
  state.counters["set_load_ms"] = g_setLoadMs;
}
BENCHMARK(BM_RenderSong)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_FluidsynthSong(benchmark::State& state) {
  if (!Exists(kSong) || !Exists(VZ_SF2_SOURCE) || RunQuiet("fluidsynth --version") != 0) {
    state.SkipWithError("fluidsynth, its SoundFont or the song is missing");
    return;
  }
  std::string out = TempDir() + "/vz-bench-fluidsynth.wav";
  std::string command = std::string("fluidsynth -ni -F ") + out + " -r 22050 " + VZ_SF2_SOURCE + " " + kSong;
  double wall = 0, cpu = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    double cpuStart = ChildrenCpuSeconds();
    if (RunQuiet(command) != 0) state.SkipWithError("fluidsynth failed");
    cpu += ChildrenCpuSeconds() - cpuStart;
    wall += Elapsed(start);
  }
  vzh::WavFile wav = vzh::ReadWav(out);
  unlink(out.c_str());
  double seconds = wav.ok && wav.rate != 0 ? double(wav.Frames()) / wav.rate : 0;
  Report(state, seconds, wall, cpu, &g_fluidsynth);
}
BENCHMARK(BM_FluidsynthSong)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_synth.wall > 0 && g_fluidsynth.wall > 0 && g_fluidsynth.cpu > 0)
    std::printf("synthesizer / fluidsynth speed: %.2fx by wall time, %.2fx by processor time\n",
                g_synth.wall / g_fluidsynth.wall, g_synth.cpu / g_fluidsynth.cpu);
  return 0;
}
