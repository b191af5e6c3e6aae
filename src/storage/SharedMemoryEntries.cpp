// The one process-wide shared memory block: created by the first user, freed
// when the last one leaves. Engine thread only, like every entry point.
#include <cstdlib>

#include "si/SIInterface.h"

using namespace vz;

namespace {

// The block's size, so a later user asking for more is refused instead of
// writing past its end.
unsigned long s_sharedMemorySize = 0;

bool HasInterface(VZ_Object* obj) { return SIInterface::From(obj) != nullptr; }

}  // namespace

void* SIInterface::SI_CreateSharedMemory(VZ_Object* obj, const char* name, const char* type,
                                         unsigned long size, unsigned long* result) {
  if (!HasInterface(obj) || size == 0) return nullptr;
  if (m_SharedMemory == nullptr) {
    void* block = std::malloc(size);
    if (block == nullptr) return nullptr;
    static_cast<unsigned char*>(block)[0] = 0;
    m_SharedMemory = block;
    s_sharedMemorySize = size;
  } else if (size > s_sharedMemorySize) {
    return nullptr;
  }
  ++m_ShmRefCnt;
  return m_SharedMemory;
}

void SIInterface::SI_DestroySharedMemory(VZ_Object* obj, unsigned long block) {
  if (!HasInterface(obj) || m_ShmRefCnt == 0) return;
  if (--m_ShmRefCnt > 0) return;
  std::free(m_SharedMemory);
  m_SharedMemory = nullptr;
  s_sharedMemorySize = 0;
}

int SIInterface::SI_LockSharedMemory(VZ_Object* obj, unsigned long block) {
  return HasInterface(obj) && m_SharedMemory != nullptr ? 1 : 0;
}

int SIInterface::SI_UnlockSharedMemory(VZ_Object* obj, unsigned long block) {
  return HasInterface(obj) && m_SharedMemory != nullptr ? 1 : 0;
}
