// libFuzzer target: the BMP information reader and decoder.
#include "ImageFuzz.h"

using namespace vz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  return imagefuzz::Run(
      bytes, size, false, GetBmpInfo,
      [](const EI_ImageData* d, EI_DecodeImageInfo* o, int) { return DecodeBmpImage(d, o); });
}
