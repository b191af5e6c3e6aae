// The allocator component exported for decoder libraries. Nothing in this
// library calls it; a decoder asks for the singleton and allocates through it.
#include <cstdlib>
#include <cstring>

#include "vorazaduz/VideoComponents.h"

namespace {

// malloc and free, not new: blocks cross into the decoder libraries, which
// give them back through the same table.
void* AllocateSysMem(unsigned long size, void*) { return std::malloc(size); }
void FreeSysMem(void* pointer, void*) { std::free(pointer); }
void MemSet(void* pointer, unsigned char value, unsigned long size) {
  std::memset(pointer, value, size);
}

}  // namespace

extern "C" {

void* CFAllocator_New(IAllocator*, unsigned long size) { return AllocateSysMem(size, nullptr); }

void* CFAllocator_ZeroNew(IAllocator*, unsigned long size) {
  void* block = AllocateSysMem(size, nullptr);
  if (block != nullptr) MemSet(block, 0, size);
  return block;
}

void CFAllocator_Delete(IAllocator*, void* pointer) { FreeSysMem(pointer, nullptr); }

int CFAllocator_CreateComponentSingleton(IAllocator** out) {
  if (out == nullptr) return kComponentInvalid;
  *out = nullptr;
  auto* table = static_cast<IAllocatorFunctions*>(AllocateSysMem(sizeof(IAllocatorFunctions), nullptr));
  auto* allocator = static_cast<IAllocator*>(AllocateSysMem(sizeof(IAllocator), nullptr));
  if (table == nullptr || allocator == nullptr) {
    FreeSysMem(table, nullptr);
    FreeSysMem(allocator, nullptr);
    return kComponentNoMemory;
  }
  table->New = CFAllocator_New;
  table->ZeroNew = CFAllocator_ZeroNew;
  table->Delete = CFAllocator_Delete;
  allocator->functions = table;
  *out = allocator;
  return kComponentOk;
}

int CFAllocator_FreeComponentSingleton(IAllocator* allocator) {
  if (allocator == nullptr) return kComponentInvalid;
  FreeSysMem(const_cast<IAllocatorFunctions*>(allocator->functions), nullptr);
  FreeSysMem(allocator, nullptr);
  return kComponentOk;
}

}  // extern "C"
