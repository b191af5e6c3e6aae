#pragma once
// Basic records shared by the engine, the host and the library. Records that
// belong to one subsystem live in that subsystem's header (Streams.h, ...);
// every record's name is declared here once, so each header can use any of
// them and C code can name them without the `struct` keyword.
#include <stdint.h>

#ifdef __cplusplus
class WMClientInterface;
class SIInterface;
extern "C" {
#else
// The host's object is a C++ object; C code only passes its address on.
typedef struct WMClientInterface WMClientInterface;
#endif

typedef struct VZ_Object VZ_Object;  // the engine's player handle, see Engine.h
typedef struct IVideoDecompressorInstance IVideoDecompressorInstance;  // VideoComponents.h

// Described by their own subsystem's header, or opaque to the library.
typedef struct EI_URLStreamInfo EI_URLStreamInfo;
typedef struct EI_NetworkBufferInfo EI_NetworkBufferInfo;
typedef struct StreamHeaderSet StreamHeaderSet;
typedef struct EI_StreamSoundInfo EI_StreamSoundInfo;
typedef struct EI_StreamSoundDecompressorInfo EI_StreamSoundDecompressorInfo;
typedef struct StreamBufferInfo StreamBufferInfo;
typedef struct EI_SocketConnectionInfo EI_SocketConnectionInfo;
typedef struct EI_IpInfo EI_IpInfo;
typedef struct EI_ImageData EI_ImageData;
typedef struct EI_ImageInfo EI_ImageInfo;
typedef struct EI_DecodeImageInfo EI_DecodeImageInfo;
typedef struct EI_Text EI_Text;
typedef struct EI_TextInfo EI_TextInfo;
typedef struct EI_FontInfo EI_FontInfo;
typedef struct EI_FontSource EI_FontSource;
typedef struct EI_FallbackFont EI_FallbackFont;
typedef struct EI_PlayerEventInfo EI_PlayerEventInfo;
typedef struct EI_GetURLCallInfo EI_GetURLCallInfo;
typedef struct EI_TextField EI_TextField;
typedef struct EI_Rect EI_Rect;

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
