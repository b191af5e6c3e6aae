// Compiled for a 32-bit target only: the image records as the engine lays them out.
#include <cstddef>

#include "vorazaduz/Image.h"

static_assert(sizeof(void*) == 4, "build this check with -m32");

static_assert(offsetof(EI_ImageData, data) == 0 && offsetof(EI_ImageData, size) == 4, "");
static_assert(sizeof(EI_ImageData) == 8, "");
static_assert(offsetof(EI_ImageInfo, width) == 0 && offsetof(EI_ImageInfo, height) == 2, "");
static_assert(offsetof(EI_ImageInfo, hasAlpha) == 4 && offsetof(EI_ImageInfo, scale) == 6, "");
static_assert(sizeof(EI_ImageInfo) == 8, "");
static_assert(offsetof(EI_DecodeImageInfo, rowBytes) == 0, "");
static_assert(offsetof(EI_DecodeImageInfo, pixels) == 4, "");
static_assert(offsetof(EI_DecodeImageInfo, format) == 8, "");
