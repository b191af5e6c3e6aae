#include "sound/synth/SampleScaling.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#ifdef __x86_64__
#include <immintrin.h>
#endif

namespace vz {

namespace {

void ScalePlain(short* samples, uint64_t count, double factor) {
  for (uint64_t i = 0; i < count; ++i) samples[i] = Scale(samples[i], factor);
}

#ifdef __SSE2__
// Four samples at a time: the same double products, truncated the same way.
void ScaleSse2(short* samples, uint64_t count, double factor) {
  uint64_t i = 0;
  const __m128d f = _mm_set1_pd(factor);
  for (; i + 4 <= count; i += 4) {
    __m128i s = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(samples + i));
    __m128i wide = _mm_srai_epi32(_mm_unpacklo_epi16(s, s), 16);
    __m128i low = _mm_cvttpd_epi32(_mm_mul_pd(_mm_cvtepi32_pd(wide), f));
    __m128i high = _mm_cvttpd_epi32(_mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(wide, 0xEE)), f));
    __m128i products = _mm_unpacklo_epi64(low, high);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(samples + i), _mm_packs_epi32(products, products));
  }
  ScalePlain(samples + i, count - i, factor);
}
#endif

#ifdef __x86_64__
// Eight samples at a time, for processors with AVX2.
__attribute__((target("avx2"))) void ScaleAvx2(short* samples, uint64_t count, double factor) {
  uint64_t i = 0;
  const __m256d f = _mm256_set1_pd(factor);
  for (; i + 8 <= count; i += 8) {
    __m256i wide = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i)));
    __m128i low = _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(wide)), f));
    __m128i high = _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(wide, 1)), f));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(samples + i), _mm_packs_epi32(low, high));
  }
  ScalePlain(samples + i, count - i, factor);
}

bool HasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}
#endif

}  // namespace

std::vector<ScaleRunKernel> ScaleRunKernels() {
  std::vector<ScaleRunKernel> kernels{ScalePlain};
#ifdef __SSE2__
  kernels.push_back(ScaleSse2);
#endif
#ifdef __x86_64__
  if (HasAvx2()) kernels.push_back(ScaleAvx2);
#endif
  return kernels;
}

void ScaleRun(short* samples, uint64_t count, double factor) {
  static const ScaleRunKernel fastest = ScaleRunKernels().back();
  fastest(samples, count, factor);
}

}  // namespace vz
