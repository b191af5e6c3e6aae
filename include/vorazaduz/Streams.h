#pragma once
// Records the engine exchanges with the URL stream functions.
#include <stdint.h>

#include "vorazaduz/NetworkBuffer.h"
#include "vorazaduz/Types.h"

#ifdef __cplusplus
extern "C" {
#endif

// What the engine asks to open. Only the named fields are read; 16-bit values
// sit in the low half of their 32-bit word.
struct EI_URLStreamInfo {
  const char* scheme;  // including "://", e.g. "http://"
  const char* host;    // may be null
  uint32_t port;       // 16-bit port in the low half
  const char* path;    // path and query after host and port
  int32_t unused5;
  const unsigned char* postData;  // POST body, or null
  uint32_t postDataLength;
  int32_t unused8;
  int32_t unused9;
  const char* contentType;  // may be null
  int32_t unused11;
  int32_t unused12;
  int32_t unused13;
  uint32_t isAMF;    // 16-bit flag in the low half: the POST body is AMF
  uint32_t isMedia;  // 16-bit flag in the low half: prebuffered media stream
  int32_t unused16;
  int32_t unused17;
  int32_t unused18;
  int32_t unused19;
  const char* playerVersion;  // sent in the version header
};

// Every stream type reports the same nine response headers, in this order.
enum { kStreamHeaderCount = 9 };

// The response headers handed to the engine when a stream opens.
struct StreamHeaderSet {
  uint32_t count;            // 9 once set, 0 before
  const char* const* names;  // the fixed table of the nine names
  char** values;             // nine texts, each null when the header was absent
};

#ifdef __cplusplus
}
#endif
