#pragma once
// Trace lines of the entry points go to the host's log slot; without a host
// they are dropped.
#include "vorazaduz/WMClientInterface.h"

namespace vz {

inline void Trace(WMClientInterface* host, const char* text) {
  if (host != nullptr) host->logMessage(text);
}

}  // namespace vz
