#pragma once
// The engine's callback table of one subsystem, found anew for every callback
// through the host's player object: the engine may replace its instance
// between ticks, so nothing of it is kept.
#include "vorazaduz/Engine.h"
#include "vorazaduz/WMClientInterface.h"

namespace vz {

template <typename Table>
struct EngineCallbacks {
  VZ_Object* handle = nullptr;  // the player object the callbacks take first
  Table* table = nullptr;       // null when the engine has no such table
  explicit operator bool() const { return table != nullptr; }
  Table* operator->() const { return table; }
};

// `member` names the table's word of the engine instance, e.g.
// &EI_EngineInstance::soundCallbacks.
template <typename Table>
EngineCallbacks<Table> FindEngineCallbacks(WMClientInterface* host,
                                           Table* EI_EngineInstance::*member) {
  EngineCallbacks<Table> found;
  found.handle = host != nullptr ? host->getPlayerObject() : nullptr;
  if (found.handle != nullptr && found.handle->engine != nullptr)
    found.table = found.handle->engine->*member;
  return found;
}

}  // namespace vz
