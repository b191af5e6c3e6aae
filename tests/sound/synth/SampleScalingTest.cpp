// Every scaling kernel the processor runs gives the samples the one-by-one
// product gives: the vector kernels must truncate toward zero, keep the
// extremes and handle the samples past their last whole vector.
#include <gtest/gtest.h>

#include <vector>

#include "sound/synth/SampleScaling.h"

namespace vz {
namespace {

std::vector<short> Samples(size_t count) {
  // The extremes and ±1 first, then a spread of values of both signs.
  std::vector<short> samples{-32768, 32767, -1, 1, 0, -32767, 3, -3};
  for (uint32_t i = 0; samples.size() < count; ++i) samples.push_back(short((i * 2654435761u) >> 16));
  samples.resize(count);
  return samples;
}

TEST(SampleScaling, EveryKernelMatchesTheSampleBySampleProduct) {
  const double kFactors[] = {1.0, 0.999999, 0.5, 0.7071067811865476, 1.0 / 3, 0.001, 1e-9, 0.0};
  const size_t kCounts[] = {0, 1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 333};
  std::vector<ScaleRunKernel> kernels = ScaleRunKernels();
  ASSERT_FALSE(kernels.empty());
  for (size_t k = 0; k < kernels.size(); ++k) {
    for (double factor : kFactors) {
      for (size_t count : kCounts) {
        std::vector<short> samples = Samples(count + 1), expected = samples;
        for (size_t i = 0; i < count; ++i) expected[i] = Scale(expected[i], factor);
        kernels[k](samples.data(), count, factor);
        // The sample after the run stays as it was.
        EXPECT_EQ(samples, expected) << "kernel " << k << ", factor " << factor << ", count " << count;
      }
    }
  }
}

TEST(SampleScaling, NegativeProductsTruncateTowardZero) {
  short samples[8] = {-3, -3, -3, -3, -3, -3, -3, -3};
  ScaleRun(samples, 8, 0.5);
  for (short s : samples) EXPECT_EQ(s, -1);
}

}  // namespace
}  // namespace vz
