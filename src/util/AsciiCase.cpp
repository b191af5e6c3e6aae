#include "util/AsciiCase.h"

namespace vz {

namespace {

struct CaseMaps {
  unsigned char lower[256];
  unsigned char upper[256];
  constexpr CaseMaps() : lower(), upper() {
    for (int c = 'A'; c <= 'Z'; ++c) lower[c] = 0x20;
    for (int c = 'a'; c <= 'z'; ++c) upper[c] = 0x20;
  }
};
constexpr CaseMaps kCaseMaps;

}  // namespace

const unsigned char* const g_tolower_map = kCaseMaps.lower;
const unsigned char* const g_toupper_map = kCaseMaps.upper;

}  // namespace vz
