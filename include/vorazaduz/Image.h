#pragma once
// Image records exchanged with the engine: the encoded bytes it hands over,
// the size reported back, and where and how it wants the pixels.
#include <stdint.h>

#include "vorazaduz/Types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Encoded PNG, JPEG or BMP bytes; they stay the engine's.
struct EI_ImageData {
  const unsigned char* data;
  uint32_t size;
};

// What the information step reports: the size the engine must provide for.
struct EI_ImageInfo {
  uint16_t width;
  uint16_t height;
  uint16_t hasAlpha;  // 1 when the image carries transparency
  uint16_t scale;     // integer reduction factor already applied to width and height
};

// The engine's destination, top row first.
struct EI_DecodeImageInfo {
  uint32_t rowBytes;  // from the start of one row to the next
  void* pixels;
  uint16_t format;  // 0 4-4-4, 1 5-5-5, 2 5-6-5 (16-bit words), 3 32-bit A-R-G-B
};

#ifdef __cplusplus
}
#endif
