// Cold start of the library: dlopen in a fresh process until the factory can
// be called, against dlopen of libcurl alone, the yardstick of a load that
// brings a TLS stack with it (the library itself loads libcurl only at its
// first network stream). Alternating pairs in one run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../Spread.h"
#include "harness/Library.h"
#include "harness/ProcessRun.h"

namespace vz {

namespace {

// Milliseconds the probe reports for loading `library`; negative on failure.
double ProbeLoad(const std::string& library, const char* symbol) {
  std::vector<std::string> args = {VZ_LOAD_PROBE, library};
  if (symbol != nullptr) args.push_back(symbol);
  vzh::ProcessRun run = vzh::RunProgram(args, false);
  return run.status == 0 ? std::atof(run.output.c_str()) : -1;
}

void BM_ColdLoadAgainstLibcurl(benchmark::State& state) {
  std::vector<double> library, curl, ratio;
  for (auto _ : state) {
    for (int pair = 0; pair < 9; ++pair) {
      double ours = ProbeLoad(vzh::DefaultLibraryPath(), "getSILibraryFactoryObject");
      double floor = ProbeLoad("libcurl.so.4", nullptr);
      if (ours < 0 || floor <= 0) return state.SkipWithError("a probe failed to load its library");
      library.push_back(ours);
      curl.push_back(floor);
      ratio.push_back(ours / floor);
    }
  }
  ReportSpread(state, "library_ms", library);
  ReportSpread(state, "libcurl_ms", curl);
  ReportSpread(state, "ratio", ratio);
}
BENCHMARK(BM_ColdLoadAgainstLibcurl)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

}  // namespace vz
