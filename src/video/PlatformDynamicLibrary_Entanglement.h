#pragma once
// A dynamic library that speaks the component protocol: it names itself,
// registers its one factory with a broker and hands out its component.
#include "video/PlatformDynamicLibrary.h"
#include "vorazaduz/VideoComponents.h"

namespace vz {

class PlatformDynamicLibrary_Entanglement : public PlatformDynamicLibrary {
 public:
  using PlatformDynamicLibrary::PlatformDynamicLibrary;

  virtual const char* GetDllName() const = 0;

  // Takes GetDllName() as the path to load; 0 when there is no name.
  int Initialize();
  // The library's own RegisterComponents; -3 when it exports none.
  int RegisterComponents(IRegistrationBroker* broker);
  // Asks the framework's broker for the registered component.
  int CreateComponentInstance(CFFrameworkObject* framework, IGenericComponentFunctions** functions,
                              IGenericComponent** component);
};

}  // namespace vz
