#pragma once
// The component protocol between the library and a native video decoder
// library (libsorenson.so, libon2.so). Every record is a plain structure whose
// first word points to its table of functions. Results are 0 for success and
// -3 for an invalid call or a missing entry.
#include <stdint.h>

#include "vorazaduz/Types.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  kComponentOk = 0,
  kComponentNoMemory = -2,
  kComponentInvalid = -3,
};

// FLV video codec identifiers.
enum {
  kH263Codec = 2,
  kVP6Codec = 4,
  kH264Codec = 7,
};

typedef struct IRegistrationBroker IRegistrationBroker;
typedef struct IRegistrationBrokerFunctions IRegistrationBrokerFunctions;
typedef struct IGenericComponent IGenericComponent;
typedef struct IGenericComponentFunctions IGenericComponentFunctions;
typedef struct IVideoDecompressorInstanceFunctions IVideoDecompressorInstanceFunctions;
typedef struct CFFrameworkObject CFFrameworkObject;
typedef struct IAllocator IAllocator;
typedef struct IAllocatorFunctions IAllocatorFunctions;

// What a decoder library registers: builds its component for `framework`.
typedef int (*ComponentFactory)(CFFrameworkObject* framework, void** scratch, IGenericComponent** out);

struct IRegistrationBrokerFunctions {
  int (*createInstance)(IRegistrationBroker* broker, int, int, CFFrameworkObject* framework,
                        IGenericComponent** out);
  void* empty;
  int (*registerFactory)(IRegistrationBroker* broker, int, int, int, ComponentFactory factory);
  int (*unregisterFactory)(IRegistrationBroker* broker);
};

// The broker owns its function table; `functions` points at `table`.
struct IRegistrationBroker {
  const IRegistrationBrokerFunctions* functions;
  IRegistrationBrokerFunctions table;
  ComponentFactory m_factory;  // the one registered factory, or null
};

struct CFFrameworkObject {
  IRegistrationBroker* broker;
  void* m_context;  // the engine's context, set only while a decompressor is created
};

struct IGenericComponentFunctions {
  int (*start)(IGenericComponent* component);
  int (*release)(IGenericComponent* component);
  IVideoDecompressorInstance* (*createDecompressor)(IGenericComponent* component,
                                                    unsigned long codecType);
  void (*destroyDecompressor)(IGenericComponent* component, IVideoDecompressorInstance* instance);
};

struct IGenericComponent {
  const IGenericComponentFunctions* functions;
};

struct IVideoDecompressorInstanceFunctions {
  unsigned long (*codecType)(IVideoDecompressorInstance* instance, int);  // called with 0
};

// Everything beyond the first slot is between the engine and the decoder.
struct IVideoDecompressorInstance {
  const IVideoDecompressorInstanceFunctions* functions;
};

// Exported by every decoder library: registers exactly one factory; 0 on success.
typedef int (*RegisterComponentsFn)(IRegistrationBroker* broker);

struct IAllocatorFunctions {
  void* (*New)(IAllocator* allocator, unsigned long size);
  void* (*ZeroNew)(IAllocator* allocator, unsigned long size);
  void (*Delete)(IAllocator* allocator, void* pointer);
};
struct IAllocator {
  const IAllocatorFunctions* functions;
};

// The allocator component the library exports for decoder libraries.
__attribute__((visibility("default"))) int CFAllocator_CreateComponentSingleton(IAllocator** out);
__attribute__((visibility("default"))) int CFAllocator_FreeComponentSingleton(IAllocator* allocator);
__attribute__((visibility("default"))) void* CFAllocator_New(IAllocator* allocator, unsigned long size);
__attribute__((visibility("default"))) void* CFAllocator_ZeroNew(IAllocator* allocator,
                                                                 unsigned long size);
__attribute__((visibility("default"))) void CFAllocator_Delete(IAllocator* allocator, void* pointer);

#ifdef __cplusplus
}  // extern "C"
#endif
