#include "net/StreamRequest.h"

#include <utility>

#include "util/StringHelpers.h"

namespace vz {

const char* const kStreamHeaderNames[kStreamHeaderCount] = {
    "Content-Type",        "Content-size", "Content-Length",
    "Content-Encoding",    "Content-Disposition", "Set-Cookie",
    "Transfer-Encoding",   "x-permitted-cross-domain-policies",
    "permitted-cross-domain-policies"};

StreamRequest::StreamRequest(VZ_Object* engine, EI_URLStreamInfo* info, unsigned short id,
                             RequestRegistry* registry)
    : m_registry(registry),
      m_engine(engine),
      m_path(CreateStr(info != nullptr ? info->path : nullptr)),
      m_id(id) {}

StreamRequest::~StreamRequest() = default;

void StreamRequest::ReplacePath(const char* path) { m_path.reset(CreateStr(path)); }

void StreamRequest::ReplaceURL(const char* url) { m_url.reset(CreateStr(url)); }

void StreamRequest::ReplaceFinalURL(const char* url) { m_finalURL.reset(CreateStr(url)); }

void StreamRequest::SetHeaderSet(StreamHeaderValues values) {
  m_headerValues = std::move(values);
  for (int i = 0; i < kStreamHeaderCount; ++i) m_headerPointers[i] = m_headerValues[i].get();
  m_headers.count = kStreamHeaderCount;
  m_headers.names = kStreamHeaderNames;
  m_headers.values = m_headerPointers.data();
}

// The engine's stream callbacks, or null when the handle lacks them.
EI_URLStreamCallbacks* StreamRequest::EngineCallbacks() const {
  if (m_engine == nullptr || m_engine->engine == nullptr) return nullptr;
  return m_engine->engine->urlStreamCallbacks;
}

void StreamRequest::LoadBuffer(EI_NetworkBufferInfo* buffer) {
  if (buffer == nullptr || buffer->data == nullptr) return;
  m_engineBuffer = buffer;
  buffer->length = 0;
  m_bufferState = kBufferWaiting;
  if (m_state == kStreamHeaders) m_state = kStreamTransferring;
}

// Offers the stream to the engine. A first buffer accepts it; no buffer with
// a positive reply accepts it for later (SI_LoadURLStreamBuffer); no buffer
// otherwise declines it.
void StreamRequest::StreamOpened() {
  m_bufferState = kBufferNone;
  m_inCallback = 1;
  short reply = 0;
  EI_NetworkBufferInfo* buffer = nullptr;
  EI_URLStreamCallbacks* callbacks = EngineCallbacks();
  if (callbacks != nullptr && callbacks->urlStreamOpened != nullptr)
    buffer = callbacks->urlStreamOpened(m_engine, m_id, &m_headers, &reply);
  m_engineBuffer = buffer;
  if (buffer != nullptr) {
    m_opened = 1;
    if (buffer->type == 4) m_keepOpen = 1;
    if (m_state == kStreamHeaders) m_state = kStreamAccepted;
    m_bufferState = kBufferWaiting;
  } else if (reply <= 0) {
    Terminate();
  }
  m_inCallback = 0;
}

void StreamRequest::ReportFinalURL(int urlClass) {
  m_urlClass = urlClass;
  EI_URLStreamCallbacks* callbacks = EngineCallbacks();
  if (m_finalURL != nullptr && callbacks != nullptr && callbacks->urlStreamFinalURL != nullptr) {
    m_inCallback = 1;
    callbacks->urlStreamFinalURL(m_engine, m_id, m_finalURL.get(), m_urlClass);
    m_inCallback = 0;
  }
  if (m_state == kStreamAccepted) m_state = kStreamTransferring;
}

void StreamRequest::StreamDataLoaded() {
  EI_NetworkBufferInfo* next = nullptr;
  EI_URLStreamCallbacks* callbacks = EngineCallbacks();
  m_inCallback = 1;
  if (callbacks != nullptr && callbacks->urlStreamDataLoaded != nullptr)
    next = callbacks->urlStreamDataLoaded(m_engine, m_id, m_engineBuffer);
  m_inCallback = 0;
  if (next != nullptr && next->data != nullptr)
    LoadBuffer(next);
  else
    m_bufferState = kBufferNone;
}

// A seekable stream (buffer type 4) is held in state 8 without telling the
// engine, so that it can still be sought. The state is closed before the
// engine hears of it, so a cancel from inside the callback finds the stream
// closed already.
void StreamRequest::StreamClosed() {
  EI_URLStreamCallbacks* callbacks = EngineCallbacks();
  m_inCallback = 1;
  m_state = kStreamClosed;
  if (m_keepOpen)
    m_closeDeferred = 1;
  else if (callbacks != nullptr && callbacks->urlStreamClosed != nullptr)
    callbacks->urlStreamClosed(m_engine, m_id, m_resultCode == 200, m_resultCode);
  m_inCallback = 0;
}

void StreamRequest::AddRef() {
  MPLock hold(m_registry->Lock());
  ++m_refCount;
}

// The last reference destroys the request. The lock is held throughout, so a
// worker and the engine thread never release at the same time.
void StreamRequest::Release() {
  MPLock hold(m_registry->Lock());
  if (--m_refCount == 0) delete this;
}

}  // namespace vz
