#include "video/VideoDecompressor.h"

#include <dlfcn.h>

#include "video/RegistrationBroker.h"

namespace vz {

PlatformDynamicLibrary_VideoDecompressor::PlatformDynamicLibrary_VideoDecompressor(
    uint32_t codecType, void* context)
    // Once loaded, a decoder library stays in the process: closing it when
    // its object goes must not unmap it.
    : PlatformDynamicLibrary_Entanglement(kDefaultOpenFlags | RTLD_NODELETE),
      m_component(nullptr),
      m_codecType(codecType),
      m_framework{&m_broker, context},
      m_broker{},
      m_h263Library(nullptr),
      m_vp6Library(nullptr),
      m_h264Library(nullptr) {
  InitRegistrationBroker(&m_broker);
}

PlatformDynamicLibrary_VideoDecompressor::~PlatformDynamicLibrary_VideoDecompressor() {
  Terminate();
}

const char* PlatformDynamicLibrary_VideoDecompressor::GetDllName() const {
  switch (m_codecType) {
    case kH263Codec: return m_h263Library;
    case kVP6Codec: return m_vp6Library;
    case kH264Codec: return m_h264Library;
    default: return nullptr;
  }
}

int PlatformDynamicLibrary_VideoDecompressor::Initialize() {
  if (m_h263Library == nullptr || m_vp6Library == nullptr || m_h264Library == nullptr) {
    m_h263Library = "libsorenson.so";
    m_vp6Library = "libon2.so";
    m_h264Library = "";  // there is no H.264 library: loading it always fails
  }
  if (m_component != nullptr) return 0;
  m_framework.broker = &m_broker;
  if (!PlatformDynamicLibrary_Entanglement::Initialize()) return 0;
  if (m_loadCount++ == 0 && !PlatformLoad()) return 0;
  if (RegisterComponents(&m_broker) != kComponentOk) return 0;
  IGenericComponent* component = nullptr;
  if (CreateComponentInstance(&m_framework, nullptr, &component) != kComponentOk ||
      component == nullptr)
    return 0;
  m_component = component;
  m_component->functions->start(m_component);
  return 1;
}

int PlatformDynamicLibrary_VideoDecompressor::Terminate() {
  if (m_loadCount != 0) {
    m_loadCount = 0;
    PlatformUnload();
  }
  m_framework.m_context = nullptr;
  return 1;
}

int PlatformDynamicLibrary_VideoDecompressor::PlatformUnload() {
  int released = 0;
  if (m_component != nullptr) {
    m_component->functions->release(m_component);
    m_component = nullptr;
    released = 1;
  }
  m_h263Library = nullptr;
  m_vp6Library = nullptr;
  m_h264Library = nullptr;
  return released;
}

}  // namespace vz
