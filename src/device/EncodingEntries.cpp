// The engine's character-encoding entry points: plain widening and narrowing
// of each code unit (the length argument is ignored; both work up to the zero).
#include <cstring>
#include <memory>
#include <vector>

#include "android/log.h"
#include "si/SIInterface.h"
#include "util/Encoding.h"
#include "util/Trace.h"

using namespace vz;

int SIInterface::SI_ConvertCStringToUTF16String(VZ_Object* handle, const char* text, unsigned int,
                                                EI_ReturnString* result) {
  __android_log_print(ANDROID_LOG_INFO, "FONT", "SIInterface::SI_ConvertCStringToUTF16String");
  WMClientInterface* host = HostOf(handle);
  if (host == nullptr) return 1;
  Trace(host, "SI_ConvertCStringToUTF16String\r\n");
  size_t n = text != nullptr ? std::strlen(text) : 0;
  if (n == 0 || result == nullptr || result->setUTF16String == nullptr) return 1;
  std::vector<unsigned short> wide(n + 1, 0);
  cstrToutf(text, static_cast<unsigned int>(n), reinterpret_cast<char*>(wide.data()));
  result->setUTF16String(result, wide.data());
  return 1;
}

int SIInterface::SI_ConvertUTF16StringToCString(VZ_Object*, const unsigned short* text, unsigned int,
                                                EI_ReturnString* result) {
  __android_log_print(ANDROID_LOG_INFO, "FONT", "SIInterface::SI_ConvertUTF16StringToCString");
  if (text == nullptr || result == nullptr || result->setString == nullptr) return 1;
  std::unique_ptr<char[]> narrow(utfTocstr(reinterpret_cast<const char*>(text)));
  if (!narrow) return 1;
  result->setString(result, narrow.get());
  return 1;
}
