#pragma once
// The root of the decoder library classes: an object counted by the
// decompressor instances handed out from it, destroyed when the count drops
// back to 0. The virtual slots keep the same order in every class of the
// chain: destructor, Destroy, PlatformLoad, PlatformUnload, GetDllName.
#include <cstdint>

namespace vz {

class LX_ReferenceCountedObject {
 public:
  LX_ReferenceCountedObject() = default;
  virtual ~LX_ReferenceCountedObject() = default;
  LX_ReferenceCountedObject(const LX_ReferenceCountedObject&) = delete;
  LX_ReferenceCountedObject& operator=(const LX_ReferenceCountedObject&) = delete;
  // Called when the count drops to 0.
  virtual void Destroy() { delete this; }

  void AddReference() { ++m_refCount; }
  // Drops one count and destroys the object at 0; true when it was destroyed.
  bool Release();
  uint16_t RefCount() const { return m_refCount; }  // decompressor instances handed out

 private:
  uint16_t m_refCount = 0;
};

}  // namespace vz
