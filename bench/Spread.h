#pragma once
// Benchmarks that compare against a reference run both in alternating pairs
// and report each figure as the min, median and max over the pairs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vz {

// Sets the counters `name`_min, `name`_median and `name`_max.
inline void ReportSpread(benchmark::State& state, const std::string& name, std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  state.counters[name + "_min"] = samples.front();
  state.counters[name + "_median"] = samples[samples.size() / 2];
  state.counters[name + "_max"] = samples.back();
}

}  // namespace vz
