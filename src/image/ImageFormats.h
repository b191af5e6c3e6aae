#pragma once
// The format detectors, information readers and decoders the image queue
// calls. Each is a plain function over one image in memory: 1 success, 0 failure.
#include <cstddef>
#include <cstdint>

#include "vorazaduz/Image.h"

namespace vz {

// Detectors: a null record, null data or too few bytes give 0.
int CheckIfPng(const EI_ImageData* data);
int CheckIfJpeg(const EI_ImageData* data);
int CheckIfBmp(const EI_ImageData* data);

// Information readers: fill width, height and hasAlpha. An image whose width
// or height is 0 or does not fit the record's 16 bits is refused, so the
// engine never provides a buffer smaller than what the decoder writes.
int GetPngInfo(const EI_ImageData* data, EI_ImageInfo* info);
int GetJpegInfo(const EI_ImageData* data, EI_ImageInfo* info);
int GetBmpInfo(const EI_ImageData* data, EI_ImageInfo* info);

// Decoders: write the image (for JPEG reduced by `scale`, 1 to 8) into the
// destination. A destination whose rowBytes cannot hold one row fails.
int DecodePngImage(const EI_ImageData* data, EI_DecodeImageInfo* dst);
int DecodeJpegImage(const EI_ImageData* data, EI_DecodeImageInfo* dst, int scale);
int DecodeBmpImage(const EI_ImageData* data, EI_DecodeImageInfo* dst);

// Writes one pixel in `format` (alpha 255 for format 3) and returns the
// position after it; other formats write nothing and return `dst`.
void* BmpCalcPixel(void* dst, unsigned short format, unsigned char b, unsigned char g,
                   unsigned char r);

namespace image {

// The tag of the decoders' log lines ("png: ...", "jpeg: ..."), which carry
// libpng's and libjpeg's own texts.
constexpr const char* kLogTag = "lumarin##";

// Largest width or height the information record can carry.
constexpr uint32_t kMaxDimension = 0xFFFF;

inline bool DimensionsFit(uint64_t width, uint64_t height) {
  return width != 0 && height != 0 && width <= kMaxDimension && height <= kMaxDimension;
}

// A width or height reduced by `scale` (integer division), never below 1
// pixel: a 1921 x 1 image at scale 8 is 240 x 1.
inline uint32_t Reduced(uint32_t size, int scale) {
  uint32_t reduced = size / static_cast<uint32_t>(scale);
  return reduced != 0 ? reduced : 1;
}

// Bytes per destination pixel: 2 for formats 0 to 2, 4 for format 3, 0 for
// formats that are not written at all.
inline size_t PixelBytes(unsigned format) { return format <= 2 ? 2 : (format == 3 ? 4 : 0); }

// Packs one pixel into a destination format.
inline uint16_t Pack16(unsigned format, uint8_t r, uint8_t g, uint8_t b) {
  switch (format) {
    case 0:
      return static_cast<uint16_t>((r & 0xF0) << 4 | (g & 0xF0) | b >> 4);
    case 1:
      return static_cast<uint16_t>((r & 0xF8) << 7 | (g & 0xF8) << 2 | b >> 3);
    default:
      return static_cast<uint16_t>((r & 0xF8) << 8 | (g & 0xFC) << 3 | b >> 3);
  }
}

inline uint32_t Pack32(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
  return uint32_t{a} << 24 | uint32_t{r} << 16 | uint32_t{g} << 8 | b;
}

// The most working memory one decode may take, in bytes: the setting
// VZ_IMAGE_MAX_MEMORY, or its default of 256 MiB when it holds no positive
// number.
long MaxWorkingMemory();

// Whether `dst` can take rows of `width` pixels: a pixel buffer is present
// and one row fits in rowBytes. Formats that write nothing always fit.
bool DestinationFits(const EI_DecodeImageInfo* dst, uint32_t width);

}  // namespace image

}  // namespace vz
