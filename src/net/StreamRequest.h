#pragma once
// One open URL stream as the registry sees it: the state machine, the engine
// buffer it fills, the response headers and the four engine callbacks. The
// transfer itself belongs to the derived kinds (network, local file).
#include <pthread.h>

#include "vorazaduz/Engine.h"
#include "vorazaduz/Streams.h"

namespace vz {

class StreamObject;

// Base of every request: a thread handle and the operation a thread runs.
class Thread {
 public:
  virtual void Run() = 0;
  // Start routine for pthread_create; the argument is the Thread object.
  static void* ThreadEntry(void* object);

  pthread_t m_thread{};

 protected:
  ~Thread() = default;
};

// Stream states (m_state).
enum StreamState {
  kStreamCreated = 0,
  kStreamHeaders = 2,      // response headers known; the engine is offered the stream
  kStreamAccepted = 4,     // the engine returned a first buffer
  kStreamTransferring = 5,
  kStreamFailed = 6,
  kStreamComplete = 7,
  kStreamClosed = 8,
};

// Engine-buffer states (m_bufferState).
enum BufferState {
  kBufferFilled = 0,   // the held buffer holds data not yet reported
  kBufferWaiting = 1,  // an empty buffer is held
  kBufferNone = 2,
};

// Raw response header lines of one transfer attempt, always zero-terminated.
struct StreamHeaderText {
  char* text;
  unsigned int length;
};

// The nine header names every request reports, in order.
extern const char* const kStreamHeaderNames[kStreamHeaderCount];

// Fields that a network worker also touches are guarded by the registry's
// m_lock (the tick holds it for its whole pass); the others belong to the
// engine thread.
class StreamRequest : public Thread {
 public:
  StreamRequest(VZ_Object* engine, EI_URLStreamInfo* info, unsigned short id, StreamObject* owner);
  virtual ~StreamRequest();
  StreamRequest(const StreamRequest&) = delete;
  StreamRequest& operator=(const StreamRequest&) = delete;

  // The kind of request for the URL's scheme, or null for an unknown scheme.
  static StreamRequest* CreateStreamRequest(VZ_Object* engine, EI_URLStreamInfo* info,
                                            unsigned short id, StreamObject* owner);

  virtual int Start() = 0;  // nonzero when the transfer began
  virtual void LoadBuffer(EI_NetworkBufferInfo* buffer) = 0;
  virtual int SeekBuffer(int offset, EI_NetworkBufferInfo* buffer) { return 0; }
  virtual unsigned long GetBytesLoaded() { return 0; }
  // 1 when a cancellation was made, 0 when the stream was already closed.
  virtual int Terminate() = 0;
  virtual void ReadNext() = 0;
  virtual const char* GetURL() = 0;
  virtual int CheckComplete() { return 0; }
  virtual int IsDataReady() { return m_state == kStreamTransferring && m_bufferState == kBufferFilled; }
  // Whether a worker thread still uses this request (the tick keeps a
  // cancelled request registered until it has finished).
  virtual bool IsWorkerRunning() { return false; }
  // Asks a running transfer to stop; used when the registry lets go of a
  // request for good.
  virtual void StopTransfer() {}

  void StreamOpened();
  void SetFinalURL();
  EI_NetworkBufferInfo* StreamDataLoaded();
  void StreamClosed();
  void AddRef();
  void Release();

  StreamObject* m_owner;
  VZ_Object* m_engine;
  StreamRequest* m_next;  // guarded by m_lock
  char* m_path;
  char* m_url;  // guarded by m_lock
  int m_state;  // guarded by m_lock
  int m_bufferState;  // guarded by m_lock
  EI_NetworkBufferInfo* m_engineBuffer;  // guarded by m_lock
  unsigned short m_id;
  StreamHeaderSet m_headers;  // guarded by m_lock
  StreamHeaderText* m_headerText;  // worker's own; the header callback holds m_lock
  int m_result_code;  // guarded by m_lock
  int m_complete;  // guarded by m_lock
  int m_inCallback;  // engine thread
  char* m_finalURL;  // guarded by m_lock
  unsigned short m_refCount;  // guarded by m_lock
  int m_headersReady;  // guarded by m_lock
  unsigned char m_opened;  // guarded by m_lock
  int m_urlClass;
  int m_keepOpen;
  int m_closeDeferred;  // guarded by m_lock
  // The engine cancelled or declined the stream: it gets no further callback,
  // lookups skip it, and the tick removes it. Guarded by m_lock.
  int m_cancelled;
  // Cleanup took the request out of the registry, perhaps while the tick was
  // visiting it (a reset from inside a callback): the tick makes no further
  // callback and leaves it to its last reference. Guarded by m_lock.
  int m_discarded;

 protected:
  // Replaces the header set with nine values (ownership passes to the set).
  void SetHeaderSet(char** values);
  void ReleaseHeaderSet();

 private:
  EI_URLStreamCallbacks* EngineCallbacks() const;
};

}  // namespace vz
