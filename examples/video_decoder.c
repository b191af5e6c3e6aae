/* A video decoder library in C. It speaks the component protocol of
   vorazaduz/VideoComponents.h and decodes nothing: built as libon2.so it is
   what the library loads when the engine first asks for a VP6 decompressor.
     cc -shared -fPIC $(pkg-config --cflags vorazaduz) -o libon2.so video_decoder.c
   Every protocol call prints one line, to show the order of the calls. */
#include <stdio.h>
#include <stdlib.h>

#include "vorazaduz/VideoComponents.h"

#define DECODER_EXPORT __attribute__((visibility("default")))

/* The protocol's first word, then whatever the decoder keeps per stream. */
typedef struct ExampleDecompressor {
  IVideoDecompressorInstance base;
  unsigned long codecType;
  void* engineContext; /* the engine's context of the create call */
} ExampleDecompressor;

/* The component remembers its framework: the engine's context is set there
   only while a decompressor is being created. */
typedef struct ExampleComponent {
  IGenericComponent base;
  CFFrameworkObject* framework;
  int decompressors;
} ExampleComponent;

static void Step(const char* step) { printf("[video_decoder] %s\n", step); }

static unsigned long DecompressorCodecType(IVideoDecompressorInstance* instance, int zero) {
  (void)zero;
  return ((ExampleDecompressor*)instance)->codecType;
}

static const IVideoDecompressorInstanceFunctions kDecompressorFunctions = {DecompressorCodecType};

static int Start(IGenericComponent* component) {
  (void)component;
  Step("start");
  return kComponentOk;
}

/* Called when the library gives the decoder up: its last decompressor is gone. */
static int Release(IGenericComponent* component) {
  Step("release");
  free(component);
  return kComponentOk;
}

static IVideoDecompressorInstance* CreateDecompressor(IGenericComponent* component,
                                                      unsigned long codecType) {
  ExampleComponent* self = (ExampleComponent*)component;
  ExampleDecompressor* decompressor;
  if (codecType != kVP6Codec) return NULL; /* the engine gets the null */
  decompressor = (ExampleDecompressor*)malloc(sizeof *decompressor);
  if (decompressor == NULL) return NULL;
  decompressor->base.functions = &kDecompressorFunctions;
  decompressor->codecType = codecType;
  decompressor->engineContext = self->framework->m_context;
  ++self->decompressors;
  printf("[video_decoder] create decompressor %d, engine context %s\n", self->decompressors,
         decompressor->engineContext != NULL ? "set" : "null");
  return &decompressor->base;
}

static void DestroyDecompressor(IGenericComponent* component,
                                IVideoDecompressorInstance* instance) {
  --((ExampleComponent*)component)->decompressors;
  Step("destroy decompressor");
  free(instance);
}

static const IGenericComponentFunctions kComponentFunctions = {Start, Release, CreateDecompressor,
                                                               DestroyDecompressor};

/* The broker calls the factory once, when the library is loaded. */
static int Factory(CFFrameworkObject* framework, void** scratch, IGenericComponent** out) {
  ExampleComponent* component = (ExampleComponent*)malloc(sizeof *component);
  (void)scratch;
  Step("factory");
  if (component == NULL) return kComponentNoMemory;
  component->base.functions = &kComponentFunctions;
  component->framework = framework;
  component->decompressors = 0;
  *out = &component->base;
  return kComponentOk;
}

/* The library's one look-up in a decoder library: register exactly one
   factory; a non-zero result makes the library give the decoder up. */
DECODER_EXPORT int RegisterComponents(IRegistrationBroker* broker) {
  int result = broker->functions->registerFactory(broker, 0, 0, 0, Factory);
  printf("[video_decoder] RegisterComponents: %d\n", result);
  return result;
}
