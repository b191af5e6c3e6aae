// Setting up melodies with very many events: 100 000 tempo changes in one
// track (one note every tenth), and the same number spread over 16 tracks;
// 100 000 short notes played under a sustain pedal pressed and lifted every
// eight notes, while 1000 notes begun first stay open until the very end.
// Set-up runs on the engine's thread inside SI_PlaySound, so it must stay
// far below a second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "SynthFixtures.h"
#include "sound/synth/CMidiDecomp.h"

namespace vz {

namespace {

using synthtest::Bytes;

void Append(Bytes* out, std::initializer_list<unsigned char> bytes) { out->insert(out->end(), bytes); }

Bytes Smf(uint16_t tracks, const std::vector<Bytes>& events) {
  Bytes file = synthtest::SmfHeader(480, tracks);
  for (const Bytes& track : events) {
    Bytes chunk = synthtest::Track(track);
    file.insert(file.end(), chunk.begin(), chunk.end());
  }
  return file;
}

Bytes TempoSong(uint32_t events, uint32_t tracks) {
  std::vector<Bytes> tracksEvents(tracks);
  for (uint32_t i = 0; i < events; ++i) {
    Bytes& track = tracksEvents[i % tracks];
    Bytes tempo = synthtest::Tempo(10 * tracks, 400000 + (i % 7) * 10000);
    track.insert(track.end(), tempo.begin(), tempo.end());
    if (i % 10 == 0) Append(&track, {0, 0x90, 60, 100, 0, 0x80, 60, 0});
  }
  return Smf(uint16_t(tracks), tracksEvents);
}

Bytes PedalSong(uint32_t notes) {
  Bytes track;
  for (uint32_t i = 0; i < 1000; ++i) Append(&track, {0, 0x91, uint8_t(i % 128), 100});
  for (uint32_t i = 0; i < notes; ++i) {
    if (i % 8 == 0) Append(&track, {0, 0xB0, 64, 127});
    uint8_t key = uint8_t(i % 64);
    Append(&track, {0, 0x90, key, 100, 5, 0x80, key, 0});
    if (i % 8 == 7) Append(&track, {0, 0xB0, 64, 0});
  }
  for (uint32_t i = 0; i < 1000; ++i) Append(&track, {0, 0x81, uint8_t(i % 128), 0});
  return Smf(1, {track});
}

void Setup(benchmark::State& state, const Bytes& song) {
  uint32_t frames = 0;
  for (auto _ : state) {
    CMidiDecomp decoder(*CPatchManager::GetInstance());
    CSound sound{0, song.data(), uint32_t(song.size())};
    decoder.Setup(&sound, false);
    frames = sound.m_totalFrames;
  }
  benchmark::DoNotOptimize(frames);
}

void BM_SetupTempoEvents(benchmark::State& state) {
  Setup(state, TempoSong(uint32_t(state.range(0)), uint32_t(state.range(1))));
}
BENCHMARK(BM_SetupTempoEvents)
    ->Args({100000, 1})
    ->Args({100000, 16})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_SetupPedalledNotes(benchmark::State& state) { Setup(state, PedalSong(uint32_t(state.range(0)))); }
BENCHMARK(BM_SetupPedalledNotes)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

}  // namespace vz
