#include "util/Encoding.h"

#include <iconv.h>

#include <cstdio>
#include <new>

namespace vz {

#define VZ_EXPORT __attribute__((visibility("default")))

unsigned int cstrToutf(const char* text, unsigned int count, char* out) {
  for (unsigned int i = 0; i < count; ++i) {
    out[2 * i] = text[i];
    out[2 * i + 1] = 0;
  }
  out[2 * count] = 0;
  out[2 * count + 1] = 0;
  return count;
}

char* utfTocstr(const char* text) {
  size_t length = 0;
  while (text != nullptr && text[2 * length] != 0) ++length;
  char* narrow = new (std::nothrow) char[length + 1];
  if (narrow == nullptr) return nullptr;
  for (size_t i = 0; i < length; ++i) narrow[i] = text[2 * i];
  narrow[length] = '\0';
  return narrow;
}

namespace {
// One iconv pass over `inBytes` bytes into at most `room` bytes; the
// descriptor is closed after use.
bool Convert(const char* to, const char* from, const char* in, int inBytes, char* out, size_t room) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    std::perror("Conversion Not possible");
    return false;
  }
  char* source = const_cast<char*>(in);
  size_t sourceLeft = inBytes > 0 ? static_cast<size_t>(inBytes) : 0;
  char* target = out;
  size_t targetLeft = room;
  bool ok = iconv(cd, &source, &sourceLeft, &target, &targetLeft) != static_cast<size_t>(-1);
  if (!ok) std::perror("Error in input or output");
  iconv_close(cd);
  return ok;
}
}  // namespace

extern "C" VZ_EXPORT int ConvertUTF16StringToCString(const char* in, int inBytes, char* out) {
  int outLeft = inBytes / 2;
  if (inBytes > 0 && static_cast<unsigned char>(in[0]) == 0xFF) outLeft -= 1;
  if (!Convert("UTF8", "UTF16", in, inBytes, out, outLeft > 0 ? static_cast<size_t>(outLeft) : 0))
    return -1;
  return outLeft;
}

extern "C" VZ_EXPORT int ConvertCStringToUTF16String(const char* in, int inBytes, char* out) {
  int room = (inBytes + 1) * 2;
  if (!Convert("UTF16", "UTF8", in, inBytes, out, static_cast<size_t>(room))) return -1;
  return room;
}

}  // namespace vz
