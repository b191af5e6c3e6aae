// What the three decoders share: the destination pixel packer, the check
// of a destination and their memory limit.
#include <cstring>

#include "image/ImageFormats.h"
#include "util/Settings.h"

namespace vz {

void* BmpCalcPixel(void* dst, unsigned short format, unsigned char b, unsigned char g,
                   unsigned char r) {
  unsigned char* out = static_cast<unsigned char*>(dst);
  if (format <= 2) {
    uint16_t word = vz::image::Pack16(format, r, g, b);
    std::memcpy(out, &word, sizeof word);
    return out + 2;
  }
  if (format == 3) {
    out[0] = b;
    out[1] = g;
    out[2] = r;
    out[3] = 255;
    return out + 4;
  }
  return dst;
}

namespace image {

long MaxWorkingMemory() {
  constexpr long kDefault = 256L << 20;
  long limit = settings::GetInt("VZ_IMAGE_MAX_MEMORY", kDefault);
  return limit > 0 ? limit : kDefault;
}

bool DestinationFits(const EI_DecodeImageInfo* dst, uint32_t width) {
  if (dst == nullptr) return false;
  size_t bytes = PixelBytes(dst->format);
  if (bytes == 0) return true;
  return dst->pixels != nullptr && uint64_t{width} * bytes <= dst->rowBytes;
}

}  // namespace image

}  // namespace vz
