// The network worker: one thread per stream, one or more transfer attempts.
#include "net/StreamNetRequest.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "android/log.h"
#include "net/StreamFileRequest.h"
#include "net/StreamObject.h"
#include "net/StreamText.h"
#include "util/Settings.h"
#include "util/StringHelpers.h"

namespace vz {

#define STREAM_LOG(...) __android_log_print(ANDROID_LOG_INFO, "morvastream", __VA_ARGS__)

namespace {

const char kUserAgent[] =
    "Mozilla/5.0 (Macintosh; U; Intel Mac OS X 10_5_7; en-us) AppleWebKit/530.17 (KHTML, like "
    "Gecko) Version/4.0 Safari/530.17";
const int kMaxForbiddenRetries = 19;
const int kMaxTimeoutRestarts = 2;
// Restarts of a failed video-service transfer: bounded, and spaced out so
// that a server that keeps failing is not hammered.
const int kMaxFatalRestarts = 5;
const int kFatalRestartPauseMs = 200;
const long kMaxRedirects = 30;
const long kReceiveBufferSize = 256 * 1024;
const long kDefaultConnectTimeout = 30;
const long long kDefaultMaxBytes = 512ll << 20;

// The download buffer is indexed by int: no ceiling beyond INT_MAX.
long long StreamMaxBytes() {
  long long bytes = vz::settings::GetInt("VZ_STREAM_MAX_BYTES", 0);
  if (bytes <= 0) bytes = kDefaultMaxBytes;
  return bytes < INT_MAX ? bytes : INT_MAX;
}

char* DecodedCopy(const char* text) {
  if (text == nullptr) return nullptr;
  char* copy = new char[std::strlen(text) + 1];
  StreamFileRequest::DecodeURLToLocal(copy, text);
  return copy;
}

// The POST body followed by one zero byte; null without a body.
unsigned char* BodyCopy(const unsigned char* body, unsigned int length) {
  if (body == nullptr || length == 0) return nullptr;
  unsigned char* copy = new unsigned char[length + 1];
  std::memcpy(copy, body, length);
  copy[length] = 0;
  return copy;
}

}  // namespace

struct StreamNetRequest::RunCounters {
  int forbidden = 0;
  int timeouts = 0;
  int fatalRestarts = 0;
};

StreamNetRequest::StreamNetRequest(VZ_Object* engine, EI_URLStreamInfo* info, unsigned short id,
                                   StreamObject* owner)
    : StreamRequest(engine, info, id, owner),
      m_scheme(CreateStr(info->scheme)),
      m_host(DecodedCopy(info->host)),
      m_port(static_cast<unsigned short>(info->port)),
      m_postData(BodyCopy(info->postData, info->postDataLength)),
      m_postDataLength(info->postDataLength),
      m_contentLength(0),
      m_version(CopyHeaderValue(info->playerVersion)),
      m_buffer(nullptr),
      m_bufLen(0),
      m_bufSent(0),
      m_bufCapacity(0),
      m_isAMF(static_cast<unsigned short>(info->isAMF)),
      m_curl(nullptr),
      m_windowBytes(0),
      m_windowStart(0),
      m_bytesPerSecond(0),
      m_prebufferFactor(0),
      m_contentType(CopyHeaderValue(info->contentType)),
      m_terminate(0),
      m_running(0),
      m_prebufferActive(0),
      m_prebufferThreshold(0),
      m_isMedia(static_cast<unsigned short>(info->isMedia) != 0 ? 1 : 0),
      m_clearOnData(0),
      m_skipBytes(0),
      m_maxBytes(StreamMaxBytes()) {}

// Only the last reference destroys a request, and a worker gives its
// reference back after it has finished with the request, so nothing here
// needs to wait for the worker.
StreamNetRequest::~StreamNetRequest() {
  delete[] m_scheme;
  delete[] m_host;
  delete[] m_postData;
  ReleaseBufferMemory();
  delete[] m_version;
  delete[] m_contentType;
  if (m_headerText != nullptr) delete[] m_headerText->text;
  delete m_headerText;
}

// The worker's reference, its running flag and the registry's worker count
// are all taken before the thread exists, so no destruction or Cleanup can
// slip in between creation and the worker's first step.
int StreamNetRequest::Start() {
  MPLock hold(m_owner->m_lock);
  m_prebufferThreshold = 400000;
  m_prebufferActive = 1;
  AddRef();
  m_running = 1;
  m_owner->WorkerStarting();
  int error = pthread_create(&m_thread, nullptr, ThreadEntry, static_cast<Thread*>(this));
  if (error == 0) return 1;
  errno = error;
  std::perror("Thread Creation Failed:");
  m_running = 0;
  m_owner->WorkerNotStarted();
  m_cancelled = 1;  // SI_OpenURLStream reports 0; the next tick removes it
  Release();
  return 0;
}

void StreamNetRequest::Run() {
  RunCounters counters;
  while (ShouldRun() && Attempt(counters) == Next::Restart) {
  }
  FinishRun();
}

bool StreamNetRequest::ShouldRun() {
  MPLock hold(m_owner->m_lock);
  return !m_owner->m_closing && !m_terminate;
}

// The worker's last action, under the lock: clear the running flag, give
// back the reference (which may destroy the request) and sign off with the
// registry, which joins the thread later. Nothing of the request is used
// after the release.
void StreamNetRequest::FinishRun() {
  StreamObject* owner = m_owner;
  MPLock hold(owner->m_lock);
  m_running = 0;
  Release();
  owner->WorkerFinished(pthread_self());
}

StreamNetRequest::Next StreamNetRequest::Attempt(RunCounters& counters) {
  char url[kStreamURLSize];
  BuildURL(url);
  m_curl = curl_easy_init();
  if (m_curl == nullptr) {
    Fail(CURLE_FAILED_INIT);
    return Next::End;
  }
  m_requestHeaders = BuildHeaderList();
  SetOptions(url);
  {
    MPLock hold(m_owner->m_lock);
    m_windowStart = getMSec();
  }
  m_connected = false;
  m_errorText[0] = '\0';
  CURLcode result = curl_easy_perform(m_curl);
  {
    MPLock hold(m_owner->m_lock);
    if (result == CURLE_OK) OpenWithoutHeaderBlock();
    curl_easy_setopt(m_curl, CURLOPT_HEADERFUNCTION, nullptr);
    curl_easy_setopt(m_curl, CURLOPT_HEADERDATA, nullptr);
    delete[] m_headerText->text;
    delete m_headerText;
    m_headerText = nullptr;
  }
  return OnTransferDone(result, counters, url);
}

void StreamNetRequest::BuildURL(char* url) {
  BuildStreamURL(m_scheme, m_host, m_port, m_path, url);
  MPLock hold(m_owner->m_lock);
  delete[] m_url;
  m_url = CreateStr(url);
  delete[] m_finalURL;
  m_finalURL = CreateStr(url);
}

struct curl_slist* StreamNetRequest::BuildHeaderList() const {
  std::string version = std::string("x-morva-version: ") + (m_version != nullptr ? m_version : "");
  struct curl_slist* list = curl_slist_append(nullptr, version.c_str());
  list = curl_slist_append(list, "Accept-Encoding: identity; q=1");
  // The declared length is the body actually sent: none means 0.
  std::string length =
      "Content-length: " + std::to_string(m_postData != nullptr ? m_postDataLength : 0u);
  if (m_contentType != nullptr) {
    list = curl_slist_append(list, (std::string("Content-type: ") + m_contentType).c_str());
    list = curl_slist_append(list, length.c_str());
  } else if (m_postData != nullptr && m_isAMF) {
    list = curl_slist_append(list, "Content-type: application/x-amf");
  } else if (m_postData != nullptr) {
    list = curl_slist_append(list, "Content-type: application/x-www-form-urlencoded");
    list = curl_slist_append(list, length.c_str());
  }
  return list;
}

void StreamNetRequest::SetOptions(const char* url) {
  CURL* c = m_curl;
  curl_easy_setopt(c, CURLOPT_REFERER, url);  // the request names itself as referrer
  curl_easy_setopt(c, CURLOPT_URL, url);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &StreamNetRequest::StreamCallback);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(c, CURLOPT_USERAGENT, kUserAgent);
  {
    MPLock hold(m_owner->m_lock);
    m_headerText = new StreamHeaderText{new char[1]{'\0'}, 0};
  }
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &StreamNetRequest::WriteHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, this);
  if (m_postData != nullptr) {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, m_postData);
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(m_postDataLength));
  }
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, m_requestHeaders);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &StreamNetRequest::ProgressCallback);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, this);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // Larger reads mean fewer write callbacks, each of which takes the lock.
  curl_easy_setopt(c, CURLOPT_BUFFERSIZE, kReceiveBufferSize);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, vz::settings::GetInt("VZ_LOW_SPEED_TIME", 60));
  // Without a connect limit a listener that never completes the handshake
  // holds the stream for libcurl's default of 300 s.
  long connectTimeout = vz::settings::GetInt("VZ_CONNECT_TIMEOUT", kDefaultConnectTimeout);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, connectTimeout > 0 ? connectTimeout : kDefaultConnectTimeout);
  curl_easy_setopt(c, CURLOPT_PREREQFUNCTION, &StreamNetRequest::ConnectedCallback);
  curl_easy_setopt(c, CURLOPT_PREREQDATA, this);
  // An announced length past the ceiling fails before any body arrives;
  // StreamCallback holds the line for bodies of unknown length.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(m_maxBytes));
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, m_errorText);
  // Redirects stay within the three schemes and end after a fixed number,
  // so a loop fails the stream instead of running for ever.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https,ftp");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https,ftp");
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, kMaxRedirects);
  std::string caFile = vz::settings::Get("VZ_CA_FILE");
  if (!caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, caFile.c_str());
}

void StreamNetRequest::ReleaseTransfer() {
  curl_slist_free_all(m_requestHeaders);
  m_requestHeaders = nullptr;
  if (m_curl != nullptr) curl_easy_cleanup(m_curl);
  m_curl = nullptr;
}

std::string StreamNetRequest::FinalURL() {
  MPLock hold(m_owner->m_lock);
  return m_finalURL != nullptr ? m_finalURL : "";
}

void StreamNetRequest::Refuse(int code, const std::string& why) {
  if (m_refusal != 0) return;
  m_refusal = code;
  m_refusalText = why;
}

// The line names the stream by its engine id so that a host can tie it to
// the stream it opened; the text is libcurl's own where it gave one.
void StreamNetRequest::LogFailure(CURLcode result) {
  std::string text;
  {
    MPLock hold(m_owner->m_lock);
    text = m_refusalText;
  }
  if (text.empty()) text = m_errorText[0] != '\0' ? m_errorText : curl_easy_strerror(result);
  __android_log_print(ANDROID_LOG_ERROR, "morvastream", "stream %d: %s", m_id, text.c_str());
}

void StreamNetRequest::Fail(int code) {
  MPLock hold(m_owner->m_lock);
  if (m_state == kStreamComplete || m_state == kStreamClosed) return;
  m_state = kStreamFailed;
  m_result_code = code;
}

// A restarted transfer asks for the resource again from its first byte; the
// bytes already stored are not stored twice.
void StreamNetRequest::PrepareRestart() {
  MPLock hold(m_owner->m_lock);
  m_skipBytes = m_bufLen;
}

void StreamNetRequest::PauseBeforeRestart() {
  for (int waited = 0; waited < kFatalRestartPauseMs && ShouldRun(); waited += 10) usleep(10000);
}

StreamNetRequest::Next StreamNetRequest::OnTransferDone(CURLcode result, RunCounters& counters,
                                                        const char* url) {
  {
    MPLock hold(m_owner->m_lock);
    if (m_refusal != 0) result = static_cast<CURLcode>(m_refusal);
  }
  if (result == CURLE_OK || result == CURLE_ABORTED_BY_CALLBACK) {
    long code = 0;
    curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &code);
    // FTP reports its own completion codes (226, 250); a completed FTP
    // transfer is a success like an HTTP 200.
    if (result == CURLE_OK && StrEqualNoCase(m_scheme, "ftp://")) code = 200;
    {
      MPLock hold(m_owner->m_lock);
      m_result_code = static_cast<int>(code);
    }
    STREAM_LOG("StreamNetRequest::Run() id:%d, m_result_code=%d, url:%s", m_id, static_cast<int>(code), url);
    return OnResponseCode(code, counters);
  }
  // Only a slow transfer is restarted: a connection that did not come about
  // within VZ_CONNECT_TIMEOUT fails the stream at once.
  if (result == CURLE_OPERATION_TIMEDOUT && m_connected) {
    bool restart;
    {
      MPLock hold(m_owner->m_lock);
      restart = !m_terminate && ++counters.timeouts <= kMaxTimeoutRestarts && !m_opened;
    }
    if (restart) {
      STREAM_LOG("Timeout - Restart streaming. Error #%d", counters.timeouts);
      PrepareRestart();
      ReleaseTransfer();
      return Next::Restart;
    }
  }
  return OnTransferError(result, counters, url);
}

StreamNetRequest::Next StreamNetRequest::OnResponseCode(long code, RunCounters& counters) {
  if (code == 403) {
    bool retry;
    {
      MPLock hold(m_owner->m_lock);
      retry = ++counters.forbidden <= kMaxForbiddenRetries && !m_opened;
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
    if (code >= 400 && checkIfYoutubeVideo(FinalURL().c_str())) m_owner->notifyErr("m_result_code=400||500");
    Fail(static_cast<int>(code));
    return Next::End;
  }
  {
    MPLock hold(m_owner->m_lock);
    m_complete = 1;
    if (m_owner->m_closing) m_result_code = 500;
  }
  ReleaseTransfer();
  return Next::End;
}

StreamNetRequest::Next StreamNetRequest::OnTransferError(CURLcode result, RunCounters& counters,
                                                         const char* url) {
  bool restart;
  int bufLen, bufSent;
  std::string finalURL = FinalURL();
  {
    MPLock hold(m_owner->m_lock);
    bufLen = m_bufLen;
    bufSent = m_bufSent;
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
    m_owner->notifyErr("CURLE_COULDNT_CONNECT|CURLE_OPERATION_TIMEDOUT");
  else
    STREAM_LOG("Fatal errors occurred: id:%d code:%d url:%s", m_id, static_cast<int>(result), url);
  Fail(static_cast<int>(result));
  return Next::End;
}

}  // namespace vz
