#include "text/FreeTypeErrors.h"

#include "android/log.h"

namespace vz {

const char* FreeTypeErrorText(FT_Error error) {
  // FreeType keeps its texts only when built with FT_CONFIG_OPTION_ERROR_STRINGS;
  // otherwise they come from its error list, expanded here into a switch.
  if (const char* text = FT_Error_String(error)) return text;
  switch (FT_ERROR_BASE(error)) {
#undef FTERRORS_H_
#define FT_ERRORDEF(e, v, s) \
  case v:                    \
    return s;
#define FT_ERROR_START_LIST
#define FT_ERROR_END_LIST
#include FT_ERRORS_H
  }
  return nullptr;
}

void LogFontError(const char* path, FT_Error error) {
  const char* text = FreeTypeErrorText(error);
  if (text != nullptr)
    __android_log_print(ANDROID_LOG_ERROR, "FONT", "font %s: %s", path, text);
  else
    __android_log_print(ANDROID_LOG_ERROR, "FONT", "font %s: FreeType error %d", path,
                        static_cast<int>(error));
}

}  // namespace vz
