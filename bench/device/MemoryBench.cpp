// The engine's memory blocks while `n` other blocks are held. The records are
// a list searched from the newest: a malloc and free of the newest block costs
// the same at any n, a free that finds no record grows with n.
#include <benchmark/benchmark.h>

#include <vector>

#include "harness/RecordingHost.h"
#include "si/SIInterface.h"

namespace vz {

namespace {

struct QuietHost : vzh::RecordingHost {
  void logMessage(const char*) override {}
  unsigned long getMaxPlayerMemory() override { return ~0ul; }
  unsigned long getPeakPlayerMemory() override { return ~0ul; }
};

void Hold(VZ_Object* handle, std::vector<void*>* blocks, int n) {
  for (int i = 0; i < n; ++i) blocks->push_back(SIInterface::SI_Malloc(handle, 0));
}

void BM_FreeNewest(benchmark::State& state) {
  QuietHost host;
  VZ_Object handle{nullptr, &host};
  std::vector<void*> held;
  Hold(&handle, &held, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    void* block = SIInterface::SI_Malloc(&handle, 1);
    SIInterface::SI_Free(&handle, block);
  }
  for (void* block : held) SIInterface::SI_Free(&handle, block);
}

// The worst case: an address with no record is compared with every record.
void BM_FreeUnknown(benchmark::State& state) {
  QuietHost host;
  VZ_Object handle{nullptr, &host};
  std::vector<void*> held;
  Hold(&handle, &held, static_cast<int>(state.range(0)));
  int stranger = 0;
  for (auto _ : state) SIInterface::SI_Free(&handle, &stranger);
  for (void* block : held) SIInterface::SI_Free(&handle, block);
}

BENCHMARK(BM_FreeNewest)->Arg(0)->Arg(64)->Arg(1024);
BENCHMARK(BM_FreeUnknown)->Arg(0)->Arg(64)->Arg(1024);

}  // namespace

}  // namespace vz

BENCHMARK_MAIN();
