// Any byte image as a melody (seeded with the standard MIDI files of the
// corpus): parse it and render a few ranges.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sound/synth/CMidiDecomp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<unsigned char> image(data, data + size);  // an exact-size copy: overreads show
  CMidiDecomp decoder;
  CSound sound{0, image.data(), uint32_t(image.size())};
  decoder.Setup(&sound, false);
  short out[1024];
  for (int range = 0; range < 4; ++range) decoder.Decompress(out, 1024);
  CMidiDecomp::drumChannel = 9;  // an MFi image may have moved it
  return 0;
}
