#include "util/UrlEscapes.h"

#include "util/StringHelpers.h"

namespace vz {

void DecodeUrlEscapes(char* dst, const char* src) {
  while (*src != '\0') {
    if (src[0] == '%' && ParseHexChar(src[1]) >= 0 && ParseHexChar(src[2]) >= 0) {
      *dst++ = static_cast<char>(ParseHexChar(src[1]) * 16 + ParseHexChar(src[2]));
      src += 3;
    } else {
      *dst++ = *src++;
    }
  }
  *dst = '\0';
}

}  // namespace vz
