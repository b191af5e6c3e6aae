#pragma once
// Status codes of the Android framework stand-ins (negated errno values).
#include <stdint.h>

namespace android {

typedef int32_t status_t;

enum {
  NO_ERROR = 0,
  UNKNOWN_ERROR = -2147483647 - 1,
  NO_INIT = -19,
  BAD_VALUE = -22,
  WOULD_BLOCK = -11,
  INVALID_OPERATION = -38,
};

}  // namespace android
