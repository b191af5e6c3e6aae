#pragma once
// Records of device text (the engine's strings, drawing parameters and font
// requests) and of the private font source the engine's own text engine reads.
#include <stdint.h>

#include "vorazaduz/Types.h"

#ifdef __cplusplus
extern "C" {
#endif

// A run of characters. Encoding 2 means 16-bit UTF-16 units; any other value
// means 8-bit characters.
struct EI_Text {
  const void* characters;
  uint16_t encoding;
  uint16_t notRead;
  int32_t length;  // code units
};

// Where and how a run is drawn. The clip rectangle's xmax and ymax are
// exclusive; the origin is the start of the baseline in destination pixels.
struct EI_TextInfo {
  int16_t originX;
  int16_t originY;
  int16_t clipXMin;
  int16_t clipXMax;
  int16_t clipYMin;
  int16_t clipYMax;
  uint8_t notRead1;
  uint8_t red;
  uint8_t green;
  uint8_t blue;
  uint16_t notRead2;
  int16_t angle;  // degrees
};

// A font request. The name is always read as 16-bit units.
struct EI_FontInfo {
  EI_Text* name;
  uint16_t notRead;
  uint8_t bold;
  uint8_t italic;
};

// An open private font; made and freed by the library, held by the engine.
struct EI_FontSource {
  int32_t reserved[4];  // 0, 1, 0, 0 at creation; not used by the library
  void* file;           // PlatformFile*, null while closed
  uint32_t fileSize;    // bytes
  int32_t collection;   // 1 when the font's table directory is not at byte 0
};

// One entry of the engine's fallback-font list.
struct EI_FallbackFont {
  uint16_t value0;
  uint16_t value1;
  char name[128];              // 8-bit, zero-terminated
  uint16_t familyName[128];    // UTF-16, zero-terminated
};

#ifdef __cplusplus
}
#endif
