// A minimal engine: loads vorazaduz.so, starts one library object with a host,
// fills the tables it uses, ticks the timer while a file arrives through a URL
// stream, asks for a VP6 video decompressor, and shuts everything down.
//   minimal_engine [FILE]   streams FILE (default: the program itself)
// VZ_LIBRARY overrides the library path built in (VORAZADUZ_LIBRARY).
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "vorazaduz/Engine.h"
#include "vorazaduz/GenTimer.h"
#include "vorazaduz/SILibrary.h"
#include "vorazaduz/Streams.h"
#include "vorazaduz/Version.h"
#include "vorazaduz/VideoComponents.h"
#include "vorazaduz/WMClientInterface.h"

#ifndef VORAZADUZ_LIBRARY
#define VORAZADUZ_LIBRARY "vorazaduz.so"  // searched for on the loader's path
#endif

namespace {

// The library finds its state through the host (set/getSIInterface) and asks
// it for the player handle of callbacks that are not tied to one call.
class Host : public WMClientInterface {
 public:
  explicit Host(VZ_Object* player) : m_player(player) {}
  VZ_Object* getPlayerObject() override { return m_player; }
  void setSIInterface(SIInterface* si) override { m_si = si; }
  SIInterface* getSIInterface() override { return m_si; }
  void notifyError(int code) override { std::printf("host: error %d\n", code); }

 private:
  VZ_Object* m_player;
  SIInterface* m_si = nullptr;
};

// The one stream this engine reads. Callbacks come from timer ticks on the
// engine's thread, so no lock guards it.
struct Download {
  unsigned char bytes[4096];
  EI_NetworkBufferInfo buffer{bytes, sizeof bytes, 0, 0};
  unsigned long received = 0;
  bool closed = false;
  int status = 0;
} g_download;

EI_NetworkBufferInfo* StreamOpened(VZ_Object*, unsigned short id, StreamHeaderSet* headers,
                                   short* reply) {
  for (uint32_t i = 0; i < headers->count; ++i)
    if (headers->values[i] != nullptr)
      std::printf("stream %u header %s: %s\n", id, headers->names[i], headers->values[i]);
  *reply = 1;                 // the engine wants the stream
  return &g_download.buffer;  // and gives it its first buffer
}

EI_NetworkBufferInfo* StreamDataLoaded(VZ_Object*, unsigned short, EI_NetworkBufferInfo* filled) {
  g_download.received += filled->length;
  return filled;  // consumed at once, so the same buffer takes the next piece
}

void StreamClosed(VZ_Object*, unsigned short id, int success, int status) {
  std::printf("stream %u closed: success %d, status %d, %lu bytes\n", id, success, status,
              g_download.received);
  g_download.closed = true;
  g_download.status = status;
}

// The tick value is a millisecond clock: socket connection time-outs count with it.
unsigned long TickClockMs() {
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<unsigned long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void SetText(EI_ReturnString*, const char* text) { std::printf("date: %s\n", text); }

}  // namespace

int main(int argc, char** argv) {
  const char* path = std::getenv("VZ_LIBRARY");
  if (path == nullptr) path = VORAZADUZ_LIBRARY;
  std::printf("vorazaduz headers %s, library %s\n", VORAZADUZ_VERSION_STRING, path);
  // dlopen's handle, closed when the engine is done with the library.
  std::unique_ptr<void, int (*)(void*)> library(dlopen(path, RTLD_NOW | RTLD_LOCAL), dlclose);
  if (library == nullptr) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  auto entry = reinterpret_cast<GetSILibraryFactoryObjectFn>(
      dlsym(library.get(), "getSILibraryFactoryObject"));
  ISILibraryFactory* factory = nullptr;
  ISILibrary* si = nullptr;
  if (entry == nullptr || entry(&factory) != 1 || factory->createSILibrary(&si) != 1) {
    if (factory != nullptr) factory->release();
    std::fprintf(stderr, "%s: no library object\n", path);
    return 1;
  }

  // Callbacks the engine leaves null (here the final URL) are not called.
  EI_URLStreamCallbacks streamCallbacks = {StreamOpened, nullptr, StreamDataLoaded, StreamClosed};
  EI_EngineInstance instance{};
  instance.urlStreamCallbacks = &streamCallbacks;
  VZ_Object player{&instance, nullptr};
  Host host(&player);
  player.host = &host;

  // Start-up: initialize with the host, fill the tables, join the timer.
  si->initialize(&host);
  SI_DeviceControlFncs device{};
  SI_URLAccessFncs urls{};
  SI_NativeVideoFncs video{};
  si->initDeviceControlFncs(&device);
  si->initURLAccessFncs(&urls);
  si->initVideoDllFncs(&video);
  GenTimer timer;
  si->registerWithTimer(&timer);

  // A synchronous call: the answer comes back through a result setter.
  EI_LargeInteger now;
  device.SI_GetUTCTimeStamp(&player, &now);
  EI_ReturnString date = {SetText, nullptr};
  device.SI_FormatDate(&player, &now, 0x400, &date);

  // An asynchronous one: the stream's results arrive on later ticks.
  char file[PATH_MAX];
  if (realpath(argc > 1 ? argv[1] : argv[0], file) == nullptr)
    std::snprintf(file, sizeof file, "/missing");
  EI_URLStreamInfo request{};
  request.scheme = "file://";
  request.path = file + 1;  // the library puts the leading '/' back
  bool opened = urls.SI_OpenURLStream(&player, &request, 1) == 1;
  if (!opened) std::printf("stream 1 not opened\n");  // a missing file: no callback follows
  for (int tick = 0; opened && tick < 1000 && !g_download.closed; ++tick) {
    timer.doTick(TickClockMs());
    usleep(10 * 1000);
  }

  // The library loads the codec's decoder library (libon2.so for VP6) from
  // the loader's search path on first use.
  int context = 0;
  IVideoDecompressorInstance* decompressor =
      video.SI_NativeVideoCreateDecompressor(&player, &context, kVP6Codec);
  bool decoded = decompressor != nullptr;
  if (decoded) {
    std::printf("VP6 decompressor for codec %lu\n",
                decompressor->functions->codecType(decompressor, 0));
    video.SI_NativeVideoDestroyDecompressor(&player, decompressor);
  } else {
    std::printf("no VP6 decoder library on the loader's search path\n");
  }

  // Shut-down: leave the timer first, then release library and factory.
  si->unRegisterWithTimer(&timer);
  si->release();
  factory->release();
  std::printf("done\n");
  return g_download.closed && g_download.status == 200 && decoded ? 0 : 1;
}
