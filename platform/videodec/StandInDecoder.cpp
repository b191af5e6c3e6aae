#include "StandInDecoder.h"

#include <cstdio>
#include <new>

#ifndef STANDIN_CODEC
#error "STANDIN_CODEC names the codec this build serves"
#endif

#define STANDIN_API extern "C" __attribute__((visibility("default")))

namespace {

StandInStats s_stats;

const char* Name() { return STANDIN_CODEC == kH263Codec ? "libsorenson.so" : "libon2.so"; }

void Step(const char* step) {
  std::printf("[%s] %s\n", Name(), step);
  std::fflush(stdout);
}

// The component remembers its framework so that instances see the engine's
// context of the create call that made them.
struct StandInComponent {
  IGenericComponent base;
  CFFrameworkObject* framework;
};

unsigned long InstanceCodecType(IVideoDecompressorInstance* instance, int) {
  return reinterpret_cast<StandInInstance*>(instance)->codecType;
}
const IVideoDecompressorInstanceFunctions kInstanceFunctions = {InstanceCodecType};

int Start(IGenericComponent*) {
  Step("start");
  ++s_stats.starts;
  return 0;
}

int ReleaseComponent(IGenericComponent* component) {
  Step("release");
  ++s_stats.releases;
  delete reinterpret_cast<StandInComponent*>(component);
  return 0;
}

IVideoDecompressorInstance* CreateDecompressor(IGenericComponent* component,
                                               unsigned long codecType) {
  Step("create decompressor");
  auto* self = reinterpret_cast<StandInComponent*>(component);
  auto* instance = new (std::nothrow) StandInInstance{{&kInstanceFunctions}, codecType,
                                                      self->framework->m_context};
  if (instance != nullptr) ++s_stats.liveInstances;
  return instance != nullptr ? &instance->base : nullptr;
}

void DestroyDecompressor(IGenericComponent*, IVideoDecompressorInstance* instance) {
  Step("destroy decompressor");
  --s_stats.liveInstances;
  delete reinterpret_cast<StandInInstance*>(instance);
}

const IGenericComponentFunctions kComponentFunctions = {Start, ReleaseComponent,
                                                        CreateDecompressor, DestroyDecompressor};

int Factory(CFFrameworkObject* framework, void**, IGenericComponent** out) {
  Step("factory");
  ++s_stats.factoryCalls;
  auto* component = new (std::nothrow) StandInComponent{{&kComponentFunctions}, framework};
  if (component == nullptr) return kComponentNoMemory;
  *out = &component->base;
  return kComponentOk;
}

[[maybe_unused]] int Register(IRegistrationBroker* broker) {
  int result = broker->functions->registerFactory(broker, 0, 0, 0, Factory);
  if (s_stats.registerCalls < 2) s_stats.registerResults[s_stats.registerCalls] = result;
  ++s_stats.registerCalls;
  std::printf("[%s] register: %d\n", Name(), result);
  std::fflush(stdout);
  return result;
}

}  // namespace

STANDIN_API const StandInStats* StandInDecoderStats() { return &s_stats; }

#ifndef STANDIN_NO_REGISTER
STANDIN_API int RegisterComponents(IRegistrationBroker* broker) {
  Step("RegisterComponents");
  int result = Register(broker);
#ifdef STANDIN_REGISTER_TWICE
  // A faulty decoder: the broker takes one factory only and refuses this one.
  result = Register(broker);
#endif
  return result;
}
#endif
