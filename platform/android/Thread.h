#pragma once
// Stand-in for android::Thread on POSIX threads: run() starts a thread that
// calls readyToRun() once and then threadLoop() for as long as it returns true
// and no exit has been requested.
#include <pthread.h>
#include <stddef.h>

#include <atomic>

#include "android/Errors.h"
#include "android/RefBase.h"

namespace android {

class Thread : virtual public RefBase {
 public:
  // canCallJava is kept for the interface; there is no managed runtime here.
  explicit Thread(bool canCallJava = true);
  // The thread must have ended (requestExitAndWait) before destruction; a
  // thread still running is asked to exit and joined as a last resort.
  virtual ~Thread();

  // Starts the thread. The name shows in debuggers (first 15 characters).
  // The priority is not applied: raising it needs privileges a desktop
  // session lacks, and nothing here depends on it.
  virtual status_t run(const char* name = nullptr, int32_t priority = 0, size_t stack = 0);
  virtual void requestExit();
  // Called on the new thread before the first threadLoop; non-zero ends it.
  virtual status_t readyToRun();
  // Asks the thread to exit and waits until it has; WOULD_BLOCK when called
  // from the thread itself.
  status_t requestExitAndWait();

 protected:
  bool exitPending() const;

 private:
  virtual bool threadLoop() = 0;
  static void* Entry(void* self);

  std::atomic<bool> m_exitPending;
  bool m_started;  // a thread exists and has not been joined; starting thread only
  pthread_t m_thread;  // starting thread only
  std::atomic<pthread_t> m_self;  // set by the new thread itself, first thing
};

}  // namespace android
