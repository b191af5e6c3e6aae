// Compiled for a 32-bit target only: the device-service and video-component
// records keep the word positions the engine and the decoder libraries use.
#include <cstddef>

#include "vorazaduz/Text.h"
#include "vorazaduz/VideoComponents.h"

static_assert(sizeof(void*) == 4, "build this check with -m32");

static_assert(offsetof(EI_Text, characters) == 0, "");
static_assert(offsetof(EI_Text, encoding) == 4, "");
static_assert(offsetof(EI_Text, notRead) == 6, "");
static_assert(offsetof(EI_Text, length) == 8 && sizeof(EI_Text) == 12, "");

static_assert(offsetof(IRegistrationBroker, functions) == 0, "");
static_assert(offsetof(IRegistrationBroker, table) == 4, "");
static_assert(offsetof(IRegistrationBroker, table.createInstance) == 4, "");
static_assert(offsetof(IRegistrationBroker, table.empty) == 8, "");
static_assert(offsetof(IRegistrationBroker, table.registerFactory) == 12, "");
static_assert(offsetof(IRegistrationBroker, table.unregisterFactory) == 16, "");
static_assert(offsetof(IRegistrationBroker, m_factory) == 20, "");
static_assert(offsetof(CFFrameworkObject, broker) == 0 && offsetof(CFFrameworkObject, m_context) == 4, "");

static_assert(offsetof(IGenericComponent, functions) == 0, "");
static_assert(offsetof(IGenericComponentFunctions, start) == 0, "");
static_assert(offsetof(IGenericComponentFunctions, release) == 4, "");
static_assert(offsetof(IGenericComponentFunctions, createDecompressor) == 8, "");
static_assert(offsetof(IGenericComponentFunctions, destroyDecompressor) == 12, "");
static_assert(offsetof(IVideoDecompressorInstanceFunctions, codecType) == 0, "");

static_assert(offsetof(IAllocator, functions) == 0, "");
static_assert(offsetof(IAllocatorFunctions, New) == 0, "");
static_assert(offsetof(IAllocatorFunctions, ZeroNew) == 4, "");
static_assert(offsetof(IAllocatorFunctions, Delete) == 8, "");
