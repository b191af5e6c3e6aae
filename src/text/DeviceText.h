#pragma once
// Helpers of the text rendering functions, shared with their tests.
#include "vorazaduz/Text.h"

namespace vz {

class UnixFont;

// A new zero-terminated string of the low bytes of `length` little-endian
// 16-bit units; the caller releases it with delete[]. Null on failure.
char* UTF16ToChar(const char* text, int length);

// The system font file for a request: the folder of system fonts, the family
// ("DroidSerif" for "_serif" in any case, else "DroidSans") and the style.
// Returns the first candidate that exists, or the plain sans file.
char* ChooseFontFile(const char* name, bool bold, bool italic);

// Lays out a run with `selected`, or, for a UTF-16 run with a character the
// selected font lacks, with `fallback` when there is one. Stores the width in
// pixels and returns the font the run was laid out with.
UnixFont* LayoutRun(UnixFont* selected, UnixFont* fallback, const EI_Text* text, int pointSize,
                    int angle, int* width);

// The layout angle for the engine's rotation in degrees: normalised once
// into 0..360, then turned the other way.
int LayoutAngle(int angle);

}  // namespace vz
