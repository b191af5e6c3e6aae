// Rendering a three-minute General MIDI song to 22050 Hz PCM with the
// instrument set converted from FluidR3, against fluidsynth rendering the same
// song from the SoundFont itself in the same run.
//
// The set is converted by sf2dls into a temporary file unless VZ_DLS names
// one. Counters: realtime = seconds of music per second of wall time,
// realtime_cpu = per second of processor time (the rendering thread's, or
// fluidsynth's own), which a busy machine does not distort.
// BM_SpeedAgainstFluidsynth gives the synthesizer's speed as a multiple of
// fluidsynth's, from alternating pairs.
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

#include "../Spread.h"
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

// Seconds of music per second of wall and of processor time.
void Report(benchmark::State& state, double musicSeconds, double wall, double cpu) {
  double music = musicSeconds * double(state.iterations());
  state.counters["music_s"] = musicSeconds;
  state.counters["realtime"] = wall > 0 ? music / wall : 0;
  state.counters["realtime_cpu"] = cpu > 0 ? music / cpu : 0;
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

// Wall and processor seconds one rendering took, and the seconds of music
// it made.
struct Rendering {
  double wall = -1, cpu = -1, music = 0;
};

Rendering RenderSong(const std::vector<unsigned char>& song, int64_t* checksum) {
  std::vector<short> block(4096);
  Rendering r;
  auto start = std::chrono::steady_clock::now();
  double cpuStart = ThreadCpuSeconds();
  CMidiDecomp decoder(*CPatchManager::GetInstance());
  CSound sound{0, song.data(), uint32_t(song.size())};
  decoder.Setup(&sound, false);
  for (uint32_t done = 0; done < sound.m_totalFrames; done += 4096) {
    decoder.Decompress(block.data(), 4096);
    *checksum += block[0];
  }
  r.cpu = ThreadCpuSeconds() - cpuStart;
  r.wall = Elapsed(start);
  r.music = sound.m_totalFrames / 22050.0;
  return r;
}

bool FluidsynthThere() {
  return Exists(kSong) && Exists(VZ_SF2_SOURCE) && RunQuiet("fluidsynth --version") == 0;
}

// fluidsynth rendering the song from the SoundFont to a WAV file, its whole
// process; music 0 when it failed.
Rendering RenderWithFluidsynth() {
  std::string out = TempDir() + "/vz-bench-fluidsynth.wav";
  std::string command = std::string("fluidsynth -ni -F ") + out + " -r 22050 " + VZ_SF2_SOURCE + " " + kSong;
  Rendering r;
  auto start = std::chrono::steady_clock::now();
  double cpuStart = ChildrenCpuSeconds();
  bool ran = RunQuiet(command) == 0;
  r.cpu = ChildrenCpuSeconds() - cpuStart;
  r.wall = Elapsed(start);
  vzh::WavFile wav = vzh::ReadWav(out);
  unlink(out.c_str());
  r.music = ran && wav.ok && wav.rate != 0 ? double(wav.Frames()) / wav.rate : 0;
  return r;
}

void BM_RenderSong(benchmark::State& state) {
  std::vector<unsigned char> song = ReadSong(state);
  if (song.empty() || !PrepareInstrumentSet(state)) return;
  double seconds = 0, wall = 0, cpu = 0;
  int64_t checksum = 0;
  for (auto _ : state) {
    Rendering r = RenderSong(song, &checksum);
    seconds = r.music;
    cpu += r.cpu;
    wall += r.wall;
  }
  benchmark::DoNotOptimize(checksum);
  Report(state, seconds, wall, cpu);
  state.counters["set_load_ms"] = g_setLoadMs;
}
BENCHMARK(BM_RenderSong)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The synthesizer's speed (music per second) as a multiple of fluidsynth's,
// from alternating pairs: the synthesizer first in even pairs, fluidsynth
// in odd ones.
void BM_SpeedAgainstFluidsynth(benchmark::State& state) {
  std::vector<unsigned char> song = ReadSong(state);
  if (song.empty() || !PrepareInstrumentSet(state)) return;
  if (!FluidsynthThere()) return state.SkipWithError("fluidsynth, its SoundFont or the song is missing");
  const int kPairs = 7;
  int64_t checksum = 0;
  for (auto _ : state) {
    std::vector<double> byWall, byCpu;
    for (int pair = 0; pair < kPairs; ++pair) {
      Rendering ours, theirs;
      if (pair % 2 == 0) {
        ours = RenderSong(song, &checksum);
        theirs = RenderWithFluidsynth();
      } else {
        theirs = RenderWithFluidsynth();
        ours = RenderSong(song, &checksum);
      }
      if (theirs.music <= 0) return state.SkipWithError("fluidsynth failed");
      byWall.push_back((ours.music / ours.wall) / (theirs.music / theirs.wall));
      byCpu.push_back((ours.music / ours.cpu) / (theirs.music / theirs.cpu));
    }
    ReportSpread(state, "speed_by_wall", byWall);
    ReportSpread(state, "speed_by_cpu", byCpu);
  }
  benchmark::DoNotOptimize(checksum);
}
BENCHMARK(BM_SpeedAgainstFluidsynth)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
