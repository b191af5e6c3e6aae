// libFuzzer target: the PNG information reader and decoder.
#include "ImageFuzz.h"

using namespace vz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  return imagefuzz::Run(
      bytes, size, false, GetPngInfo,
      [](const EI_ImageData* d, EI_DecodeImageInfo* o, int) { return DecodePngImage(d, o); });
}
