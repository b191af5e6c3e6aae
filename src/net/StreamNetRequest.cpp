// The network worker: one thread per stream, one or more transfer attempts;
// the libcurl callbacks that collect headers and body; and the delivery of
// the body into engine buffers on the engine thread.
#include "net/StreamNetRequest.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "android/log.h"
#include "net/StreamText.h"
#include "util/Settings.h"
#include "util/StringHelpers.h"

namespace vz {

#define STREAM_LOG(...) __android_log_print(ANDROID_LOG_INFO, "morvastream", __VA_ARGS__)

namespace {

const int kMaxForbiddenRetries = 19;
const int kMaxTimeoutRestarts = 2;
// Restarts of a failed video-service transfer: bounded, and spaced out so
// that a server that keeps failing is not hammered.
const int kMaxFatalRestarts = 5;
const int kFatalRestartPauseMs = 200;
const long long kDefaultMaxBytes = 512ll << 20;
const char kTransferEncoding[] = "Transfer-Encoding:";

// The download buffer is indexed by int: no ceiling beyond INT_MAX.
long long StreamMaxBytes() {
  long long bytes = vz::settings::GetInt("VZ_STREAM_MAX_BYTES", 0);
  if (bytes <= 0) bytes = kDefaultMaxBytes;
  return bytes < INT_MAX ? bytes : INT_MAX;
}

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

}  // namespace

struct StreamNetRequest::RunCounters {
  int forbidden = 0;
  int timeouts = 0;
  int fatalRestarts = 0;
};

StreamNetRequest::StreamNetRequest(VZ_Object* engine, EI_URLStreamInfo* info, unsigned short id,
                                   RequestRegistry* registry)
    : StreamRequest(engine, info, id, registry),
      m_options(*info),
      m_isMedia(static_cast<unsigned short>(info->isMedia) != 0),
      m_download(StreamMaxBytes()) {}

// Only the last reference destroys a request, and a worker gives its
// reference back after it has finished with the request, so nothing here
// needs to wait for the worker.
StreamNetRequest::~StreamNetRequest() = default;

// ---- The worker ----

// The worker's reference, its running flag and the registry's worker count
// are all taken before the thread exists, so no destruction or Cleanup can
// slip in between creation and the worker's first step.
int StreamNetRequest::Start() {
  MPLock hold(Registry().Lock());
  m_pacing.HoldFirstDelivery();
  AddRef();
  m_running = 1;
  Registry().WorkerStarting();
  int error = pthread_create(&m_thread, nullptr, WorkerEntry, this);
  if (error == 0) return 1;
  errno = error;
  std::perror("Thread Creation Failed:");
  m_running = 0;
  Registry().WorkerNotStarted();
  MarkCancelled();  // SI_OpenURLStream reports 0; the next tick removes it
  Release();
  return 0;
}

void* StreamNetRequest::WorkerEntry(void* request) {
  static_cast<StreamNetRequest*>(request)->Run();
  return nullptr;
}

void StreamNetRequest::Run() {
  RunCounters counters;
  while (ShouldRun() && Attempt(counters) == Next::Restart) {
  }
  FinishRun();
}

bool StreamNetRequest::ShouldRun() {
  MPLock hold(Registry().Lock());
  return !Registry().IsClosing() && !m_terminate;
}

// The worker's last action, under the lock: clear the running flag, give
// back the reference (which may destroy the request) and sign off with the
// registry, which joins the thread later. Nothing of the request is used
// after the release.
void StreamNetRequest::FinishRun() {
  RequestRegistry& registry = Registry();
  MPLock hold(registry.Lock());
  m_running = 0;
  Release();
  registry.WorkerFinished(pthread_self());
}

StreamNetRequest::Next StreamNetRequest::Attempt(RunCounters& counters) {
  char url[kStreamURLSize];
  BuildURL(url);
  if (!LoadLibcurl()) {
    Fail(CURLE_FAILED_INIT);
    return Next::End;
  }
  m_curl = m_libcurl->easyInit();
  if (m_curl == nullptr) {
    Fail(CURLE_FAILED_INIT);
    return Next::End;
  }
  {
    MPLock hold(Registry().Lock());
    BeginHeaderBlock();
  }
  TransferCallbacks callbacks{&WriteHeader, &StreamCallback, &ProgressCallback, &ConnectedCallback, this};
  m_options.Apply(*m_libcurl, m_curl, url, callbacks, m_download.MaxBytes(), m_errorText);
  {
    MPLock hold(Registry().Lock());
    m_pacing.StartRateWindow();
  }
  m_connected = false;
  m_errorText[0] = '\0';
  CURLcode result = m_libcurl->easyPerform(m_curl);
  {
    MPLock hold(Registry().Lock());
    if (result == CURLE_OK) OpenWithoutHeaderBlock();
    EndHeaderBlock();
  }
  return OnTransferDone(result, counters, url);
}

// A library that cannot be loaded fails the stream as a transfer that
// cannot start does, with one error line saying why.
bool StreamNetRequest::LoadLibcurl() {
  if (m_libcurl != nullptr) return true;
  std::string why;
  m_libcurl = CurlLibrary::Process(&why);
  if (m_libcurl == nullptr)
    __android_log_print(ANDROID_LOG_ERROR, "morvastream", "stream %d: %s", Id(), why.c_str());
  return m_libcurl != nullptr;
}

void StreamNetRequest::BuildURL(char* url) {
  m_options.BuildURL(Path(), url);
  MPLock hold(Registry().Lock());
  ReplaceURL(url);
  ReplaceFinalURL(url);
}

void StreamNetRequest::BeginHeaderBlock() {
  m_headerText.clear();
  m_collectingHeaders = true;
}

// Lock held. Header lines after the transfer are not collected.
void StreamNetRequest::EndHeaderBlock() {
  m_libcurl->easySetopt(m_curl, CURLOPT_HEADERFUNCTION, nullptr);
  m_libcurl->easySetopt(m_curl, CURLOPT_HEADERDATA, nullptr);
  m_headerText.clear();
  m_collectingHeaders = false;
}

void StreamNetRequest::ReleaseTransfer() {
  m_options.ReleaseHeaders();
  if (m_curl != nullptr) m_libcurl->easyCleanup(m_curl);
  m_curl = nullptr;
}

std::string StreamNetRequest::CurrentFinalURL() {
  MPLock hold(Registry().Lock());
  return FinalURL() != nullptr ? FinalURL() : "";
}

// The line names the stream by its engine id so that a host can tie it to
// the stream it opened; the text is libcurl's own where it gave one.
void StreamNetRequest::LogFailure(CURLcode result) {
  std::string text;
  {
    MPLock hold(Registry().Lock());
    text = m_refusalText;
  }
  if (text.empty()) text = m_errorText[0] != '\0' ? m_errorText : m_libcurl->easyStrerror(result);
  __android_log_print(ANDROID_LOG_ERROR, "morvastream", "stream %d: %s", Id(), text.c_str());
}

void StreamNetRequest::Fail(int code) {
  MPLock hold(Registry().Lock());
  if (State() == kStreamComplete || State() == kStreamClosed) return;
  SetState(kStreamFailed);
  SetResultCode(code);
}

// A restarted transfer asks for the resource again from its first byte; the
// bytes already stored are not stored twice.
void StreamNetRequest::PrepareRestart() {
  MPLock hold(Registry().Lock());
  m_skipBytes = m_download.Length();
}

void StreamNetRequest::PauseBeforeRestart() {
  for (int waited = 0; waited < kFatalRestartPauseMs && ShouldRun(); waited += 10) usleep(10000);
}

StreamNetRequest::Next StreamNetRequest::OnTransferDone(CURLcode result, RunCounters& counters,
                                                        const char* url) {
  {
    MPLock hold(Registry().Lock());
    if (m_refusal != 0) result = static_cast<CURLcode>(m_refusal);
  }
  if (result == CURLE_OK || result == CURLE_ABORTED_BY_CALLBACK) {
    long code = 0;
    m_libcurl->easyGetinfo(m_curl, CURLINFO_RESPONSE_CODE, &code);
    // FTP reports its own completion codes (226, 250); a completed FTP
    // transfer is a success like an HTTP 200.
    if (result == CURLE_OK && m_options.IsFtp()) code = 200;
    {
      MPLock hold(Registry().Lock());
      SetResultCode(static_cast<int>(code));
    }
    STREAM_LOG("StreamNetRequest::Run() id:%d, m_result_code=%d, url:%s", Id(), static_cast<int>(code), url);
    return OnResponseCode(code, counters);
  }
  // Only a slow transfer is restarted: a connection that did not come about
  // within VZ_CONNECT_TIMEOUT fails the stream at once.
  if (result == CURLE_OPERATION_TIMEDOUT && m_connected && RestartAfterTimeout(counters)) return Next::Restart;
  return OnTransferError(result, counters, url);
}

bool StreamNetRequest::RestartAfterTimeout(RunCounters& counters) {
  {
    MPLock hold(Registry().Lock());
    if (m_terminate || ++counters.timeouts > kMaxTimeoutRestarts || WasOpened()) return false;
  }
  STREAM_LOG("Timeout - Restart streaming. Error #%d", counters.timeouts);
  PrepareRestart();
  ReleaseTransfer();
  return true;
}

StreamNetRequest::Next StreamNetRequest::OnResponseCode(long code, RunCounters& counters) {
  if (code == 403) {
    bool retry;
    {
      MPLock hold(Registry().Lock());
      retry = ++counters.forbidden <= kMaxForbiddenRetries && !WasOpened();
      if (retry) m_clearOnData = 1;
    }
    if (retry) {
      ReleaseTransfer();
      return Next::Restart;
    }
  }
  // A 3xx here is a redirect that was not followed: the data never came.
  // The host hears of a video-service failure before the failure becomes
  // visible to the tick, so it always knows by the time the engine does.
  if (code >= 300 && code <= 599) {
    ReleaseTransfer();
    if (code >= 400 && checkIfYoutubeVideo(CurrentFinalURL().c_str()))
      Registry().NotifyErrorMessage("m_result_code=400||500");
    Fail(static_cast<int>(code));
    return Next::End;
  }
  {
    MPLock hold(Registry().Lock());
    m_complete = 1;
    if (Registry().IsClosing()) SetResultCode(500);
  }
  ReleaseTransfer();
  return Next::End;
}

StreamNetRequest::Next StreamNetRequest::OnTransferError(CURLcode result, RunCounters& counters,
                                                         const char* url) {
  bool restart;
  int bufLen, bufSent;
  std::string finalURL = CurrentFinalURL();
  {
    MPLock hold(Registry().Lock());
    bufLen = m_download.Length();
    bufSent = m_download.Sent();
    // A refused response would only be refused again.
    restart = bufLen > bufSent && finalURL.find("videoplayback") != std::string::npos &&
              counters.fatalRestarts < kMaxFatalRestarts && !m_terminate && m_refusal == 0 &&
              result != CURLE_FILESIZE_EXCEEDED;
  }
  if (restart) {
    ++counters.fatalRestarts;
    STREAM_LOG("Fatal - Restart streaming(m_bufLen=%d, m_bufSent=%d). Error #%d", bufLen, bufSent,
               static_cast<int>(result));
    PrepareRestart();
    ReleaseTransfer();
    PauseBeforeRestart();
    return Next::Restart;
  }
  STREAM_LOG("Curl Download Failed. Error #%d\n", static_cast<int>(result));
  LogFailure(result);
  ReleaseTransfer();
  if (checkIfYoutubeVideo(finalURL.c_str()))
    Registry().NotifyErrorMessage("CURLE_COULDNT_CONNECT|CURLE_OPERATION_TIMEDOUT");
  else
    STREAM_LOG("Fatal errors occurred: id:%d code:%d url:%s", Id(), static_cast<int>(result), url);
  Fail(static_cast<int>(result));
  return Next::End;
}

// ---- libcurl's callbacks; each takes the registry lock for its whole work ----

size_t StreamNetRequest::WriteHeader(void* data, size_t size, size_t count, void* request) {
  size_t bytes = size * count;
  if (request == nullptr) return bytes;
  StreamNetRequest* r = static_cast<StreamNetRequest*>(request);
  MPLock hold(r->Registry().Lock());
  if (!r->m_collectingHeaders) return bytes;
  if (!r->AcceptsHeaderLine(static_cast<const char*>(data), bytes)) return 0;
  if (bytes == 2 && std::memcmp(data, "\r\n", 2) == 0) {
    long code = 0;
    r->m_libcurl->easyGetinfo(r->m_curl, CURLINFO_RESPONSE_CODE, &code);
    if (IsInterimOrRedirect(code)) {
      r->m_headerText.clear();
      return bytes;
    }
    if (code != 403) r->SetHeaderValues(code);
  }
  r->m_headerText.append(static_cast<const char*>(data), bytes);
  return bytes;
}

// A transfer coding the library did not ask for is refused before any body
// is read, so libcurl never inflates it (a few megabytes of gzip can stand
// for gigabytes). Any response counts, interim and redirect ones too.
bool StreamNetRequest::AcceptsHeaderLine(const char* line, size_t length) {
  const size_t name = sizeof(kTransferEncoding) - 1;
  if (length < name) return true;
  std::string start(line, name);
  if (!StrEqualNoCase(start.c_str(), kTransferEncoding) || IsPlainTransferCoding(line + name, length - name))
    return true;
  std::string value(line + name, length - name);
  value.erase(0, value.find_first_not_of(" \t"));
  value.erase(value.find_last_not_of(" \t\r\n") + 1);
  Refuse(CURLE_BAD_CONTENT_ENCODING, "unsupported transfer coding: " + value);
  return false;
}

void StreamNetRequest::Refuse(int code, const std::string& why) {
  if (m_refusal != 0) return;
  m_refusal = code;
  m_refusalText = why;
}

// A restarted transfer (its first header block after the engine took the
// stream) refreshes the values without offering the stream a second time.
void StreamNetRequest::SetHeaderValues(long status) {
  ClearAfterRefusedAttempt();
  m_headerStatus = status;
  const char* text = m_headerText.c_str();
  StreamHeaderValues values;
  for (int i = 0; i < kStreamHeaderCount; ++i) values[i].reset(ExtractHeader(text, kStreamHeaderNames[i]));
  SetHeaderSet(std::move(values));
  const char* length = Headers().values[2];
  if (length != nullptr) m_contentLength = ParseContentLength(length);
  char* effective = nullptr;
  if (m_curl != nullptr && m_libcurl->easyGetinfo(m_curl, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK &&
      effective != nullptr && FinalURL() != nullptr)
    ReplaceFinalURL(effective);
  if (State() == kStreamCreated) {
    SetState(kStreamHeaders);
    SetBufferState(kBufferFilled);
  }
  MarkHeadersReady();
}

void StreamNetRequest::OpenWithoutHeaderBlock() {
  if (HeadersReady() || !m_collectingHeaders) return;
  long code = 0;
  m_libcurl->easyGetinfo(m_curl, CURLINFO_RESPONSE_CODE, &code);
  if (code != 403 && !IsInterimOrRedirect(code)) SetHeaderValues(m_options.IsFtp() ? 0 : code);
}

void StreamNetRequest::ClearAfterRefusedAttempt() {
  if (!m_clearOnData) return;
  m_download.Clear();
  m_clearOnData = 0;
  m_skipBytes = 0;
}

size_t StreamNetRequest::StreamCallback(void* data, size_t size, size_t count, void* request) {
  size_t bytes = size * count;
  if (request == nullptr) return bytes;
  StreamNetRequest* r = static_cast<StreamNetRequest*>(request);
  MPLock hold(r->Registry().Lock());
  r->OpenWithoutHeaderBlock();
  r->ClearAfterRefusedAttempt();
  return r->StoreBody(static_cast<const unsigned char*>(data), bytes);
}

// Bytes a restarted transfer repeats are skipped. A buffer that cannot grow
// ends the transfer (write error) and the stream fails, rather than leaving
// a silent gap in the data.
size_t StreamNetRequest::StoreBody(const unsigned char* bytes, size_t count) {
  size_t skip = 0;
  if (m_skipBytes > 0) {
    skip = count < static_cast<size_t>(m_skipBytes) ? count : static_cast<size_t>(m_skipBytes);
    m_skipBytes -= static_cast<int>(skip);
  }
  if (count > skip && !CopyData(bytes + skip, static_cast<int>(count - skip))) return 0;
  return count;
}

bool StreamNetRequest::CopyData(const unsigned char* bytes, int count) {
  m_pacing.CountReceived(count);
  if (State() == kStreamClosed) return true;
  switch (m_download.Append(bytes, count)) {
    case StreamBuffer::Appended::kStored:
      return true;
    case StreamBuffer::Appended::kPastCeiling:
      Refuse(CURLE_FILESIZE_EXCEEDED,
             "body larger than VZ_STREAM_MAX_BYTES (" + std::to_string(m_download.MaxBytes()) + " bytes)");
      return false;
    case StreamBuffer::Appended::kNoMemory:
      break;
  }
  return false;
}

int StreamNetRequest::ConnectedCallback(void* request, char*, char*, int, int) {
  static_cast<StreamNetRequest*>(request)->m_connected = true;
  return CURL_PREREQFUNC_OK;
}

int StreamNetRequest::ProgressCallback(void* request, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  if (request == nullptr) return 0;
  StreamNetRequest* r = static_cast<StreamNetRequest*>(request);
  MPLock hold(r->Registry().Lock());
  return r->m_terminate ? 1 : 0;
}

// ---- The engine thread's calls ----

// Cancelling a completed seekable stream, which is held in state 8 for
// seeking, lets it go as well.
int StreamNetRequest::Terminate() {
  MPLock hold(Registry().Lock());
  if (State() == kStreamClosed) {
    if (!IsHeldForSeeking()) return 0;
    EndHoldForSeeking();
  }
  m_terminate = 1;
  MarkCancelled();
  return 1;
}

void StreamNetRequest::StopTransfer() {
  MPLock hold(Registry().Lock());
  m_terminate = 1;
}

bool StreamNetRequest::IsWorkerRunning() {
  MPLock hold(Registry().Lock());
  return m_running != 0;
}

// Delivery: every function below runs with the registry lock held.

void StreamNetRequest::ReadNext() {
  if (m_terminate) {
    if (m_complete) SetState(kStreamClosed);
    return;
  }
  EI_NetworkBufferInfo* buffer = EngineBuffer();
  if (BufferState() != kBufferWaiting || buffer == nullptr) return;
  int waiting = m_download.Length() - m_download.Sent();
  if (waiting <= 0) {
    if (m_complete) SetState(kStreamComplete);
    return;
  }
  if (m_isMedia && !m_complete && m_pacing.HoldsBack(waiting)) return;
  int count = m_download.Deliver(buffer->data, buffer->capacity);
  buffer->length = static_cast<unsigned int>(count);
  SetBufferState(kBufferFilled);
  SetState(kStreamTransferring);
  m_pacing.Delivered(count == waiting);
}

int StreamNetRequest::SeekBuffer(int offset, EI_NetworkBufferInfo* buffer) {
  if (!m_download.SeekTo(offset)) return 0;
  EndHoldForSeeking();
  LoadBuffer(buffer);
  SetState(kStreamTransferring);
  return 1;
}

unsigned long StreamNetRequest::GetBytesLoaded() { return static_cast<unsigned long>(m_download.Length()); }

// Only a successful response completes by its length: the body of an error
// response is delivered, and the stream then fails with that status.
int StreamNetRequest::CheckComplete() {
  if (m_headerStatus < 200 || m_headerStatus > 299 || m_contentLength == 0 ||
      static_cast<unsigned int>(m_contentLength) > static_cast<unsigned int>(m_download.Sent()))
    return 0;
  SetResultCode(200);
  SetState(kStreamComplete);
  SetBufferState(kBufferWaiting);
  return 1;
}

}  // namespace vz
