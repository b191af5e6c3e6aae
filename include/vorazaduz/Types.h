#pragma once
// Basic records shared by the engine, the host and the library. Records that
// belong to one subsystem live in that subsystem's header (Streams.h, ...).
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct VZ_Object;  // the engine's player handle, see Engine.h
class WMClientInterface;
class SIInterface;
class IVideoDecompressorInstance;

// Opaque to the library or described by their own subsystem's header.
struct EI_URLStreamInfo;
struct EI_NetworkBufferInfo;
struct StreamHeaderSet;
struct EI_StreamSoundInfo;
struct EI_StreamSoundDecompressorInfo;
struct StreamBufferInfo;
struct EI_SocketConnectionInfo;
struct EI_IpInfo;
struct EI_ImageData;
struct EI_ImageInfo;
struct EI_DecodeImageInfo;
struct EI_Text;
struct EI_TextInfo;
struct EI_FontInfo;
struct EI_FontSource;
struct EI_FallbackFont;
struct EI_PlayerEventInfo;
struct EI_GetURLCallInfo;
struct EI_TextField;
struct EI_Rect;

typedef int EI_FileMode;               // 0 "rb", 1 "wb", 2 "wb+", 3 "ab"
typedef int EI_ConfigurationFileType;  // 0 none, 1 automation configuration
typedef int EI_KeyCode;

// Milliseconds since the POSIX epoch, two 32-bit words, low word first.
typedef struct EI_LargeInteger {
  uint32_t low;
  int32_t high;
} EI_LargeInteger;

// Result setters: each copies the zero-terminated text during the call.
typedef struct EI_ReturnString {
  void (*setString)(struct EI_ReturnString* self, const char* text);
  void (*setUTF16String)(struct EI_ReturnString* self, const unsigned short* text);
} EI_ReturnString;

// An allocator the engine lends; what it returns belongs to the engine.
typedef struct EI_AllocatorWrapper {
  void* context;
  void* (*allocate)(void* context, unsigned long bytes);
} EI_AllocatorWrapper;

#ifdef __cplusplus
}
#endif
