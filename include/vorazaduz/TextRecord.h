#pragma once
// The engine's run of characters, as device services read it (the text
// arguments of fscommand, launch and input requests).
#include <stdint.h>

#include "vorazaduz/Types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Encoding 2 means 16-bit UTF-16 units; any other value means 8-bit characters.
struct EI_Text {
  const void* characters;
  uint16_t encoding;
  uint16_t notRead;
  int32_t length;  // code units
};

#ifdef __cplusplus
}
#endif
