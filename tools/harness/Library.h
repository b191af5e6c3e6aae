#pragma once
// Loads vorazaduz.so the way the engine does: dlopen, the factory, one library
// object initialized with a host, every table filled, the timer registered.
#include <string>

#include "harness/RecordingEngine.h"
#include "harness/RecordingHost.h"
#include "vorazaduz/GenTimer.h"
#include "vorazaduz/SILibrary.h"

namespace vzh {

// Every table the engine owns, pre-filled with a sentinel word before the
// library fills them, so "left alone" and "null" can be told apart.
struct Tables {
#define VZH_TABLE_MEMBER(record, list, init) record init##Table;
  VZ_ALL_TABLES(VZH_TABLE_MEMBER)
#undef VZH_TABLE_MEMBER
};

// The word the harness writes into every table position before filling.
void* const kUntouched = reinterpret_cast<void*>(static_cast<uintptr_t>(0x5EE7F00D));

// The library to load: for tests where it was built, for vzhost where it
// finds it; VZ_LIBRARY overrides both.
std::string DefaultLibraryPath();

class Library {
 public:
  Library() = default;
  ~Library();  // unregisters and releases whatever is still open
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // dlopen, factory, createSILibrary. False with Error() set on failure.
  bool Load(const std::string& path = DefaultLibraryPath());
  // initialize(host), the handle's host word, every init... operation with
  // tables pre-filled by kUntouched (text rendering with `textFlag`), then
  // registerWithTimer. Requires Load.
  void Start(RecordingHost* host, RecordingEngine* engine, bool textFlag = false);
  void Tick(int times = 1, unsigned long value = 0);
  void Reset();
  // unRegisterWithTimer, release of the library and of the factory. dlclose
  // happens in the destructor.
  void Stop();

  const std::string& Error() const { return m_error; }
  ISILibrary* Object() { return m_library; }
  GenTimer& Timer() { return m_timer; }
  Tables& T() { return m_tables; }

 private:
  void* m_dl = nullptr;
  ISILibraryFactory* m_factory = nullptr;
  ISILibrary* m_library = nullptr;
  bool m_registered = false;
  GenTimer m_timer;
  Tables m_tables;
  std::string m_error;
};

// A host, an engine and a started library in one object: the usual set-up of
// an integration test.
struct Harness {
  RecordingHost host;
  RecordingEngine engine;
  Library library;

  // Loads and starts; the host's playerObject is the engine's handle.
  bool Start(bool textFlag = false);
  VZ_Object* Handle() { return engine.Handle(); }
  void Tick(int times = 1) { library.Tick(times); }
  // Ticks until `done` holds or `maxTicks` passed, sleeping `sleepMs` between
  // ticks; returns whether `done` held.
  template <class Pred>
  bool TickUntil(Pred done, int maxTicks = 2000, int sleepMs = 5);
};

void SleepMs(int ms);

template <class Pred>
bool Harness::TickUntil(Pred done, int maxTicks, int sleepMs) {
  for (int i = 0; i < maxTicks; ++i) {
    if (done()) return true;
    Tick();
    if (sleepMs > 0) SleepMs(sleepMs);
  }
  return done();
}

}  // namespace vzh
