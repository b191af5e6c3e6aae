/*
 * Opens the shared library, gets the factory and then the library object from it, fills the engine
 * tables and hooks up the timer. Load has to succeed before Start, which calls straight through
 * m_library. Stop undoes these steps in reverse and may run more than once, because each pointer
 * is cleared after its release.
 */
#include "harness/Library.h"

#include <dlfcn.h>

#include <chrono>
#include <thread>

namespace vzh {

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

namespace {
template <class Record>
void Prefill(Record* table) {
  void** words = reinterpret_cast<void**>(table);
  for (size_t i = 0; i < sizeof(Record) / sizeof(void*); ++i) words[i] = kUntouched;
}
}  // namespace

Library::~Library() {
  // Stop has to come before dlclose, since release() runs code that lives in the mapped library.
  Stop();
  if (m_dl != nullptr) dlclose(m_dl);
}

bool Library::Load(const std::string& path) {
  m_dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (m_dl == nullptr) {
    // dlerror clears its message once read, so the result is kept and tested instead of calling it
    // twice.
    const char* why = dlerror();
    m_error = "cannot load " + path + ": " + (why != nullptr ? why : "unknown error");
    return false;
  }
  auto entry = reinterpret_cast<GetSILibraryFactoryObjectFn>(dlsym(m_dl, "getSILibraryFactoryObject"));
  if (entry == nullptr) {
    m_error = path + " does not export getSILibraryFactoryObject";
    return false;
  }
  if (entry(&m_factory) != 1 || m_factory == nullptr) {
    m_error = "getSILibraryFactoryObject failed";
    return false;
  }
  if (m_factory->createSILibrary(&m_library) != 1 || m_library == nullptr) {
    m_error = "createSILibrary failed";
    return false;
  }
  return true;
}

void Library::Start(RecordingHost* host, RecordingEngine* engine, bool textFlag) {
  engine->Handle()->host = host;
  m_library->initialize(host);
#define VZH_FILL(record, list, init) \
  Prefill(&m_tables.init##Table);    \
  m_library->init(&m_tables.init##Table);
// A macro is not expanded again inside its own expansion, so this one only adds textFlag to the
// one listed call that takes it.
#define initTextRenderingFncs(table) initTextRenderingFncs(table, textFlag)
  VZ_ALL_TABLES(VZH_FILL)
#undef initTextRenderingFncs
#undef VZH_FILL
  m_library->registerWithTimer(&m_timer);
  m_registered = true;
}

void Library::Tick(int times, unsigned long value) {
  for (int i = 0; i < times; ++i) m_timer.doTick(value);
}

void Library::Reset() {
  if (m_library != nullptr) m_library->reset();
}

void Library::Stop() {
  if (m_library != nullptr) {
    // Only Start sets m_registered, so a Stop after Load alone skips this call.
    if (m_registered) m_library->unRegisterWithTimer(&m_timer);
    m_registered = false;
    m_library->release();
    m_library = nullptr;
  }
  if (m_factory != nullptr) {
    m_factory->release();
    m_factory = nullptr;
  }
}

bool Harness::Start(bool textFlag) {
  if (!library.Load()) return false;
  host.playerObject = engine.Handle();
  library.Start(&host, &engine, textFlag);
  return true;
}

}  // namespace vzh
