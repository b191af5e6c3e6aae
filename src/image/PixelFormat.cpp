// The destination pixel packer shared by the three decoders.
#include <cstring>

#include "image/ImageFormats.h"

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

namespace vz::image {

bool DestinationFits(const EI_DecodeImageInfo* dst, uint32_t width) {
  if (dst == nullptr) return false;
  size_t bytes = PixelBytes(dst->format);
  if (bytes == 0) return true;
  return dst->pixels != nullptr && uint64_t{width} * bytes <= dst->rowBytes;
}

}  // namespace vz::image
