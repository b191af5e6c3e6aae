// Setting up melodies with very many events: 100 000 tempo changes in one
// track (one note every tenth), and the same number spread over 16 tracks;
// 100 000 short notes played under a sustain pedal pressed and lifted every
// eight notes, while 1000 notes begun first stay open until the very end.
// Set-up runs on the engine's thread inside SI_PlaySound, so it must stay
// far below a second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "sound/synth/CMidiDecomp.h"

namespace {

using Bytes = std::vector<unsigned char>;

void Append(Bytes* out, std::initializer_list<unsigned char> bytes) { out->insert(out->end(), bytes); }

void AppendChunk(Bytes* file, const char* id, const Bytes& data) {
  uint32_t n = uint32_t(data.size());
  Append(file, {uint8_t(id[0]), uint8_t(id[1]), uint8_t(id[2]), uint8_t(id[3]), uint8_t(n >> 24),
                uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
  file->insert(file->end(), data.begin(), data.end());
}

Bytes TempoSong(uint32_t events, uint32_t tracks) {
  Bytes file;
  AppendChunk(&file, "MThd", {0, 1, uint8_t(tracks >> 8), uint8_t(tracks), 0x01, 0xE0});
  for (uint32_t t = 0; t < tracks; ++t) {
    Bytes track;
    for (uint32_t i = t; i < events; i += tracks) {
      uint32_t tempo = 400000 + (i % 7) * 10000;
      Append(&track, {uint8_t(10 * tracks), 0xFF, 0x51, 3, uint8_t(tempo >> 16), uint8_t(tempo >> 8),
                      uint8_t(tempo)});
      if (i % 10 == 0) Append(&track, {0, 0x90, 60, 100, 0, 0x80, 60, 0});
    }
    AppendChunk(&file, "MTrk", track);
  }
  return file;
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
  Bytes file;
  AppendChunk(&file, "MThd", {0, 0, 0, 1, 0x01, 0xE0});
  AppendChunk(&file, "MTrk", track);
  return file;
}

void Setup(benchmark::State& state, const Bytes& song) {
  uint32_t frames = 0;
  for (auto _ : state) {
    CMidiDecomp decoder;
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
