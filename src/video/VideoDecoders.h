#pragma once
// The process-wide decoder library object of each codec: null until the first
// decompressor of that codec is created, and again after the last one is gone.
#include "video/VideoDecompressor.h"

namespace vz {

PlatformDynamicLibrary_VideoDecompressor* VideoDecompressorFor(unsigned long codecType);

}  // namespace vz
