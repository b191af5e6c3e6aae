// The stand-ins' settings lookup, answered by the library's settings.
#include "android/StandInSettings.h"

#include "util/Settings.h"

namespace vz {
namespace standin {

std::string Setting(const char* name) { return settings::Get(name); }

long SettingInt(const char* name, long fallback) { return settings::GetInt(name, fallback); }

}  // namespace standin
}  // namespace vz
