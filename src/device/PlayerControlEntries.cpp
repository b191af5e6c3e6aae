// Player-control entry points: the engine's memory blocks, counted against a
// limit the host sets, and the host's frame pacing.
#include <cstdint>
#include <cstdlib>
#include <new>

#include "device/DeviceServices.h"

using namespace vz;

using vz::device::Trace;

namespace {

const unsigned long kUnitBytes = 32768;

// One block handed to the engine.
struct MemoryRecord {
  void* block;
  unsigned short units;
  MemoryRecord* next;
};

// Process-wide and used by the engine's thread only.
MemoryRecord* s_memoryRecords = nullptr;  // newest first
unsigned long s_bytesInUse = 0;
bool s_outOfMemoryReported = false;  // never cleared: the notice comes once per process

// Allocates and records a block; null when either allocation fails.
void* AddBlock(unsigned short units, unsigned long bytes) {
  void* block = std::malloc(bytes);
  if (block == nullptr && bytes != 0) return nullptr;
  auto* record = new (std::nothrow) MemoryRecord{block, units, s_memoryRecords};
  if (record == nullptr) {
    std::free(block);
    return nullptr;
  }
  s_memoryRecords = record;
  s_bytesInUse += bytes;
  return block;
}

}  // namespace

void* SIInterface::SI_Malloc(VZ_Object* handle, unsigned short units) {
  WMClientInterface* host = HostOf(handle);
  if (host == nullptr) return nullptr;
  unsigned long bytes = units * kUnitBytes;
  Trace(host, "SI_MALLOC\n");
  void* block = nullptr;
  bool granted = s_bytesInUse + bytes <= host->getMaxPlayerMemory();
  if (granted) block = AddBlock(units, bytes);
  if (host->getPeakPlayerMemory() < s_bytesInUse) host->setPeakPlayerMemory(s_bytesInUse);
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
  for (MemoryRecord** link = &s_memoryRecords; *link != nullptr; link = &(*link)->next) {
    MemoryRecord* record = *link;
    if (record->block != block) continue;
    *link = record->next;
    s_bytesInUse -= record->units * kUnitBytes;
    std::free(record->block);
    delete record;
    return;
  }
}

unsigned long SIInterface::SI_GetMaxAvailablePlayerMemory(VZ_Object* handle) {
  WMClientInterface* host = HostOf(handle);
  if (host == nullptr) return 0;
  Trace(host, "SI_GetMaxAvailablePlayerMemory\r\n");
  unsigned long limit = host->getMaxPlayerMemory();
  // A limit lowered below what is in use leaves nothing, not a wrapped-around count.
  return limit > s_bytesInUse ? limit - s_bytesInUse : 0;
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
