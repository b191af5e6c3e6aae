#include "video/DynamicLibrary.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vz {

bool LX_ReferenceCountedObject::Release() {
  if (m_refCount > 0) --m_refCount;
  if (m_refCount != 0) return false;
  Destroy();
  return true;
}

PlatformDynamicLibrary::~PlatformDynamicLibrary() { std::free(m_dllPath); }

int PlatformDynamicLibrary::PlatformLoad() {
  if (m_dllPath == nullptr || m_dllPath[0] == '\0') {
    std::printf("error :no library name\n");
    return 0;
  }
  // glibc rejects a mode without a binding flag; RTLD_NOW is what the
  // device's loader does for mode 0 anyway.
  m_handle = dlopen(m_dllPath, RTLD_NOW | RTLD_LOCAL);
  if (m_handle == nullptr) {
    const char* why = dlerror();
    std::printf("error :%s\n", why != nullptr ? why : "unknown");
    return 0;
  }
  return 1;
}

int PlatformDynamicLibrary::PlatformUnload() {
  if (m_handle == nullptr) return 0;
  dlclose(m_handle);
  m_handle = nullptr;
  return 1;
}

int PlatformDynamicLibrary_Entanglement::Initialize() {
  const char* name = GetDllName();
  if (name == nullptr) return 0;
  char* copy = strdup(name);
  if (copy == nullptr) return 0;
  std::free(m_dllPath);
  m_dllPath = copy;
  return 1;
}

int PlatformDynamicLibrary_Entanglement::RegisterComponents(IRegistrationBroker* broker) {
  if (m_handle == nullptr) return kComponentInvalid;
  auto entry = reinterpret_cast<RegisterComponentsFn>(dlsym(m_handle, "RegisterComponents"));
  if (entry == nullptr) return kComponentInvalid;
  return entry(broker);
}

int PlatformDynamicLibrary_Entanglement::CreateComponentInstance(CFFrameworkObject* framework,
                                                                 IGenericComponentFunctions**,
                                                                 IGenericComponent** component) {
  if (framework == nullptr || framework->broker == nullptr) return kComponentInvalid;
  IRegistrationBroker* broker = framework->broker;
  if (broker->functions == nullptr || broker->functions->createInstance == nullptr)
    return kComponentInvalid;
  return broker->functions->createInstance(broker, 0, 0, framework, component);
}

}  // namespace vz
