#pragma once
// Scaling 16-bit samples by a gain of at most 1, each product truncated
// toward zero. The envelope stages scale whole runs of samples by one
// factor, so the run has vector kernels; every kernel gives the very
// samples Scale() gives one by one.
#include <cstdint>
#include <vector>

namespace vz {

inline short Scale(short sample, double factor) { return short(int(sample * factor)); }

// Scale() over `count` samples in place, by the fastest kernel this
// processor runs.
void ScaleRun(short* samples, uint64_t count, double factor);

using ScaleRunKernel = void (*)(short* samples, uint64_t count, double factor);
// Every kernel this processor runs, the plain loop first and the one
// ScaleRun() uses last.
std::vector<ScaleRunKernel> ScaleRunKernels();

}  // namespace vz
