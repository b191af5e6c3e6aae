#pragma once
// What a stream request may ask of the registry that holds it: the lock that
// guards every field a worker shares with the engine thread, whether the
// registry is letting go of its streams, the bookkeeping of worker threads,
// and the host's error slot.
#include <pthread.h>

#include "util/MPCriticalSection.h"

namespace vz {

class RequestRegistry {
 public:
  virtual MPCriticalSection& Lock() = 0;
  // Lock held: the registry is discarding every stream.
  virtual bool IsClosing() const = 0;
  // Lock held: a worker about to be started, one that could not be created
  // after all, and one whose last action this is.
  virtual void WorkerStarting() = 0;
  virtual void WorkerNotStarted() = 0;
  virtual void WorkerFinished(pthread_t thread) = 0;
  // Tells the host of a failure (takes the lock itself).
  virtual void NotifyErrorMessage(const char* text) = 0;

 protected:
  ~RequestRegistry() = default;
};

}  // namespace vz
