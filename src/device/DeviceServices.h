#pragma once
// How the device-service entry points hand texts to the engine.
#include "vorazaduz/WMClientInterface.h"

namespace vz {

namespace device {

// Whether the host wants strings as UTF-16 (its string encoding is 2).
bool WantsUTF16(WMClientInterface* host);
// Hands `text` to the engine: widened to UTF-16 units through the second
// setter when `utf16`, else through the 8-bit setter. A missing record or
// setter receives nothing.
void DeliverText(EI_ReturnString* out, const char* text, bool utf16);

}  // namespace device

}  // namespace vz
