// Compiled for a 32-bit target only: the text and font-source records must
// keep the engine's word positions.
#include <cstddef>

#include "vorazaduz/Text.h"

static_assert(sizeof(void*) == 4, "build this check with -m32");

static_assert(offsetof(EI_Text, characters) == 0, "");
static_assert(offsetof(EI_Text, encoding) == 4, "");
static_assert(offsetof(EI_Text, length) == 8 && sizeof(EI_Text) == 12, "");

static_assert(offsetof(EI_TextInfo, originX) == 0 && offsetof(EI_TextInfo, originY) == 2, "");
static_assert(offsetof(EI_TextInfo, clipXMin) == 4 && offsetof(EI_TextInfo, clipXMax) == 6, "");
static_assert(offsetof(EI_TextInfo, clipYMin) == 8 && offsetof(EI_TextInfo, clipYMax) == 10, "");
static_assert(offsetof(EI_TextInfo, red) == 13 && offsetof(EI_TextInfo, green) == 14, "");
static_assert(offsetof(EI_TextInfo, blue) == 15 && offsetof(EI_TextInfo, angle) == 18, "");

static_assert(offsetof(EI_FontInfo, name) == 0, "");
static_assert(offsetof(EI_FontInfo, bold) == 6 && offsetof(EI_FontInfo, italic) == 7, "");

static_assert(offsetof(EI_FontSource, reserved) == 0 && offsetof(EI_FontSource, file) == 16, "");
static_assert(offsetof(EI_FontSource, fileSize) == 20, "");
static_assert(offsetof(EI_FontSource, collection) == 24 && sizeof(EI_FontSource) == 28, "");

static_assert(offsetof(EI_FallbackFont, value0) == 0 && offsetof(EI_FallbackFont, value1) == 2, "");
static_assert(offsetof(EI_FallbackFont, name) == 4, "");
static_assert(offsetof(EI_FallbackFont, familyName) == 132 && sizeof(EI_FallbackFont) == 388, "");
