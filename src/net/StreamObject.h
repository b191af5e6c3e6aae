#pragma once
// The stream registry: every open URL stream of one interface object, and
// the timer tick that talks to the engine on their behalf.
#include <pthread.h>

#include <vector>

#include "net/StreamRequest.h"
#include "util/MPCriticalSection.h"
#include "vorazaduz/GenTimer.h"
#include "vorazaduz/WMClientInterface.h"

namespace vz {

class StreamObject : public GenTimerListener {
 public:
  explicit StreamObject(WMClientInterface* host);
  // Runs Cleanup first, so no worker outlives the registry and its lock.
  ~StreamObject() override;
  // Deletes a registry made with new. When that happens inside the
  // registry's own tick (the engine released the library from a stream
  // callback), its streams are discarded at once but the registry itself is
  // kept until the tick is over: it is deleted when the next registry is
  // made, or when the library is unloaded.
  static void Destroy(StreamObject* registry);
  StreamObject(const StreamObject&) = delete;
  StreamObject& operator=(const StreamObject&) = delete;

  int OpenURLStream(VZ_Object* engine, EI_URLStreamInfo* info, unsigned short id);
  void LoadURLStreamBuffer(unsigned short id, EI_NetworkBufferInfo* buffer);
  int SeekURLStreamFLV(unsigned short id, unsigned int offset, EI_NetworkBufferInfo* buffer);
  unsigned long FLVGetBytesLoaded(unsigned short id);
  int CancelURLStream(unsigned short id);

  // The first live request with `id` in opening order; cancelled ones are
  // skipped so that a reused id reaches the new stream.
  StreamRequest* FindRequest(int id);
  void removeStream(StreamRequest* request);
  void notifyErr(const char* text);
  // Discards every open stream: transfers are told to stop, the registry's
  // references are given back, and it returns once every worker has finished,
  // unless it runs inside a tick (see the definition).
  void Cleanup();
  void TimerTick(unsigned long value) override;

  // Worker bookkeeping, both called with m_lock held: a worker about to be
  // started, and a worker whose last action this is.
  void WorkerStarting();
  void WorkerFinished(pthread_t thread);
  // For a worker that could not be created after WorkerStarting.
  void WorkerNotStarted();

  WMClientInterface* m_host;  // guarded by m_lock where workers read it (notifyErr)
  StreamRequest* m_requests;  // guarded by m_lock
  int m_closing;  // guarded by m_lock
  MPCriticalSection m_lock;

 private:
  // Advances one request by one step; returns the request to visit next.
  StreamRequest* TickRequest(StreamRequest* request);
  // Unlinks a request and gives back the registry's reference; returns the
  // request that followed it.
  StreamRequest* Drop(StreamRequest* request);
  void JoinFinishedWorkers();
  void WaitForWorkers();
  static void DeleteRetired();

  int m_tickDepth = 0;  // engine thread: TimerTick passes under way (nested ones too)

  int m_workers = 0;  // guarded by m_lock: workers started and not finished
  std::vector<pthread_t> m_finishedWorkers;  // guarded by m_lock: still to be joined
};

}  // namespace vz
