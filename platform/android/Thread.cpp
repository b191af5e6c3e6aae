#include "android/Thread.h"

#include <cstring>

namespace android {

Thread::Thread(bool) : m_exitPending(false), m_started(false), m_thread(), m_self() {}

Thread::~Thread() {
  if (m_started) requestExitAndWait();
}

status_t Thread::run(const char* name, int32_t, size_t stack) {
  if (m_started) return INVALID_OPERATION;
  m_exitPending = false;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  if (stack != 0) pthread_attr_setstacksize(&attr, stack);
  m_started = true;
  int error = pthread_create(&m_thread, &attr, &Thread::Entry, this);
  pthread_attr_destroy(&attr);
  if (error != 0) {
    m_started = false;
    return UNKNOWN_ERROR;
  }
  if (name != nullptr) {
    char shortName[16];
    std::strncpy(shortName, name, sizeof shortName - 1);
    shortName[sizeof shortName - 1] = '\0';
    pthread_setname_np(m_thread, shortName);
  }
  return NO_ERROR;
}

void* Thread::Entry(void* self) {
  Thread* thread = static_cast<Thread*>(self);
  thread->m_self = pthread_self();
  if (thread->readyToRun() != NO_ERROR) return nullptr;
  while (thread->threadLoop() && !thread->exitPending()) {
  }
  return nullptr;
}

void Thread::requestExit() { m_exitPending = true; }

status_t Thread::readyToRun() { return NO_ERROR; }

status_t Thread::requestExitAndWait() {
  if (pthread_equal(pthread_self(), m_self)) return WOULD_BLOCK;
  if (!m_started) return NO_ERROR;
  requestExit();
  pthread_join(m_thread, nullptr);
  m_started = false;
  return NO_ERROR;
}

bool Thread::exitPending() const { return m_exitPending; }

}  // namespace android
