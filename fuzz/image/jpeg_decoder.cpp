// libFuzzer target: the JPEG information reader and decoder.
#include "ImageFuzz.h"

using namespace vz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  return imagefuzz::Run(
      bytes, size, true, GetJpegInfo,
      [](const EI_ImageData* d, EI_DecodeImageInfo* o, int s) { return DecodeJpegImage(d, o, s); });
}
