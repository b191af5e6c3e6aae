#pragma once
// A stand-in for a native video decoder library: it speaks the component
// protocol of vorazaduz/VideoComponents.h and decodes nothing. Each build of
// it serves one codec (STANDIN_CODEC); variants leave out RegisterComponents
// (STANDIN_NO_REGISTER) or register a second factory (STANDIN_REGISTER_TWICE).
// Every protocol call prints one line "[NAME] step" to standard output.
#include "vorazaduz/VideoComponents.h"

extern "C" {

// The instances this decoder hands out.
struct StandInInstance {
  IVideoDecompressorInstance base;
  unsigned long codecType;
  void* context;  // the framework's engine context when the instance was made
};

// What happened so far, for tests: a test finds it with dlsym.
struct StandInStats {
  int factoryCalls;
  int starts;
  int releases;
  int liveInstances;
  int registerResults[2];  // results of the broker's register calls, in order
  int registerCalls;
};
typedef const StandInStats* (*StandInStatsFn)(void);

}  // extern "C"
