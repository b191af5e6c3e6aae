#pragma once
// Blending of glyph coverage into 16-bit RGB565 pixels.
#include <stdint.h>

#include "vorazaduz/Text.h"

namespace vz {

// Pixel `d` covered by the text colour to degree `a` (1 to 255), with the
// pixel's missing low bits taken as ones.
uint16_t Blend565(uint16_t d, unsigned a, unsigned red, unsigned green, unsigned blue);

// The blit callback of device text: blends one glyph into `dest` (an RGB565
// buffer of destWidth x destHeight pixels) or, when `dest` is null, into the
// host's frame buffer, inside the clip rectangle of `info`. Returns false
// when the glyph starts beyond the clip's right or bottom edge, which ends
// the run.
bool BlitToFrameBuf(WMClientInterface* client, EI_TextInfo* info, unsigned char* coverage, int left,
                    int top, int width, int rows, void* dest, int destWidth, int destHeight);

}  // namespace vz
