#pragma once
// One codec's decoder library with its component, shared by every decompressor
// instance of that codec that the engine holds.
#include <cstdint>

#include "video/PlatformDynamicLibrary_Entanglement.h"
#include "vorazaduz/VideoComponents.h"

namespace vz {

class PlatformDynamicLibrary_VideoDecompressor : public PlatformDynamicLibrary_Entanglement {
 public:
  PlatformDynamicLibrary_VideoDecompressor(uint32_t codecType, void* context);
  // Terminates; the base then drops the library path.
  ~PlatformDynamicLibrary_VideoDecompressor() override;

  // Releases the component but leaves the library mapped: once loaded, a
  // decoder library stays in the process.
  int PlatformUnload() override;
  // The library name for m_codecType; null for a codec without one.
  const char* GetDllName() const override;

  // Loads the library, registers its factory and obtains and starts its
  // component; 1 on success.
  int Initialize();
  int Terminate();

  // The component the library handed out, null until Initialize succeeds.
  IGenericComponent* Component() const { return m_component; }
  // The framework the component is created in; its context is the engine's
  // only while a decompressor is being created.
  CFFrameworkObject& Framework() { return m_framework; }
  IRegistrationBroker& Broker() { return m_broker; }

 private:
  IGenericComponent* m_component;
  uint32_t m_codecType;
  CFFrameworkObject m_framework;
  IRegistrationBroker m_broker;
  const char* m_h263Library;
  const char* m_vp6Library;
  const char* m_h264Library;
};

}  // namespace vz
