// Player-control entry points: the engine's memory blocks, counted against a
// limit the host sets, and the host's frame pacing.
#include <cstdint>

#include "device/PlayerMemory.h"
#include "si/SIInterface.h"
#include "util/Trace.h"

using namespace vz;

namespace {

// Process-wide and used by the engine's thread only.
vz::device::PlayerMemory s_memory;
bool s_outOfMemoryReported = false;  // never cleared: the notice comes once per process

}  // namespace

void* SIInterface::SI_Malloc(VZ_Object* handle, unsigned short units) {
  WMClientInterface* host = HostOf(handle);
  if (host == nullptr) return nullptr;
  unsigned long bytes = units * vz::device::PlayerMemory::kUnitBytes;
  Trace(host, "SI_MALLOC\n");
  void* block = nullptr;
  bool granted = s_memory.BytesInUse() + bytes <= host->getMaxPlayerMemory();
  if (granted) block = s_memory.Allocate(units);
  unsigned long inUse = s_memory.BytesInUse();
  if (host->getPeakPlayerMemory() < inUse) host->setPeakPlayerMemory(inUse);
  // A zero-unit block may legitimately be null; only a refused one is exhaustion.
  bool refused = !granted || (block == nullptr && bytes != 0);
  if (refused && !s_outOfMemoryReported) {
    s_outOfMemoryReported = true;
    host->notifyOutOfMemory();
    Trace(host, "SI_MALLOC - Out of memory\n");
  }
  return block;
}

void SIInterface::SI_Free(VZ_Object* handle, void* block) {
  Trace(HostOf(handle), "SI_Free\r\n");
  s_memory.Release(block);
}

unsigned long SIInterface::SI_GetMaxAvailablePlayerMemory(VZ_Object* handle) {
  WMClientInterface* host = HostOf(handle);
  if (host == nullptr) return 0;
  Trace(host, "SI_GetMaxAvailablePlayerMemory\r\n");
  unsigned long limit = host->getMaxPlayerMemory();
  // A limit lowered below what is in use leaves nothing, not a wrapped-around count.
  unsigned long inUse = s_memory.BytesInUse();
  return limit > inUse ? limit - inUse : 0;
}

void SIInterface::SI_UpdateFrameInterval(VZ_Object* handle, unsigned long interval) {
  WMClientInterface* host = HostOf(handle);
  if (host == nullptr) return;
  Trace(host, "SI_UpdateFrameInterval\r\n");
  host->updateFrameInterval(interval);
}

int SIInterface::SI_UpdateBackgroundRegion(VZ_Object*, EI_Rect*, unsigned short) { return 0; }

void* SIInterface::SI_ComputeStackBase(VZ_Object*) {
  uintptr_t position = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  return reinterpret_cast<void*>(position - 1048576);
}
