#pragma once
// One fuzz input through an information reader and its decoder, as the
// request queue runs them: the destination is exactly as large as the size
// the reader reported, so any write beyond rowBytes x rows is caught.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/ImageDecoder.h"
#include "image/ImageFormats.h"

namespace vz {

namespace imagefuzz {

// Images above this many pixels are skipped: the decoders' work and buffers
// grow with the full image size, and small inputs keep the fuzzer fast.
// 2000 x 1000 still reaches the largest reduction, 8.
constexpr uint64_t kMaxPixels = uint64_t{1} << 21;

template <class Info, class Decode>
int Run(const uint8_t* bytes, size_t size, bool isJpeg, Info info, Decode decode) {
  EI_ImageData data{bytes, static_cast<uint32_t>(size)};
  EI_ImageInfo header{};
  if (!info(&data, &header)) return 0;
  if (uint64_t{header.width} * header.height > kMaxPixels) return 0;
  int scale = ImageDecoder::ChooseScale(isJpeg, header.width, header.height);
  uint32_t width = vz::image::Reduced(header.width, scale);
  uint32_t height = vz::image::Reduced(header.height, scale);
  // The input's length picks the format, so every format meets every file
  // shape; format 4 is one the decoders must leave alone.
  uint16_t format = static_cast<uint16_t>(size % 5);
  size_t pixel = vz::image::PixelBytes(format);
  uint32_t rowBytes = static_cast<uint32_t>(width * (pixel != 0 ? pixel : 4));
  std::vector<uint8_t> pixels(size_t{rowBytes} * height);
  EI_DecodeImageInfo dst{rowBytes, pixels.data(), format};
  decode(&data, &dst, scale);
  return 0;
}

}  // namespace imagefuzz

}  // namespace vz
