// Uncompressed Windows bitmaps, decoded by our own code. Every read is
// checked against the supplied bytes; a field or row beyond them fails.
#include <cstdlib>
#include <cstring>

#include "image/ImageFormats.h"

namespace vz {

namespace {

constexpr uint32_t kFileHeaderBytes = 14;
constexpr uint32_t kInfoHeaderBytes = 40;

uint32_t U16(const unsigned char* p) { return p[0] | p[1] << 8; }
uint32_t U32(const unsigned char* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

struct BmpHeader {
  uint32_t headerSize;  // of the information header, at byte 14
  uint32_t pixelOffset;
  int64_t width;
  int64_t height;  // positive: bottom-up; negative: top-down
  uint32_t bitCount;
  uint32_t compression;
  uint32_t coloursUsed;  // entries of the colour table; 0 means 2^bitCount
};

// The fixed fields; false for a file too short to hold them, or one whose
// information header is smaller than the 40 bytes they are read from.
bool ReadHeader(const EI_ImageData* data, BmpHeader* h) {
  if (data == nullptr || data->data == nullptr) return false;
  if (data->size < kFileHeaderBytes + kInfoHeaderBytes) return false;
  const unsigned char* p = data->data;
  h->headerSize = U32(p + 14);
  h->pixelOffset = U32(p + 10);
  h->width = static_cast<int32_t>(U32(p + 18));
  h->height = static_cast<int32_t>(U32(p + 22));
  h->bitCount = U16(p + 28);
  h->compression = U32(p + 30);
  h->coloursUsed = U32(p + 46);
  return h->headerSize >= kInfoHeaderBytes;
}

bool Acceptable(const BmpHeader& h) {
  return h.compression == 0 && vz::image::DimensionsFit(h.width, std::llabs(h.height));
}

// Entries of B, G, R and an unused byte, up to 256; indices past the
// entries the file holds are black.
using Palette = unsigned char[256][4];

// Source and destination of the row walk.
struct RowWalk {
  const Palette* palette;  // null above 8 bits
  const unsigned char* src;
  uint32_t width;
  uint32_t bitCount;
  unsigned short format;
};

unsigned char* PutIndex(unsigned char* out, const RowWalk& w, unsigned index) {
  const unsigned char* e = (*w.palette)[index];
  return static_cast<unsigned char*>(BmpCalcPixel(out, w.format, e[0], e[1], e[2]));
}

// Five bits widened to eight by repeating the top bits, so 0 stays 0 and
// 31 becomes 255.
unsigned char Widen5(uint32_t v) { return static_cast<unsigned char>(v << 3 | v >> 2); }

void ConvertRow(const RowWalk& w, unsigned char* out) {
  const unsigned char* s = w.src;
  for (uint32_t x = 0; x < w.width; ++x) {
    switch (w.bitCount) {
      case 1:
        out = PutIndex(out, w, s[x / 8] >> (7 - x % 8) & 1);
        break;
      case 4:
        out = PutIndex(out, w, x % 2 == 0 ? s[x / 2] >> 4 : s[x / 2] & 0x0F);
        break;
      case 8:
        out = PutIndex(out, w, s[x]);
        break;
      case 16: {
        uint32_t v = U16(s + 2 * x);
        out = static_cast<unsigned char*>(
            BmpCalcPixel(out, w.format, Widen5(v & 31), Widen5(v >> 5 & 31), Widen5(v >> 10 & 31)));
        break;
      }
      case 24:
        out = static_cast<unsigned char*>(
            BmpCalcPixel(out, w.format, s[3 * x], s[3 * x + 1], s[3 * x + 2]));
        break;
      default:  // 32
        out = static_cast<unsigned char*>(
            BmpCalcPixel(out, w.format, s[4 * x], s[4 * x + 1], s[4 * x + 2]));
        break;
    }
  }
}

// Copies the colour table that follows the information header (whatever its
// size): the entries the header declares, at most 2^bitCount. False when
// they do not fit in the file.
bool ReadPalette(const EI_ImageData* data, const BmpHeader& h, Palette* palette) {
  uint64_t entries = uint64_t{1} << h.bitCount;
  if (h.coloursUsed != 0 && h.coloursUsed < entries) entries = h.coloursUsed;
  uint64_t at = uint64_t{kFileHeaderBytes} + h.headerSize;
  if (at + 4 * entries > data->size) return false;
  std::memset(palette, 0, sizeof *palette);
  std::memcpy(palette, data->data + at, static_cast<size_t>(4 * entries));
  return true;
}

bool IsDecodedBitCount(uint32_t bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

}  // namespace

int CheckIfBmp(const EI_ImageData* data) {
  return data != nullptr && data->data != nullptr && data->size >= 2 && data->data[0] == 'B' &&
         data->data[1] == 'M';
}

int GetBmpInfo(const EI_ImageData* data, EI_ImageInfo* info) {
  BmpHeader h;
  if (info == nullptr || !ReadHeader(data, &h) || !Acceptable(h)) return 0;
  info->width = static_cast<uint16_t>(h.width);
  info->height = static_cast<uint16_t>(std::llabs(h.height));
  info->hasAlpha = 0;
  return 1;
}

int DecodeBmpImage(const EI_ImageData* data, EI_DecodeImageInfo* dst) {
  BmpHeader h;
  if (!ReadHeader(data, &h) || !Acceptable(h) || h.bitCount == 0) return 0;
  // Bit count 2 is a real (if rare) depth this decoder does not draw; any
  // other value outside the known depths marks a corrupt file.
  if (h.bitCount == 2) return 1;
  if (!IsDecodedBitCount(h.bitCount)) return 0;
  if (!vz::image::DestinationFits(dst, static_cast<uint32_t>(h.width))) return 0;
  RowWalk w{nullptr, nullptr, static_cast<uint32_t>(h.width), h.bitCount, dst->format};
  uint64_t size = data->size;
  Palette palette;
  if (h.bitCount <= 8) {
    if (!ReadPalette(data, h, &palette)) return 0;
    w.palette = &palette;
  }
  uint64_t rows = std::llabs(h.height);
  uint64_t rowBytes = (w.width * uint64_t{h.bitCount} + 31) / 32 * 4;
  // The last row needs only its pixels, not its padding.
  uint64_t lastRow = (w.width * uint64_t{h.bitCount} + 7) / 8;
  if (h.pixelOffset + (rows - 1) * rowBytes + lastRow > size) return 0;
  if (vz::image::PixelBytes(dst->format) == 0) return 1;
  unsigned char* pixels = static_cast<unsigned char*>(dst->pixels);
  for (uint64_t i = 0; i < rows; ++i) {
    uint64_t y = h.height > 0 ? rows - 1 - i : i;
    w.src = data->data + h.pixelOffset + i * rowBytes;
    ConvertRow(w, pixels + y * dst->rowBytes);
  }
  return 1;
}

}  // namespace vz
