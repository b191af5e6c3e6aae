#pragma once

namespace vz {
// Plain widening and narrowing between 8-bit and UTF-16 strings (exact for
// U+0001..U+00FF), and two iconv conversions for embedders.

// Widens `count` bytes into 16-bit units at `out` and adds a zero unit.
unsigned int cstrToutf(const char* text, unsigned int count, char* out);
// A new 8-bit string of the low bytes of `text` (UTF-16, little-endian); it
// ends at the first unit whose low byte is zero. Release with delete[]. Null
// when it cannot be allocated (nothrow on purpose, like the string functions).
char* utfTocstr(const char* text);

extern "C" {
int ConvertCStringToUTF16String(const char* in, int inBytes, char* out);
int ConvertUTF16StringToCString(const char* in, int inBytes, char* out);
}

}  // namespace vz
