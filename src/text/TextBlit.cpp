#include "text/TextBlit.h"

#include <algorithm>

#include "vorazaduz/WMClientInterface.h"

namespace vz {

namespace {

struct Destination {
  unsigned char* pixels;
  int width;
  int height;
  int stride;  // bytes
};

// The host's frame buffer, or the caller's buffer when there is one; the
// host is asked in either case.
Destination FindDestination(WMClientInterface* client, void* dest, int destWidth, int destHeight) {
  Destination d{nullptr, 0, 0, 0};
  if (client != nullptr) {
    d.pixels = static_cast<unsigned char*>(client->getFrameBuffer());
    client->getFrameBufferSize(&d.width, &d.height);
    d.stride = client->getFrameBufferStride();
  }
  if (dest != nullptr) {
    d.pixels = static_cast<unsigned char*>(dest);
    d.width = destWidth;
    d.height = destHeight;
    d.stride = (destWidth * 2 + 3) & ~3;
  }
  return d;
}

}  // namespace

uint16_t Blend565(uint16_t d, unsigned a, unsigned red, unsigned green, unsigned blue) {
  unsigned inv = 255 - a;
  unsigned r8 = ((d >> 11) << 3) | 7;
  unsigned g8 = (((d >> 5) & 63) << 2) | 3;
  unsigned b8 = ((d & 31) << 3) | 7;
  unsigned r = ((red * a) >> 8) + ((inv * r8) >> 8);
  unsigned g = ((green * a) >> 8) + ((inv * g8) >> 8);
  unsigned b = ((blue * a) >> 8) + ((inv * b8) >> 8);
  return static_cast<uint16_t>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | ((b & 0xF8) >> 3));
}

bool BlitToFrameBuf(WMClientInterface* client, EI_TextInfo* info, unsigned char* coverage, int left,
                    int top, int width, int rows, void* dest, int destWidth, int destHeight) {
  if (info == nullptr || coverage == nullptr) return false;
  Destination d = FindDestination(client, dest, destWidth, destHeight);
  // Without pixels, or with rows narrower than the width claims, nothing can
  // be drawn safely.
  if (d.pixels == nullptr || d.width <= 0 || d.height <= 0 || d.stride < d.width * 2) return false;

  int dx = left + info->originX;
  int dy = top + info->originY;
  int x0 = std::max(dx, 0);
  int y0 = std::max(dy, 0);
  if (x0 > info->clipXMax || y0 > info->clipYMax) return false;
  x0 = std::max<int>(x0, info->clipXMin);
  y0 = std::max<int>(y0, info->clipYMin);
  int xEnd = std::min({static_cast<int>(info->clipXMax), d.width, dx + width});
  int yEnd = std::min({static_cast<int>(info->clipYMax), d.height, dy + rows});
  if (y0 >= yEnd) return true;

  // x0 - dx and y0 - dy are the coverage columns and rows clipped away.
  for (int y = y0; y < yEnd; ++y) {
    const unsigned char* src = coverage + static_cast<long>(y - dy) * width + (x0 - dx);
    uint16_t* row = reinterpret_cast<uint16_t*>(d.pixels + static_cast<long>(d.stride) * y);
    for (int x = x0; x < xEnd; ++x, ++src) {
      if (*src == 0) continue;
      row[x] = Blend565(row[x], *src, info->red, info->green, info->blue);
    }
  }
  return true;
}

}  // namespace vz
