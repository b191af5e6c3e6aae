#pragma once
// Case maps of the ASCII letters, for code that must not consult a locale:
// XOR a byte with its mask to change its case.
namespace vz {

extern const unsigned char* const g_tolower_map;  // 256 XOR masks: 0x20 at A-Z
extern const unsigned char* const g_toupper_map;  // 256 XOR masks: 0x20 at a-z

}  // namespace vz
