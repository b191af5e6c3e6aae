#pragma once
// Helpers shared by the device-service entry points.
#include "si/SIInterface.h"

namespace vz {

namespace device {

// Passes `text` to the host's logMessage when there is a host.
void Trace(WMClientInterface* host, const char* text);
// Whether the host wants strings as UTF-16 (its string encoding is 2).
bool WantsUTF16(WMClientInterface* host);
// Hands `text` to the engine: widened to UTF-16 units through the second
// setter when `utf16`, else through the 8-bit setter. A missing record or
// setter receives nothing.
void DeliverText(EI_ReturnString* out, const char* text, bool utf16);

}  // namespace device

// Debugger hooks of the engine's porting layer: no debugger is ever attached.
bool LX_IsDebuggerPresent();
void FcDebugPanic();

}  // namespace vz
