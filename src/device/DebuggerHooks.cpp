#include "device/DebuggerHooks.h"

namespace vz {

bool LX_IsDebuggerPresent() { return false; }

void FcDebugPanic() { LX_IsDebuggerPresent(); }

}  // namespace vz
