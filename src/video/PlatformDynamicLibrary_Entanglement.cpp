#include "video/PlatformDynamicLibrary_Entanglement.h"

namespace vz {

int PlatformDynamicLibrary_Entanglement::Initialize() {
  const char* name = GetDllName();
  if (name == nullptr) return 0;
  SetDllPath(name);
  return 1;
}

int PlatformDynamicLibrary_Entanglement::RegisterComponents(IRegistrationBroker* broker) {
  auto entry = Library().Find<RegisterComponentsFn>("RegisterComponents");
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
