#pragma once
// Percent escapes in URL parts.

namespace vz {

// Copies `src` to `dst` (at least strlen(src) + 1 bytes), turning each "%"
// followed by two hex digits into the byte they denote; any other "%" is
// copied as it stands.
void DecodeUrlEscapes(char* dst, const char* src);

}  // namespace vz
