// Any byte image as a melody: parse it and render a few ranges. The first
// byte picks the chunk kind the rest follows, so that the fuzzer reaches the
// SMF and MFi paths from the start.
#include <cstdint>
#include <cstring>
#include <vector>

#include "sound/synth/CMidiDecomp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const char* const kTags[] = {"MThd", "MTrk", "melo", "trac"};
  std::vector<unsigned char> image(kTags[data[0] & 3], kTags[data[0] & 3] + 4);
  image.insert(image.end(), data + 1, data + size);
  CMidiDecomp decoder;
  CSound sound{0, image.data(), uint32_t(image.size())};
  decoder.Setup(&sound, false);
  short out[1024];
  for (int range = 0; range < 4; ++range) decoder.Decompress(out, 1024);
  CMidiDecomp::drumChannel = 9;
  return 0;
}
