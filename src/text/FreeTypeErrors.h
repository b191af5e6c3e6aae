#pragma once
// FreeType's failures in the library's log, with the font they concern.
#include <ft2build.h>
#include FT_FREETYPE_H

namespace vz {

// FreeType's own text for `error` ("cannot open resource"); null for a code
// FreeType does not list.
const char* FreeTypeErrorText(FT_Error error);

// Logs "font <path>: <FreeType's text>" at error priority with the tag "FONT".
void LogFontError(const char* path, FT_Error error);

}  // namespace vz
