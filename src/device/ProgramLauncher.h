#pragma once
// Starting a program with the engine's arguments. The program is executed
// directly (execv), never through a shell, so no argument is ever
// interpreted.
#include <string>
#include <vector>

#include "vorazaduz/Types.h"

namespace vz {

namespace device {

// The engine's texts as program arguments, narrowed to 8 bits (the low byte
// of each unit) when UTF-16. Each ends early where its text ends: at a zero
// byte, or at a unit whose low byte is zero; nothing past its length is read,
// so a text without a terminator is safe too. A missing argument ends the
// list there.
std::vector<std::string> LaunchArguments(unsigned short count, const EI_Text** texts);

// Runs arguments[0] with `arguments` and does not wait for it; false when
// the program could not be started (the reason goes to standard error).
bool StartProgram(const std::vector<std::string>& arguments);

}  // namespace device

}  // namespace vz
