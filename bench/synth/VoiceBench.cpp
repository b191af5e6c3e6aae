// What one voice costs, what song length costs, and a short melody through
// the whole library.
//
// BM_RenderVoices renders 16 notes held together for a minute, each on its
// own key, from the General MIDI set; BM_PlainMixResample does the same
// amount of work as plainly as it can be written: 16 looped waves stepped
// through by 32.32 fixed point, scaled and added with saturation. Counter
// voice_ns = nanoseconds per voice and output sample. BM_RenderMinutes
// renders generated songs of 1 to 32 minutes; counter ms_per_minute should
// stay flat. BM_PlayMelody runs `vzhost play -o` on a 4-second melody (one
// process: library load, set-up in SI_PlaySound, rendering, the end report)
// against fluidsynth rendering the same file, both with wall time and peak
// resident memory.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "SynthFixtures.h"
#include "sound/synth/CMidiDecomp.h"
#include "sound/synth/CPatchManager.h"

bool PrepareInstrumentSet(benchmark::State& state);  // RenderBench.cpp

namespace vz {

namespace {

using synthtest::Bytes;

constexpr int kVoices = 16;
constexpr uint32_t kSeconds = 60;
constexpr size_t kBlock = 4096;

Bytes Ev(uint32_t delta, std::initializer_list<uint8_t> bytes) {
  return synthtest::Concat({synthtest::VarLen(delta), Bytes(bytes)});
}

Bytes Smf(const Bytes& events) {
  return synthtest::Concat({synthtest::SmfHeader(480), synthtest::Track(synthtest::Concat({events, Ev(0, {0xFF, 0x2F, 0})}))});
}

// 16 voices, keys 40 to 70 in steps of 2, held for kSeconds (960 ticks a
// second at the default tempo), strings (program 48: a looped wave).
Bytes HeldChord() {
  Bytes events = Ev(0, {0xC0, 48});
  for (int v = 0; v < kVoices; ++v) events = synthtest::Concat({events, Ev(0, {0x90, uint8_t(40 + 2 * v), 100})});
  for (int v = 0; v < kVoices; ++v)
    events = synthtest::Concat({events, Ev(v == 0 ? 960 * kSeconds : 0, {0x80, uint8_t(40 + 2 * v), 0})});
  return Smf(events);
}

// `minutes` of a four-voice pattern of sixteenth notes over four programs.
Bytes Song(uint32_t minutes) {
  Bytes events;
  for (uint8_t c = 0; c < 4; ++c) events = synthtest::Concat({events, Ev(0, {uint8_t(0xC0 | c), uint8_t(c * 8)})});
  uint32_t sixteenths = minutes * 60 * 8;
  for (uint32_t i = 0; i < sixteenths; ++i) {
    for (uint8_t c = 0; c < 4; ++c)
      events = synthtest::Concat({events, Ev(0, {uint8_t(0x90 | c), uint8_t(48 + (i * (3 + c) + c * 7) % 24), 90})});
    for (uint8_t c = 0; c < 4; ++c)
      events = synthtest::Concat({events, Ev(c == 0 ? 120 : 0, {uint8_t(0x80 | c), uint8_t(48 + (i * (3 + c) + c * 7) % 24), 0})});
  }
  return Smf(events);
}

double Render(const Bytes& song) {
  auto start = std::chrono::steady_clock::now();
  CMidiDecomp decoder(*CPatchManager::GetInstance());
  CSound sound{0, song.data(), uint32_t(song.size())};
  decoder.Setup(&sound, false);
  std::vector<short> block(kBlock);
  int64_t checksum = 0;
  for (uint32_t done = 0; done < sound.m_totalFrames; done += kBlock) {
    decoder.Decompress(block.data(), kBlock);
    checksum += block[0];
  }
  benchmark::DoNotOptimize(checksum);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_RenderVoices(benchmark::State& state) {
  if (!PrepareInstrumentSet(state)) return;
  Bytes song = HeldChord();
  double seconds = 0;
  for (auto _ : state) seconds += Render(song);
  double voiceSamples = double(kVoices) * kSeconds * 22050 * double(state.iterations());
  state.counters["voice_ns"] = seconds / voiceSamples * 1e9;
}
BENCHMARK(BM_RenderVoices)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(5);

void BM_PlainMixResample(benchmark::State& state) {
  std::vector<short> wave(30000);
  for (size_t i = 0; i < wave.size(); ++i) wave[i] = short((i * 2654435761u) >> 20);
  const uint64_t loopStart = 2000, loopLength = 28000;
  std::vector<short> block(kBlock);
  double seconds = 0;
  int64_t checksum = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    uint64_t position[kVoices] = {}, step[kVoices];
    for (int v = 0; v < kVoices; ++v) step[v] = uint64_t((0.5 + v * 0.07) * 4294967296.0);
    for (uint32_t done = 0; done < kSeconds * 22050; done += kBlock) {
      std::fill(block.begin(), block.end(), short(0));
      for (int v = 0; v < kVoices; ++v) {
        uint64_t p = position[v];
        const int gain = 20000 + v * 100;  // of 32768
        for (size_t i = 0; i < kBlock; ++i, p += step[v]) {
          uint64_t frame = p >> 32;
          if (frame >= loopStart + loopLength) {
            p -= loopLength << 32;
            frame -= loopLength;
          }
          int sum = block[i] + ((wave[frame] * gain) >> 15);
          block[i] = short(sum > 32767 ? 32767 : sum < -32768 ? -32768 : sum);
        }
        position[v] = p;
      }
      checksum += block[0];
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  benchmark::DoNotOptimize(checksum);
  double voiceSamples = double(kVoices) * kSeconds * 22050 * double(state.iterations());
  state.counters["voice_ns"] = seconds / voiceSamples * 1e9;
}
BENCHMARK(BM_PlainMixResample)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(5);

void BM_RenderMinutes(benchmark::State& state) {
  if (!PrepareInstrumentSet(state)) return;
  uint32_t minutes = uint32_t(state.range(0));
  Bytes song = Song(minutes);
  double seconds = 0;
  for (auto _ : state) seconds += Render(song);
  state.counters["ms_per_minute"] = seconds * 1000 / minutes / double(state.iterations());
}
BENCHMARK(BM_RenderMinutes)->Arg(1)->Arg(4)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);

struct ChildCost {
  bool ok = false;
  double wall = 0;
  double residentMiB = 0;  // 0 when /usr/bin/time is missing
};

// Runs argv, waits, and returns its wall time and peak resident size. The
// size comes from /usr/bin/time, which starts the command from its own small
// process: a child forked from this one would count this process's memory
// from before its exec as its own.
ChildCost RunChild(const std::vector<std::string>& command) {
  ChildCost cost;
  std::string report = synthtest::WriteTempFile({}, ".rss");
  bool timed = access("/usr/bin/time", X_OK) == 0 && !report.empty();
  std::vector<std::string> args = command;
  if (timed) args.insert(args.begin(), {"/usr/bin/time", "-f", "%M", "-o", report});
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    freopen("/dev/null", "w", stdout);
    freopen("/dev/null", "w", stderr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return cost;
  cost.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  cost.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (timed) {
    std::ifstream in(report);
    double kib = 0;
    if (in >> kib) cost.residentMiB = kib / 1024;
  }
  unlink(report.c_str());
  return cost;
}

void BM_PlayMelody(benchmark::State& state) {
  if (!PrepareInstrumentSet(state)) return;
  // A scale of quarter notes with a held chord beneath: 4 seconds.
  Bytes events = Ev(0, {0x91, 48, 80});
  events = synthtest::Concat({events, Ev(0, {0x91, 55, 80})});
  for (uint8_t key : {60, 62, 64, 65, 67, 69, 71, 72})
    events = synthtest::Concat({events, Ev(0, {0x90, key, 100}), Ev(480, {0x80, key, 0})});
  events = synthtest::Concat({events, Ev(0, {0x81, 48, 0}), Ev(0, {0x81, 55, 0})});
  std::string midi = synthtest::WriteTempFile(Smf(events), ".mid");
  std::string ours = midi + ".ours.wav", theirs = midi + ".fluidsynth.wav";
  bool fluidsynth = access(VZ_SF2_SOURCE, R_OK) == 0;
  std::vector<double> ratios;
  ChildCost lastOurs, lastTheirs;
  for (auto _ : state) {
    // Alternating pairs: each of ours is compared with the fluidsynth run
    // right after it.
    lastOurs = RunChild({VZ_VZHOST, "play", "-q", "-o", ours, midi});
    if (!lastOurs.ok) state.SkipWithError("vzhost play failed");
    if (fluidsynth) {
      lastTheirs = RunChild({"fluidsynth", "-ni", "-F", theirs, "-r", "22050", VZ_SF2_SOURCE, midi});
      if (lastTheirs.ok) ratios.push_back(lastOurs.wall / lastTheirs.wall);
    }
  }
  unlink(midi.c_str());
  unlink(ours.c_str());
  unlink(theirs.c_str());
  state.counters["ours_wall_ms"] = lastOurs.wall * 1000;
  state.counters["ours_rss_MiB"] = lastOurs.residentMiB;
  state.counters["fluidsynth_wall_ms"] = lastTheirs.wall * 1000;
  state.counters["fluidsynth_rss_MiB"] = lastTheirs.residentMiB;
  if (!ratios.empty()) state.counters["wall_ratio"] = ratios.back();
}
BENCHMARK(BM_PlayMelody)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(7);

}  // namespace

}  // namespace vz
