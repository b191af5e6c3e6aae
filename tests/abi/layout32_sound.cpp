// Compiled for a 32-bit target only: the sound records as the engine and the
// decoder library lay them out.
#include <cstddef>

#include "vorazaduz/Sound.h"

static_assert(sizeof(void*) == 4, "build this check with -m32");

static_assert(offsetof(EI_StreamSoundInfo, rateCode) == 0, "");
static_assert(offsetof(EI_StreamSoundInfo, sampleSizeCode) == 2, "");
static_assert(offsetof(EI_StreamSoundInfo, channels) == 4, "");
static_assert(sizeof(EI_StreamSoundInfo) == 6, "");

static_assert(offsetof(EI_StreamSoundDecompressorInfo, data) == 0, "");
static_assert(offsetof(EI_StreamSoundDecompressorInfo, length) == 4, "");
static_assert(offsetof(EI_StreamSoundDecompressorInfo, word) == 8, "");
static_assert(offsetof(EI_StreamSoundDecompressorInfo, field) == 12, "");

static_assert(offsetof(StreamBufferInfo, bufferBytes) == 0, "");
static_assert(offsetof(StreamBufferInfo, bufferCount) == 2, "");
static_assert(offsetof(StreamBufferInfo, valueCount) == 4, "");
static_assert(offsetof(StreamBufferInfo, values) == 8, "");
