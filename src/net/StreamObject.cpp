#include "net/StreamObject.h"

#include <curl/curl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>

namespace vz {

namespace {

// Registries released inside their own tick. The engine's timer reads the
// listener's link after TimerTick returns, so such a registry cannot be
// freed before the engine thread has left that tick; any later point on the
// engine thread will do.
struct RetiredRegistries {
  ~RetiredRegistries() {
    for (StreamObject* registry : list) delete registry;
  }
  std::vector<StreamObject*> list;  // engine thread
};
RetiredRegistries s_retired;

}  // namespace

StreamObject::StreamObject(WMClientInterface* host)
    : m_host(host), m_requests(nullptr), m_closing(0), m_lock(true) {
  // libcurl's global set-up is not thread-safe: it runs once per process,
  // here on the engine thread, before any worker can start.
  static std::once_flag curlReady;
  std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_ALL); });
  DeleteRetired();
}

StreamObject::~StreamObject() { Cleanup(); }

// A registry kept past its release no longer calls the host, which may be
// gone by the time the registry's last workers finish.
void StreamObject::Destroy(StreamObject* registry) {
  if (registry == nullptr) return;
  if (registry->m_tickDepth == 0) {
    delete registry;
    return;
  }
  registry->Cleanup();
  {
    MPLock hold(registry->m_lock);
    registry->m_host = nullptr;
  }
  s_retired.list.push_back(registry);
}

// A new registry may be made from inside a retired one's tick; that one
// waits for a later turn.
void StreamObject::DeleteRetired() {
  std::vector<StreamObject*>& list = s_retired.list;
  for (size_t i = 0; i < list.size();) {
    if (list[i]->m_tickDepth != 0) {
      ++i;
      continue;
    }
    delete list[i];
    list.erase(list.begin() + static_cast<long>(i));
  }
}

int StreamObject::OpenURLStream(VZ_Object* engine, EI_URLStreamInfo* info, unsigned short id) {
  StreamRequest* request = StreamRequest::CreateStreamRequest(engine, info, id, this);
  if (request == nullptr) return 0;
  const char* path = request->m_path != nullptr ? request->m_path : "";
  size_t length = std::strlen(path);
  if (length > 2 && std::strcmp(path + length - 3, "swz") == 0) {
    if (m_host != nullptr) m_host->notifyError(3);
    delete request;
    return 0;
  }
  {
    MPLock hold(m_lock);
    request->AddRef();  // the registry's reference
    StreamRequest** link = &m_requests;
    while (*link != nullptr) link = &(*link)->m_next;
    *link = request;
  }
  std::printf("\n StreamObject::OpenURLStream id  = %d url= %s \n", id, path);
  return request->Start() != 0 ? 1 : 0;
}

StreamRequest* StreamObject::FindRequest(int id) {
  MPLock hold(m_lock);
  for (StreamRequest* r = m_requests; r != nullptr; r = r->m_next)
    if (r->m_id == id && !r->m_cancelled) return r;
  return nullptr;
}

void StreamObject::LoadURLStreamBuffer(unsigned short id, EI_NetworkBufferInfo* buffer) {
  MPLock hold(m_lock);
  StreamRequest* request = FindRequest(id);
  if (request != nullptr) request->LoadBuffer(buffer);
}

int StreamObject::SeekURLStreamFLV(unsigned short id, unsigned int offset,
                                   EI_NetworkBufferInfo* buffer) {
  MPLock hold(m_lock);
  StreamRequest* request = FindRequest(id);
  return request != nullptr ? request->SeekBuffer(static_cast<int>(offset), buffer) : 0;
}

unsigned long StreamObject::FLVGetBytesLoaded(unsigned short id) {
  MPLock hold(m_lock);
  StreamRequest* request = FindRequest(id);
  return request != nullptr ? request->GetBytesLoaded() : 0;
}

int StreamObject::CancelURLStream(unsigned short id) {
  MPLock hold(m_lock);
  StreamRequest* request = FindRequest(id);
  return request != nullptr ? request->Terminate() : 0;
}

void StreamObject::removeStream(StreamRequest* request) {
  MPLock hold(m_lock);
  for (StreamRequest** link = &m_requests; *link != nullptr; link = &(*link)->m_next) {
    if (*link == request) {
      *link = request->m_next;
      request->m_next = nullptr;
      return;
    }
  }
}

void StreamObject::notifyErr(const char* text) {
  MPLock hold(m_lock);
  if (m_host != nullptr) m_host->notifyErrorMessage(text);
}

// The list is detached under the lock and every transfer told to stop, so a
// running transfer aborts at its next progress callback. The registry's
// references are then given back; a request whose worker still runs is
// destroyed by that worker. Waiting for the workers happens without the lock,
// which they need to finish.
//
// Inside a tick (the engine reset or released the library from a stream
// callback) this thread holds the lock through the tick, so waiting would
// never end. The workers are then left to finish on their own: each keeps
// its request alive with its reference, and the registry outlives them
// (Destroy), so none of them touches freed memory.
void StreamObject::Cleanup() {
  StreamRequest* list;
  {
    MPLock hold(m_lock);
    m_closing = 1;
    list = m_requests;
    m_requests = nullptr;
    for (StreamRequest* r = list; r != nullptr; r = r->m_next) {
      r->StopTransfer();
      r->m_discarded = 1;
    }
  }
  while (list != nullptr) {
    StreamRequest* next = list->m_next;
    list->m_next = nullptr;
    list->Release();
    list = next;
  }
  if (m_tickDepth == 0) WaitForWorkers();
  MPLock hold(m_lock);
  m_closing = 0;
}

void StreamObject::WaitForWorkers() {
  for (;;) {
    {
      MPLock hold(m_lock);
      if (m_workers == 0) break;
    }
    usleep(1000);
  }
  JoinFinishedWorkers();
}

void StreamObject::WorkerStarting() { ++m_workers; }

void StreamObject::WorkerNotStarted() { --m_workers; }

void StreamObject::WorkerFinished(pthread_t thread) {
  m_finishedWorkers.push_back(thread);
  --m_workers;
}

// A finished worker has given up the lock for the last time; joining it
// makes sure its thread has left the library's code as well.
void StreamObject::JoinFinishedWorkers() {
  std::vector<pthread_t> finished;
  {
    MPLock hold(m_lock);
    finished.swap(m_finishedWorkers);
  }
  for (pthread_t thread : finished) pthread_join(thread, nullptr);
}

// The tick holds a reference to the request it visits: a reset or release
// from inside one of its callbacks gives back the registry's reference, and
// must not destroy the request while the tick still uses it.
void StreamObject::TimerTick(unsigned long) {
  JoinFinishedWorkers();
  MPLock hold(m_lock);
  ++m_tickDepth;
  StreamRequest* request = m_requests;
  while (request != nullptr) {
    request->AddRef();
    StreamRequest* next = TickRequest(request);
    request->Release();
    request = next;
  }
  --m_tickDepth;
}

StreamRequest* StreamObject::Drop(StreamRequest* request) {
  StreamRequest* next = request->m_next;
  removeStream(request);
  request->StopTransfer();
  request->Release();
  return next;
}

// The tests of one request in their fixed order. A request whose last bytes
// were just reported and whose length is complete goes round again, so it is
// reported closed in the same tick.
StreamRequest* StreamObject::TickRequest(StreamRequest* r) {
  for (;;) {
    if (r->m_inCallback || r->m_discarded) return r->m_next;
    if (r->m_cancelled) return r->IsWorkerRunning() ? r->m_next : Drop(r);
    if (r->m_state == kStreamClosed) return r->m_closeDeferred ? r->m_next : Drop(r);
    if (r->m_state == kStreamHeaders && r->m_bufferState == kBufferFilled) {
      r->StreamOpened();
      return r->m_next;
    }
    if (r->IsDataReady()) {
      EI_NetworkBufferInfo* next = r->StreamDataLoaded();
      if (next != nullptr && next->data != nullptr)
        r->LoadBuffer(next);
      else
        r->m_bufferState = kBufferNone;
      if (r->CheckComplete()) continue;
      return r->m_next;
    }
    if (r->m_state == kStreamTransferring && r->m_bufferState == kBufferWaiting) {
      r->ReadNext();
      return r->m_next;
    }
    if (r->m_state == kStreamComplete || r->m_state == kStreamFailed) {
      r->StreamClosed();
      return r->m_next;
    }
    if (r->m_state == kStreamAccepted && r->m_headersReady) {
      r->m_urlClass = m_host != nullptr ? m_host->classifyURL(r->m_finalURL) : r->m_urlClass;
      r->SetFinalURL();
    }
    return r->m_next;
  }
}

}  // namespace vz
