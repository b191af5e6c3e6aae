#pragma once
// Sound records shared with the engine and with the sound decoder library.
#include <stdint.h>

#include "vorazaduz/Types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Stream format. Rate codes: 1 = 5512 Hz, 2 = 11025, 3 = 22050, 4 = 44100,
// 5 = 8000, 6 = 16000, 7 = 32000. Size codes: 1 = 8 bits, 2 = 16 bits.
// Channels: 1 mono, 2 stereo.
struct EI_StreamSoundInfo {
  uint16_t rateCode;
  uint16_t sampleSizeCode;
  uint16_t channels;
};

// What DI_SetupSoundDecompressor decodes: the compressed image, used in place.
struct EI_StreamSoundDecompressorInfo {
  const void* data;
  uint32_t length;
  uint32_t word;   // 0 for an event sound
  uint16_t field;  // 1 for an event sound
};

// The stream buffer geometry the engine must deliver, with the values it last
// handed to updateSoundInfo (shown back, never interpreted).
struct StreamBufferInfo {
  uint16_t bufferBytes;
  uint16_t bufferCount;
  uint16_t valueCount;
  uint32_t* values;  // owned by the sound object
};

// The sound decoder library's four entry points, resolved by name.
typedef void* (*DI_CreateSoundDecompressorFn)(EI_StreamSoundInfo* format, unsigned long flags);
typedef long (*DI_DecompressSoundFn)(void* decoder, void* destination, unsigned long frames);
typedef void (*DI_SetupSoundDecompressorFn)(void* decoder, EI_StreamSoundDecompressorInfo* info);
typedef void (*DI_DestroySoundDecompressorFn)(void* decoder);

#ifdef __cplusplus
}
#endif
