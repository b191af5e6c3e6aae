#pragma once
// Debugger hooks of the engine's porting layer: no debugger is ever attached.
namespace vz {

bool LX_IsDebuggerPresent();
void FcDebugPanic();

}  // namespace vz
