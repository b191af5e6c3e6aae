#pragma once

namespace vz {
// The library's own line in the system log: information priority, tag "lumarin##".
void androidLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace vz
