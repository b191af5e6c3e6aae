#pragma once
// The settings the stand-ins read: the log sink and level, the audio output.
// The stand-ins only declare the lookup; the library they are linked into
// defines it over its own settings, so they never depend on the library's
// headers.
#include <string>

namespace vz {
namespace standin {

// The value of setting `name`; empty for an unknown name.
std::string Setting(const char* name);
// The setting as an integer; `fallback` when absent or not a number.
long SettingInt(const char* name, long fallback);

}  // namespace standin
}  // namespace vz
