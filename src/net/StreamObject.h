#pragma once
// The stream registry: every open URL stream of one interface object, and
// the timer tick that talks to the engine on their behalf. The tick walks
// the state machine described in StreamRequest.h.
#include <pthread.h>

#include <vector>

#include "net/RequestRegistry.h"
#include "net/StreamRequest.h"
#include "util/MPCriticalSection.h"
#include "vorazaduz/GenTimer.h"
#include "vorazaduz/WMClientInterface.h"

namespace vz {

class StreamObject : public GenTimerListener, public RequestRegistry {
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

  // Discards every open stream: transfers are told to stop, the registry's
  // references are given back, and it returns once every worker has finished,
  // unless it runs inside a tick (see the definition).
  void Cleanup();
  void TimerTick(unsigned long value) override;

 private:
  // What the requests may ask of their registry, through RequestRegistry.
  MPCriticalSection& Lock() override { return m_lock; }
  bool IsClosing() const override { return m_closing != 0; }
  void WorkerStarting() override;
  void WorkerNotStarted() override;
  void WorkerFinished(pthread_t thread) override;
  void NotifyErrorMessage(const char* text) override;

  // The first live request with `id` in opening order; cancelled ones are
  // skipped so that a reused id reaches the new stream.
  StreamRequest* FindRequest(int id);
  void Append(StreamRequest* request);
  // Advances one request by one step of the state machine; returns the
  // request to visit next.
  StreamRequest* TickRequest(StreamRequest* request);
  // The step of a transferring request; true when the stream completed by
  // its length and is visited again at once.
  bool TickTransferring(StreamRequest* request);
  void TickAccepted(StreamRequest* request);
  // Unlinks a request and gives back the registry's reference; returns the
  // request that followed it.
  StreamRequest* Drop(StreamRequest* request);
  void JoinFinishedWorkers();
  void WaitForWorkers();
  static void DeleteRetired();

  WMClientInterface* m_host;  // guarded by m_lock where workers read it (NotifyErrorMessage)
  StreamRequest* m_requests = nullptr;  // guarded by m_lock
  int m_closing = 0;  // guarded by m_lock
  MPCriticalSection m_lock;

  int m_tickDepth = 0;  // engine thread: TimerTick passes under way (nested ones too)

  int m_workers = 0;  // guarded by m_lock: workers started and not finished
  std::vector<pthread_t> m_finishedWorkers;  // guarded by m_lock: still to be joined
};

}  // namespace vz
