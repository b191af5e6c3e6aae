#include "net/StreamObject.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "net/StreamFileRequest.h"
#include "net/StreamNetRequest.h"
#include "util/StringHelpers.h"

namespace vz {

namespace {

// Registries released inside their own tick. The engine's timer reads the
// listener's link after TimerTick returns, so such a registry cannot be
// freed before the engine thread has left that tick; any later point on the
// engine thread will do.
std::vector<std::unique_ptr<StreamObject>> s_retired;  // engine thread

// The kind of request for the URL's scheme, or null for an unknown scheme.
std::unique_ptr<StreamRequest> CreateRequest(VZ_Object* engine, EI_URLStreamInfo* info,
                                             unsigned short id, RequestRegistry* registry) {
  if (info == nullptr || info->scheme == nullptr) return nullptr;
  const char* scheme = info->scheme;
  if (StrEqualNoCase(scheme, "http://") || StrEqualNoCase(scheme, "https://") || StrEqualNoCase(scheme, "ftp://"))
    return std::make_unique<StreamNetRequest>(engine, info, id, registry);
  if (StrEqualNoCase(scheme, "file://")) return std::make_unique<StreamFileRequest>(engine, info, id, registry);
  return nullptr;
}

}  // namespace

StreamObject::StreamObject(WMClientInterface* host)
    : m_host(host), m_lock(true) {
  DeleteRetired();
}

StreamObject::~StreamObject() { Cleanup(); }

// A registry kept past its release no longer calls the host, which may be
// gone by the time the registry's last workers finish.
void StreamObject::Destroy(StreamObject* released) {
  std::unique_ptr<StreamObject> registry(released);
  if (registry == nullptr || registry->m_tickDepth == 0) return;
  registry->Cleanup();
  {
    MPLock hold(registry->m_lock);
    registry->m_host = nullptr;
  }
  s_retired.push_back(std::move(registry));
}

// A new registry may be made from inside a retired one's tick; that one
// waits for a later turn.
void StreamObject::DeleteRetired() {
  for (size_t i = 0; i < s_retired.size();) {
    if (s_retired[i]->m_tickDepth != 0)
      ++i;
    else
      s_retired.erase(s_retired.begin() + static_cast<long>(i));
  }
}

int StreamObject::OpenURLStream(VZ_Object* engine, EI_URLStreamInfo* info, unsigned short id) {
  std::unique_ptr<StreamRequest> request = CreateRequest(engine, info, id, this);
  if (request == nullptr) return 0;
  const char* path = request->Path() != nullptr ? request->Path() : "";
  size_t length = std::strlen(path);
  if (length > 2 && std::strcmp(path + length - 3, "swz") == 0) {
    if (m_host != nullptr) m_host->notifyError(3);
    return 0;
  }
  // From here the request is reference-counted: the registry's reference is
  // the first, and the last one given back deletes it (Release).
  StreamRequest* registered = request.release();
  Append(registered);
  // The engine relies on this debug line on stdout: keep it as it is.
  std::printf("\n StreamObject::OpenURLStream id  = %d url= %s \n", id, path);
  return registered->Start() != 0 ? 1 : 0;
}

void StreamObject::Append(StreamRequest* request) {
  MPLock hold(m_lock);
  request->AddRef();
  StreamRequest** link = &m_requests;
  while (*link != nullptr) link = (*link)->NextLink();
  *link = request;
}

StreamRequest* StreamObject::FindRequest(int id) {
  MPLock hold(m_lock);
  for (StreamRequest* r = m_requests; r != nullptr; r = r->Next())
    if (r->Id() == id && !r->IsCancelled()) return r;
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

void StreamObject::NotifyErrorMessage(const char* text) {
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
    for (StreamRequest* r = list; r != nullptr; r = r->Next()) {
      r->StopTransfer();
      r->Discard();
    }
  }
  while (list != nullptr) {
    StreamRequest* next = list->Next();
    list->SetNext(nullptr);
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
  StreamRequest* next = request->Next();
  for (StreamRequest** link = &m_requests; *link != nullptr; link = (*link)->NextLink()) {
    if (*link == request) {
      *link = next;
      request->SetNext(nullptr);
      break;
    }
  }
  request->StopTransfer();
  request->Release();
  return next;
}

// One step of the state machine (StreamRequest.h), chosen by the request's
// state once the checks that apply in every state are passed. A request whose
// last bytes were just reported and whose length is complete goes round
// again, so it is reported closed in the same tick.
StreamRequest* StreamObject::TickRequest(StreamRequest* r) {
  for (;;) {
    if (r->InCallback() || r->IsDiscarded()) return r->Next();
    if (r->IsCancelled()) return r->IsWorkerRunning() ? r->Next() : Drop(r);
    switch (r->State()) {
      case kStreamHeaders:
        if (r->BufferState() == kBufferFilled) r->StreamOpened();
        break;
      case kStreamAccepted:
        TickAccepted(r);
        break;
      case kStreamTransferring:
        if (TickTransferring(r)) continue;
        break;
      case kStreamComplete:
      case kStreamFailed:
        r->StreamClosed();
        break;
      case kStreamClosed:
        return r->IsHeldForSeeking() ? r->Next() : Drop(r);
      default:
        break;
    }
    return r->Next();
  }
}

void StreamObject::TickAccepted(StreamRequest* r) {
  if (!r->HeadersReady()) return;
  r->ReportFinalURL(m_host != nullptr ? m_host->classifyURL(r->FinalURL()) : r->URLClass());
}

bool StreamObject::TickTransferring(StreamRequest* r) {
  if (r->BufferState() == kBufferWaiting) {
    r->ReadNext();
    return false;
  }
  if (r->BufferState() != kBufferFilled) return false;
  r->StreamDataLoaded();
  return r->CheckComplete() != 0;
}

}  // namespace vz
