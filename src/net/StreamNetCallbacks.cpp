// What the worker's libcurl callbacks and the engine's cancellation do to a
// network request. Each takes the registry lock for its whole work.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "net/StreamNetRequest.h"
#include "net/StreamObject.h"
#include "net/StreamText.h"
#include "util/StringHelpers.h"

namespace vz {

namespace {

bool IsInterimOrRedirect(long code) { return (code >= 100 && code <= 199) || (code >= 300 && code <= 399); }

// A Content-Length that is not a non-negative 32-bit number counts as absent.
int ParseContentLength(const char* text) {
  if (text == nullptr) return 0;
  char* end = nullptr;
  errno = 0;
  long long value = std::strtoll(text, &end, 10);
  if (end == text || errno != 0 || value < 0 || value > INT_MAX) return 0;
  return static_cast<int>(value);
}

const char kTransferEncoding[] = "Transfer-Encoding:";

// A transfer coding the library did not ask for is refused before any body
// is read, so libcurl never inflates it (a few megabytes of gzip can stand
// for gigabytes). Any response counts, interim and redirect ones too.
bool AcceptsHeaderLine(StreamNetRequest* r, const char* line, size_t length) {
  const size_t name = sizeof(kTransferEncoding) - 1;
  if (length < name) return true;
  std::string start(line, name);
  if (!StrEqualNoCase(start.c_str(), kTransferEncoding) || IsPlainTransferCoding(line + name, length - name))
    return true;
  std::string value(line + name, length - name);
  value.erase(0, value.find_first_not_of(" \t"));
  value.erase(value.find_last_not_of(" \t\r\n") + 1);
  r->Refuse(CURLE_BAD_CONTENT_ENCODING, "unsupported transfer coding: " + value);
  return false;
}

}  // namespace

size_t StreamNetRequest::WriteHeader(void* data, size_t size, size_t count, void* request) {
  size_t bytes = size * count;
  if (request == nullptr) return bytes;
  StreamNetRequest* r = static_cast<StreamNetRequest*>(request);
  MPLock hold(r->m_owner->m_lock);
  StreamHeaderText* text = r->m_headerText;
  if (text == nullptr) return bytes;
  if (!AcceptsHeaderLine(r, static_cast<const char*>(data), bytes)) return 0;
  if (bytes == 2 && std::memcmp(data, "\r\n", 2) == 0) {
    long code = 0;
    curl_easy_getinfo(r->m_curl, CURLINFO_RESPONSE_CODE, &code);
    if (IsInterimOrRedirect(code)) {
      text->length = 0;
      text->text[0] = '\0';
      return bytes;
    }
    if (code != 403) r->SetHeaderValues(code);
  }
  char* grown = new char[text->length + bytes + 1];
  std::memcpy(grown, text->text, text->length);
  std::memcpy(grown + text->length, data, bytes);
  grown[text->length + bytes] = '\0';
  delete[] text->text;
  text->text = grown;
  text->length += static_cast<unsigned int>(bytes);
  return bytes;
}

// A restarted transfer (its first header block after the engine took the
// stream) refreshes the values without offering the stream a second time.
void StreamNetRequest::SetHeaderValues(long status) {
  // After a refused attempt, what the refusals left in the download buffer
  // goes before the accepted response can be delivered.
  if (m_clearOnData) {
    ClearStreamBuffer();
    m_clearOnData = 0;
    m_skipBytes = 0;
  }
  m_headerStatus = status;
  const char* text = m_headerText != nullptr ? m_headerText->text : "";
  char** values = new char*[kStreamHeaderCount];
  for (int i = 0; i < kStreamHeaderCount; ++i) values[i] = ExtractHeader(text, kStreamHeaderNames[i]);
  SetHeaderSet(values);
  if (values[2] != nullptr) m_contentLength = ParseContentLength(values[2]);
  char* effective = nullptr;
  if (m_curl != nullptr && curl_easy_getinfo(m_curl, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK &&
      effective != nullptr && m_finalURL != nullptr) {
    delete[] m_finalURL;
    m_finalURL = CreateStr(effective);
  }
  if (m_state == kStreamCreated) {
    m_state = kStreamHeaders;
    m_bufferState = kBufferFilled;
  }
  m_headersReady = 1;
}

void StreamNetRequest::OpenWithoutHeaderBlock() {
  if (m_headersReady || m_headerText == nullptr) return;
  long code = 0;
  curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &code);
  if (code != 403 && !IsInterimOrRedirect(code)) SetHeaderValues(StrEqualNoCase(m_scheme, "ftp://") ? 0 : code);
}

size_t StreamNetRequest::StreamCallback(void* data, size_t size, size_t count, void* request) {
  size_t bytes = size * count;
  if (request == nullptr) return bytes;
  StreamNetRequest* r = static_cast<StreamNetRequest*>(request);
  MPLock hold(r->m_owner->m_lock);
  r->OpenWithoutHeaderBlock();
  if (r->m_clearOnData) {
    r->ClearStreamBuffer();
    r->m_clearOnData = 0;
    r->m_skipBytes = 0;
  }
  const unsigned char* p = static_cast<const unsigned char*>(data);
  size_t n = bytes;
  if (r->m_skipBytes > 0) {
    size_t skip = n < static_cast<size_t>(r->m_skipBytes) ? n : static_cast<size_t>(r->m_skipBytes);
    p += skip;
    n -= skip;
    r->m_skipBytes -= static_cast<int>(skip);
  }
  // A buffer that cannot grow ends the transfer (write error) and the stream
  // fails, rather than leaving a silent gap in the data.
  if (n > 0 && !r->CopyData(p, static_cast<int>(n))) return 0;
  return bytes;
}

int StreamNetRequest::ConnectedCallback(void* request, char*, char*, int, int) {
  static_cast<StreamNetRequest*>(request)->m_connected = true;
  return CURL_PREREQFUNC_OK;
}

int StreamNetRequest::ProgressCallback(void* request, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  if (request == nullptr) return 0;
  StreamNetRequest* r = static_cast<StreamNetRequest*>(request);
  MPLock hold(r->m_owner->m_lock);
  return r->m_terminate ? 1 : 0;
}

// Cancelling a completed seekable stream, which is held in state 8 for
// seeking, lets it go as well.
int StreamNetRequest::Terminate() {
  MPLock hold(m_owner->m_lock);
  if (m_state == kStreamClosed) {
    if (!m_closeDeferred) return 0;
    m_closeDeferred = 0;
  }
  m_terminate = 1;
  m_cancelled = 1;
  return 1;
}

void StreamNetRequest::StopTransfer() {
  MPLock hold(m_owner->m_lock);
  m_terminate = 1;
}

bool StreamNetRequest::IsWorkerRunning() {
  MPLock hold(m_owner->m_lock);
  return m_running != 0;
}

const char* StreamNetRequest::GetURL() {
  MPLock hold(m_owner->m_lock);
  if (m_url == nullptr) {
    size_t size = (m_host != nullptr ? std::strlen(m_host) : 0) +
                  (m_path != nullptr ? std::strlen(m_path) : 0) + 50;
    m_url = new char[size];
    std::snprintf(m_url, size, "%s%s%s", m_scheme != nullptr ? m_scheme : "",
                  m_host != nullptr ? m_host : "", m_path != nullptr ? m_path : "");
  }
  return m_url;
}

}  // namespace vz
