// Compiled for a 32-bit target only: every record word and table position
// must sit where the engine, built separately, expects it (4 bytes a word).
#include <cstddef>

#include "vorazaduz/Engine.h"
#include "vorazaduz/GenTimer.h"
#include "vorazaduz/SIFunctionTables.h"
#include "vorazaduz/WMClientInterface.h"

static_assert(sizeof(void*) == 4, "build this check with -m32");

#define CHECK_ENTRY(pos, result, name, params, file) static_assert(offsetof(R, name) == 4 * (pos), #name);
#define CHECK_NULLED(pos) static_assert(offsetof(R, nulled##pos) == 4 * (pos), "null position");
#define CHECK_KEPT(pos) static_assert(offsetof(R, engine##pos) == 4 * (pos), "kept position");
// A table ends with its last position: the library writes nothing beyond
// what the engine allocated. Tables without positions are empty records.
#define COUNT_ENTRY(pos, result, name, params, file) +1
#define COUNT_POSITION(pos) +1
#define CHECK_TABLE(record, list, init)                                            \
  namespace check_##record {                                                       \
  using R = record;                                                                \
  list(CHECK_ENTRY, CHECK_NULLED, CHECK_KEPT)                                      \
  constexpr int kPositions = 0 list(COUNT_ENTRY, COUNT_POSITION, COUNT_POSITION);  \
  static_assert(kPositions == 0 || sizeof(R) == 4 * kPositions, #record " size"); \
  }
VZ_ALL_TABLES(CHECK_TABLE)

static_assert(offsetof(VZ_Object, engine) == 0 && offsetof(VZ_Object, host) == 4, "VZ_Object");
static_assert(sizeof(VZ_Object) == 8, "VZ_Object: nothing beyond the host word");
static_assert(sizeof(EI_EngineInstance) == 4 * 17, "instance record up to word 16");
static_assert(offsetof(EI_EngineInstance, urlStreamCallbacks) == 4 * 3, "word 3");
static_assert(offsetof(EI_EngineInstance, sharedObjectCallbacks) == 4 * 4, "word 4");
static_assert(offsetof(EI_EngineInstance, soundCallbacks) == 4 * 8, "word 8");
static_assert(offsetof(EI_EngineInstance, socketCallbacks) == 4 * 15, "word 15");
static_assert(offsetof(EI_EngineInstance, imageCallbacks) == 4 * 16, "word 16");

static_assert(offsetof(EI_URLStreamCallbacks, urlStreamOpened) == 0, "");
static_assert(offsetof(EI_URLStreamCallbacks, urlStreamFinalURL) == 4, "");
static_assert(offsetof(EI_URLStreamCallbacks, urlStreamDataLoaded) == 8, "");
static_assert(offsetof(EI_URLStreamCallbacks, urlStreamClosed) == 12, "");
static_assert(offsetof(EI_SharedObjectCallbacks, sharedObjectRequestDone) == 0, "");
static_assert(offsetof(EI_SoundCallbacks, soundInfoChanged) == 4, "");
static_assert(offsetof(EI_SoundCallbacks, streamBufferPlayed) == 8, "");
static_assert(offsetof(EI_SoundCallbacks, soundStatus) == 16, "");
static_assert(offsetof(EI_SocketCallbacks, socketDataReceived) == 0, "");
static_assert(offsetof(EI_SocketCallbacks, socketStatus) == 4, "");
static_assert(offsetof(EI_SocketCallbacks, socketAddressResolved) == 8, "");
static_assert(offsetof(EI_ImageCallbacks, notifyImageInfo) == 0, "");
static_assert(offsetof(EI_ImageCallbacks, notifyImageDone) == 4, "");

static_assert(offsetof(EI_ReturnString, setString) == 0 && offsetof(EI_ReturnString, setUTF16String) == 4, "");
static_assert(offsetof(EI_AllocatorWrapper, context) == 0 && offsetof(EI_AllocatorWrapper, allocate) == 4, "");
static_assert(sizeof(EI_LargeInteger) == 8 && offsetof(EI_LargeInteger, high) == 4, "");

// Objects shared with the engine: the virtual-table pointer, then the data.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(GenTimerListener, next) == 4, "listener: vptr, next");
static_assert(offsetof(GenTimer, head) == 0 && sizeof(GenTimer) == 4, "timer: head alone");
static_assert(offsetof(WMClientInterface, doMorvaCall) == 4, "host word 1");
static_assert(offsetof(WMClientInterface, doMorvaCallContext) == 8, "host word 2");
static_assert(offsetof(WMClientInterface, evalJS) == 12, "host word 3");
static_assert(offsetof(WMClientInterface, evalJSContext) == 16, "host word 4");
static_assert(offsetof(WMClientInterface, getDomObjectId) == 20, "host word 5");
static_assert(offsetof(WMClientInterface, getDomObjectIdContext) == 24, "host word 6");
static_assert(sizeof(WMClientInterface) == 28, "host: vptr and six words");
