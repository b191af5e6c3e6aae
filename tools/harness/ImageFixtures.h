#pragma once
// Image requests driven as the engine drives them, and the encoders that make
// image fixtures and output files.
#include <cstdint>
#include <string>
#include <vector>

#include "harness/Library.h"
#include "vorazaduz/Image.h"

namespace vzh {

using Bytes = std::vector<uint8_t>;

struct ImageOutcome {
  bool infoReported = false;
  EI_ImageInfo info{};
  int status = -1;  // notifyImageDone's status; -1 when none came
  int ticks = 0;    // ticks until notifyImageDone
  uint32_t rowBytes = 0;
  Bytes pixels;  // rowBytes x reported height, as the library left them
};

// One request through SI_GetImageInfo and timer ticks. The engine answers
// the information step with a destination in `format` whose rows are the
// reported width times the pixel size plus `rowBytesDelta`, prefilled with
// `fill`. Stops after notifyImageDone or `maxTicks`.
ImageOutcome RunImageRequest(Harness& h, const Bytes& image, int format, int rowBytesDelta = 0,
                             uint8_t fill = 0xA5, int maxTicks = 8);

// Bytes per destination pixel of a format (0 for formats not written).
uint32_t DestinationPixelBytes(int format);
// One destination pixel back to 8-bit R, G, B, A (channels widened by bit
// repetition; formats without alpha give 255).
void UnpackPixel(int format, const uint8_t* pixel, uint8_t rgba[4]);

struct PngFixture {
  uint32_t width = 0, height = 0;
  int colourType = 2;  // PNG colour type
  int bitDepth = 8;
  bool interlaced = false;
  Bytes samples;     // packed rows as stored in the file, top row first
  Bytes palette;     // R, G, B triplets for colour type 3
  Bytes trns;        // tRNS chunk contents
  double gamma = 0;  // gAMA value; 0 writes none
  int zlibLevel = -1;  // 0 to 9; -1 leaves zlib's default
};
Bytes EncodePng(const PngFixture& fixture);
// The zlib level of the PNGs the tools write: their output is looked at, not
// archived, and zlib's default level costs twenty times the decoding of a
// large image.
constexpr int kToolPngZlibLevel = 1;
// 8-bit samples, 1 (gray) or 3 (RGB) components, or 4 for CMYK; baseline,
// or progressive (libjpeg's standard scan script).
Bytes EncodeJpeg(uint32_t width, uint32_t height, int components, const Bytes& samples,
                 int quality = 90, bool progressive = false);
bool WriteFile(const std::string& path, const Bytes& bytes);
bool ReadFile(const std::string& path, Bytes* bytes);

}  // namespace vzh
