#pragma once
// Run-time settings. Every setting has a build-time default (CMake cache
// variable) and can be overridden by an environment variable of the same name,
// so the device layout works unchanged on a desktop.
#include <string>

namespace vz {

namespace settings {

// The value of setting `name` (e.g. "VZ_DATA_DIR"): the environment variable
// when set and non-empty, otherwise the default of the settings table.
// An unknown name yields the empty string.
std::string Get(const char* name);

// The setting as an integer; `fallback` when absent or not a number.
long GetInt(const char* name, long fallback);

}  // namespace settings

}  // namespace vz
