#pragma once
// The engine's buffer record, shared by URL streams and sockets: the engine
// lends `data` with room for `capacity` bytes; the library writes `length`.
#include <stdint.h>

#include "vorazaduz/Types.h"

#ifdef __cplusplus
extern "C" {
#endif

struct EI_NetworkBufferInfo {
  unsigned char* data;  // engine memory
  uint32_t capacity;    // bytes available at data
  uint32_t length;      // bytes filled
  int32_t type;         // set by the engine; 4 marks a seekable stream
};

#ifdef __cplusplus
}
#endif
