#pragma once
// The class chain behind a native decoder library: a reference-counted object,
// a loadable library, its dlopen form, and the form that speaks the component
// protocol. The virtual slots keep the same order in every class: destructor,
// Destroy, PlatformLoad, PlatformUnload, GetDllName.
#include <cstdint>

#include "vorazaduz/VideoComponents.h"

namespace vz {

class LX_ReferenceCountedObject {
 public:
  LX_ReferenceCountedObject() : m_refCount(0) {}
  virtual ~LX_ReferenceCountedObject() = default;
  LX_ReferenceCountedObject(const LX_ReferenceCountedObject&) = delete;
  LX_ReferenceCountedObject& operator=(const LX_ReferenceCountedObject&) = delete;
  // Called when the count drops to 0.
  virtual void Destroy() { delete this; }

  // Drops one count and destroys the object at 0; true when it was destroyed.
  bool Release();

  uint16_t m_refCount;  // decompressor instances handed out
};

class DynamicLibrary : public LX_ReferenceCountedObject {
 public:
  virtual int PlatformLoad() = 0;
  virtual int PlatformUnload() = 0;
};

class PlatformDynamicLibrary : public DynamicLibrary {
 public:
  PlatformDynamicLibrary() : m_loadCount(0), m_dllPath(nullptr), m_handle(nullptr) {}
  ~PlatformDynamicLibrary() override;
  // Opens m_dllPath; 1 when loaded. An empty name fails without asking the
  // loader: dlopen("") would hand back the main program itself.
  int PlatformLoad() override;
  // Closes the library if open; 1 when it was.
  int PlatformUnload() override;

  int m_loadCount;   // initialisations not yet terminated
  char* m_dllPath;   // owned copy of the library name
  void* m_handle;    // dlopen handle
};

class PlatformDynamicLibrary_Entanglement : public PlatformDynamicLibrary {
 public:
  virtual const char* GetDllName() const = 0;

  // Keeps a copy of GetDllName() in m_dllPath; 0 when there is no name.
  int Initialize();
  // The library's own RegisterComponents; -3 when it exports none.
  int RegisterComponents(IRegistrationBroker* broker);
  // Asks the framework's broker for the registered component.
  int CreateComponentInstance(CFFrameworkObject* framework, IGenericComponentFunctions** functions,
                              IGenericComponent** component);
};

}  // namespace vz
