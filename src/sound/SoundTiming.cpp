#include "sound/SoundTiming.h"

#include <errno.h>
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/time.h>

#include <atomic>
#include <mutex>

#include "sound/PcmSource.h"

namespace vz {

int g_tick_int = 4;
char g_int_enabled = 1;
int g_ticks = 0;

namespace {

std::atomic<int> g_soundTimerInterval(180000);

// The alarm target. The lock is held for a whole alarm step, so the target
// is never destroyed under it.
std::mutex g_targetLock;
PcmSource* g_target = nullptr;  // guarded by g_targetLock

// Set from a request until its step has run: requests meanwhile are dropped.
// Lock-free, so the signal handler may use it.
std::atomic<bool> g_stepPending(false);
static_assert(std::atomic<bool>::is_always_lock_free, "used from a signal handler");

// The worker that runs the steps the handler requests. Started by the first
// regtimer; at unload it disarms the timer, puts the old handler back and
// ends, so no signal reaches code that is gone.
class AlarmWorker {
 public:
  AlarmWorker() { sem_init(&m_requests, 0, 0); }
  ~AlarmWorker() {
    if (!m_started) return;
    itimerval off = {};
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &m_previous, nullptr);
    m_quit = true;
    sem_post(&m_requests);
    pthread_join(m_thread, nullptr);
    sem_destroy(&m_requests);
  }

  // Starts the worker once and keeps the handler it replaces; false when the
  // thread cannot start.
  bool Start() {
    std::lock_guard<std::mutex> hold(m_startLock);
    if (m_started) return true;
    sigaction(SIGALRM, nullptr, &m_previous);
    if (pthread_create(&m_thread, nullptr, &AlarmWorker::Run, this) != 0) return false;
    pthread_setname_np(m_thread, "sAlarmThread");
    m_started = true;
    return true;
  }

  // Async-signal-safe.
  void Request() {
    if (!m_started) {
      g_stepPending = false;
      return;
    }
    sem_post(&m_requests);
  }

 private:
  static void* Run(void* self) {
    AlarmWorker* worker = static_cast<AlarmWorker*>(self);
    for (;;) {
      while (sem_wait(&worker->m_requests) != 0 && errno == EINTR) {
      }
      if (worker->m_quit) return nullptr;
      {
        std::lock_guard<std::mutex> hold(g_targetLock);
        if (g_target != nullptr && !g_target->IsPaused()) g_target->FillSoundBuffer();
      }
      g_stepPending = false;
    }
  }

  std::mutex m_startLock;  // guards the start
  std::atomic<bool> m_started{false};
  std::atomic<bool> m_quit{false};
  sem_t m_requests;
  pthread_t m_thread{};
  struct sigaction m_previous = {};
};

AlarmWorker g_worker;

}  // namespace

namespace sound {

void RegisterAlarmTarget(PcmSource* source) {
  std::lock_guard<std::mutex> hold(g_targetLock);
  g_target = source;
}

void UnregisterAlarmTarget(PcmSource* source) {
  std::lock_guard<std::mutex> hold(g_targetLock);
  if (g_target == source) g_target = nullptr;
}

}  // namespace sound

int regtimer(int microseconds) {
  if (!g_worker.Start()) return -1;
  struct sigaction action = {};
  action.sa_handler = sigalarm;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  if (sigaction(SIGALRM, &action, nullptr) != 0) return -1;
  itimerval period;
  period.it_value.tv_sec = period.it_interval.tv_sec = microseconds / 1000000;
  period.it_value.tv_usec = period.it_interval.tv_usec = microseconds % 1000000;
  return setitimer(ITIMER_REAL, &period, nullptr);
}

void sigalarm(int) {
  if (g_stepPending.exchange(true)) return;
  g_worker.Request();
}

void SetSoundTimerInterval(int interval) { g_soundTimerInterval = interval; }

int GetSoundTimerInterval() { return g_soundTimerInterval; }

long GetTime() {
  static const timeval start = [] {
    timeval now;
    gettimeofday(&now, nullptr);
    return now;
  }();
  timeval now;
  gettimeofday(&now, nullptr);
  return (now.tv_sec - start.tv_sec) * 1000L + (now.tv_usec - start.tv_usec) / 1000L;
}

}  // namespace vz
