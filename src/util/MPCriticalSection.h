#pragma once
#include <pthread.h>

namespace vz {

// A recursive mutex, locked through MPLock (or Lock and Unlock); the same
// thread may lock it again.
class MPCriticalSection {
 public:
  explicit MPCriticalSection(bool unused = false);
  ~MPCriticalSection();
  MPCriticalSection(const MPCriticalSection&) = delete;
  MPCriticalSection& operator=(const MPCriticalSection&) = delete;

  void Lock() { pthread_mutex_lock(&m_mutex); }
  void Unlock() { pthread_mutex_unlock(&m_mutex); }

 private:
  pthread_mutex_t m_mutex;
};

// Holds an MPCriticalSection for one scope.
class MPLock {
 public:
  explicit MPLock(MPCriticalSection& section) : m_section(section) { m_section.Lock(); }
  ~MPLock() { m_section.Unlock(); }
  MPLock(const MPLock&) = delete;
  MPLock& operator=(const MPLock&) = delete;

 private:
  MPCriticalSection& m_section;
};

}  // namespace vz
