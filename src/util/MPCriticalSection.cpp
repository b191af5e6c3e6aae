#include "util/MPCriticalSection.h"

#include "util/AndroidLog.h"

namespace vz {

MPCriticalSection::MPCriticalSection(bool) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&m_mutex, &attr);
  pthread_mutexattr_destroy(&attr);
}

// A mutex that another thread still holds is left alone (destroying it would
// be undefined); the failure is logged instead.
MPCriticalSection::~MPCriticalSection() {
  int error = pthread_mutex_trylock(&m_mutex);
  if (error != 0) {
    androidLog("MPCriticalSection::~MPCriticalSection() error %d\n", error);
    return;
  }
  pthread_mutex_unlock(&m_mutex);
  pthread_mutex_destroy(&m_mutex);
}

}  // namespace vz
