#pragma once
// One open URL stream as the registry sees it: the state machine, the engine
// buffer it fills, the response headers and the four engine callbacks. The
// transfer itself belongs to the derived kinds (network, local file).
//
// The state machine. The registry's tick visits every request once per pass
// and takes at most one step with it (each step but the last one is one
// engine callback); the worker and the engine's own calls make the others.
//
//  state         event                                  next state    action
//  ------------  -------------------------------------  ------------  ----------------------------------
//  any           tick, inside a callback or discarded   (same)        none
//  any           tick, cancelled                        (removed)     dropped once no worker runs
//  Created       headers complete (worker, file open)   Headers       buffer state Filled: offer due
//  Headers       tick, offer due                        Accepted      urlStreamOpened returned a buffer
//                  no buffer, positive reply            Headers       waits for SI_LoadURLStreamBuffer
//                  no buffer otherwise                  (cancelled)
//  Headers       SI_LoadURLStreamBuffer                 Transferring  the buffer is held, empty
//  Accepted      tick, final URL known                  Transferring  urlStreamFinalURL, class from the host
//  Transferring  tick, buffer held empty                Transferring  ReadNext fills it
//                  nothing left and transfer over       Complete
//                  read error (file)                    Failed
//  Transferring  tick, buffer filled                    Transferring  urlStreamDataLoaded; next buffer or none
//                  announced length delivered           Complete      round again: closed in the same pass
//  not yet done  transfer failed (worker)               Failed
//  Complete      tick                                   Closed        urlStreamClosed, or for a seekable
//  or Failed                                                          stream (buffer type 4) held unreported
//  Closed        tick                                   (removed)     unless held for seeking
//  any           SI_SeekURLStreamFLV within the bytes   Transferring  holding for seeking ends
//
// Fields that a network worker also touches are guarded by the registry's
// lock (the tick holds it for its whole pass); the others belong to the
// engine thread.
#include <array>
#include <memory>

#include "net/RequestRegistry.h"
#include "vorazaduz/Engine.h"
#include "vorazaduz/Streams.h"

namespace vz {

enum StreamState {
  kStreamCreated = 0,
  kStreamHeaders = 2,      // response headers known; the engine is offered the stream
  kStreamAccepted = 4,     // the engine returned a first buffer
  kStreamTransferring = 5,
  kStreamFailed = 6,
  kStreamComplete = 7,
  kStreamClosed = 8,
};

enum BufferState {
  kBufferFilled = 0,   // the held buffer holds data not yet reported
  kBufferWaiting = 1,  // an empty buffer is held
  kBufferNone = 2,
};

// The nine header names every request reports, in order.
extern const char* const kStreamHeaderNames[kStreamHeaderCount];

// The values of the nine headers (null where a header is absent).
using StreamHeaderValues = std::array<std::unique_ptr<char[]>, kStreamHeaderCount>;

class StreamRequest {
 public:
  StreamRequest(VZ_Object* engine, EI_URLStreamInfo* info, unsigned short id, RequestRegistry* registry);
  virtual ~StreamRequest();
  StreamRequest(const StreamRequest&) = delete;
  StreamRequest& operator=(const StreamRequest&) = delete;

  virtual int Start() = 0;  // nonzero when the transfer began
  virtual int SeekBuffer(int offset, EI_NetworkBufferInfo* buffer) { return 0; }
  virtual unsigned long GetBytesLoaded() { return 0; }
  // 1 when a cancellation was made, 0 when the stream was already closed.
  virtual int Terminate() = 0;
  // Fills the held empty buffer, or notes that the stream is done.
  virtual void ReadNext() = 0;
  // Whether the delivered bytes complete the stream (it is then Complete).
  virtual int CheckComplete() { return 0; }
  // Whether a worker thread still uses this request (the tick keeps a
  // cancelled request registered until it has finished).
  virtual bool IsWorkerRunning() { return false; }
  // Asks a running transfer to stop; used when the registry lets go of a
  // request for good.
  virtual void StopTransfer() {}

  // A buffer from the engine to fill; one without memory is ignored.
  void LoadBuffer(EI_NetworkBufferInfo* buffer);

  // The engine callbacks of the steps in the table above.
  void StreamOpened();
  void ReportFinalURL(int urlClass);
  // The engine's next buffer follows the report of a filled one, or none.
  void StreamDataLoaded();
  void StreamClosed();

  // The request lives until its last reference is given back: the
  // registry's, a worker's, and the tick's while it visits the request.
  void AddRef();
  void Release();

  unsigned short Id() const { return m_id; }
  const char* Path() const { return m_path.get(); }
  int State() const { return m_state; }
  int BufferState() const { return m_bufferState; }
  bool InCallback() const { return m_inCallback != 0; }
  bool IsCancelled() const { return m_cancelled != 0; }
  bool IsDiscarded() const { return m_discarded != 0; }
  bool IsHeldForSeeking() const { return m_closeDeferred != 0; }
  bool HeadersReady() const { return m_headersReady != 0; }
  const char* FinalURL() const { return m_finalURL.get(); }
  int URLClass() const { return m_urlClass; }
  int ResultCode() const { return m_resultCode; }
  const StreamHeaderSet& Headers() const { return m_headers; }
  // Cleanup took the request out of the registry, perhaps while the tick was
  // visiting it (a reset from inside a callback): the tick makes no further
  // callback and leaves it to its last reference.
  void Discard() { m_discarded = 1; }

  // The registry's list of requests in opening order, linked through them.
  StreamRequest* Next() const { return m_next; }
  void SetNext(StreamRequest* next) { m_next = next; }
  StreamRequest** NextLink() { return &m_next; }

 protected:
  RequestRegistry& Registry() const { return *m_registry; }
  void SetState(int state) { m_state = state; }
  void SetBufferState(int state) { m_bufferState = state; }
  EI_NetworkBufferInfo* EngineBuffer() const { return m_engineBuffer; }
  void SetResultCode(int code) { m_resultCode = code; }
  void ReplacePath(const char* path);
  void ReplaceURL(const char* url);
  void ReplaceFinalURL(const char* url);
  const char* URL() const { return m_url.get(); }
  void MarkHeadersReady() { m_headersReady = 1; }
  bool WasOpened() const { return m_opened != 0; }
  void MarkCancelled() { m_cancelled = 1; }
  void EndHoldForSeeking() { m_closeDeferred = 0; }
  // Replaces the values of the header set the engine is shown.
  void SetHeaderSet(StreamHeaderValues values);

 private:
  friend class StreamRequestProbe;  // stages states without a transfer

  EI_URLStreamCallbacks* EngineCallbacks() const;

  RequestRegistry* m_registry;
  VZ_Object* m_engine;
  StreamRequest* m_next = nullptr;  // guarded by the lock
  std::unique_ptr<char[]> m_path;
  std::unique_ptr<char[]> m_url;  // guarded by the lock
  int m_state = kStreamCreated;  // guarded by the lock
  int m_bufferState = kBufferNone;  // guarded by the lock
  EI_NetworkBufferInfo* m_engineBuffer = nullptr;  // guarded by the lock
  unsigned short m_id;
  // Guarded by the lock: the set the engine is shown (no values until the
  // headers are known), pointing into the two arrays below.
  StreamHeaderSet m_headers{0, nullptr, nullptr};
  StreamHeaderValues m_headerValues;
  std::array<char*, kStreamHeaderCount> m_headerPointers{};
  int m_resultCode = 401;  // guarded by the lock
  int m_inCallback = 0;  // engine thread
  std::unique_ptr<char[]> m_finalURL;  // guarded by the lock
  unsigned short m_refCount = 0;  // guarded by the lock
  int m_headersReady = 0;  // guarded by the lock
  unsigned char m_opened = 0;  // guarded by the lock
  int m_urlClass = 2;
  int m_keepOpen = 0;
  int m_closeDeferred = 0;  // guarded by the lock
  // The engine cancelled or declined the stream: it gets no further callback,
  // lookups skip it, and the tick removes it. Guarded by the lock.
  int m_cancelled = 0;
  int m_discarded = 0;  // guarded by the lock
};

}  // namespace vz
