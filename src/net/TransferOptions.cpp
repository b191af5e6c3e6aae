/*
 * Copies what a stream request needs out of the engine's info, then turns it into libcurl options
 * on a handle. Apply runs the steps in order: it notes the library, builds the header list, and
 * sets the request, the callbacks and the limits. libcurl keeps pointers to the header list and
 * the POST body rather than copies, so this object must outlive the transfer. The list is freed by
 * ReleaseHeaders, at the latest from the destructor.
 */
#include "net/TransferOptions.h"

#include <cstring>
#include <string>

#include "net/StreamText.h"
#include "util/Settings.h"
#include "util/StringHelpers.h"
#include "util/UrlEscapes.h"

namespace vz {

namespace {

const char kUserAgent[] =
    "Mozilla/5.0 (Macintosh; U; Intel Mac OS X 10_5_7; en-us) AppleWebKit/530.17 (KHTML, like "
    "Gecko) Version/4.0 Safari/530.17";
const long kMaxRedirects = 30;
const long kReceiveBufferSize = 256 * 1024;
const long kDefaultConnectTimeout = 30;

std::unique_ptr<char[]> DecodedCopy(const char* text) {
  if (text == nullptr) return nullptr;
  // Sized for the undecoded text and its terminator, which is enough as long as decoding never
  // lengthens the text.
  auto copy = std::make_unique<char[]>(std::strlen(text) + 1);
  DecodeUrlEscapes(copy.get(), text);
  return copy;
}

// The POST body followed by one zero byte; null without a body.
std::unique_ptr<unsigned char[]> BodyCopy(const unsigned char* body, unsigned int length) {
  if (body == nullptr || length == 0) return nullptr;
  // make_unique zeroes the array, which supplies the closing zero byte without a separate write.
  auto copy = std::make_unique<unsigned char[]>(length + 1);
  std::memcpy(copy.get(), body, length);
  return copy;
}

}  // namespace

// Everything is copied or converted here, so info isn't needed afterwards. The version and content
// type are cut at a line break because they become header lines. m_postDataLength keeps the given
// length even when there is no body, so later code tests m_postData first.
TransferOptions::TransferOptions(const EI_URLStreamInfo& info)
    : m_scheme(CreateStr(info.scheme)),
      m_host(DecodedCopy(info.host)),
      m_port(static_cast<unsigned short>(info.port)),
      m_postData(BodyCopy(info.postData, info.postDataLength)),
      m_postDataLength(info.postDataLength),
      m_version(CopyHeaderValue(info.playerVersion)),
      m_contentType(CopyHeaderValue(info.contentType)),
      m_isAMF(static_cast<unsigned short>(info.isAMF) != 0) {}

TransferOptions::~TransferOptions() { ReleaseHeaders(); }

void TransferOptions::BuildURL(const char* path, char* url) const {
  BuildStreamURL(m_scheme.get(), m_host.get(), m_port, path, url);
}

bool TransferOptions::IsFtp() const { return StrEqualNoCase(m_scheme.get(), "ftp://"); }

// The library pointer is set first because every helper calls through it, and the list must exist
// before ApplyRequest hands it over. Applying again needs ReleaseHeaders first, since the old list
// pointer is overwritten. errorText must stay valid for as long as the handle may write to it.
void TransferOptions::Apply(const CurlLibrary& libcurl, CURL* curl, const char* url,
                            const TransferCallbacks& callbacks, long long maxBytes, char* errorText) {
  m_libcurl = &libcurl;
  m_headerList = BuildHeaderList();
  ApplyRequest(curl, url);
  ApplyCallbacks(curl, callbacks);
  ApplyLimits(curl, maxBytes);
  m_libcurl->easySetopt(curl, CURLOPT_ERRORBUFFER, errorText);
}

// Call this only once the handle no longer uses the list. An object that was never applied has no
// list and returns before touching m_libcurl; clearing the pointer makes a repeated call harmless.
void TransferOptions::ReleaseHeaders() {
  if (m_headerList == nullptr) return;
  m_libcurl->slistFreeAll(m_headerList);
  m_headerList = nullptr;
}

// slistAppend copies each string, so the temporaries may go. A given content type is sent with a
// length even without a body, then "Content-length: 0". An AMF body gets its type only, and
// libcurl adds the length from CURLOPT_POSTFIELDSIZE. Other bodies are labelled as form data, with
// a length. With neither type nor body, just the first two lines go out.
struct curl_slist* TransferOptions::BuildHeaderList() const {
  std::string version = std::string("x-morva-version: ") + (m_version != nullptr ? m_version.get() : "");
  struct curl_slist* list = m_libcurl->slistAppend(nullptr, version.c_str());
  list = m_libcurl->slistAppend(list, "Accept-Encoding: identity; q=1");
  // The declared length is the body actually sent: none means 0.
  std::string length =
      "Content-length: " + std::to_string(m_postData != nullptr ? m_postDataLength : 0u);
  if (m_contentType != nullptr) {
    list = m_libcurl->slistAppend(list, (std::string("Content-type: ") + m_contentType.get()).c_str());
    list = m_libcurl->slistAppend(list, length.c_str());
  } else if (m_postData != nullptr && m_isAMF) {
    list = m_libcurl->slistAppend(list, "Content-type: application/x-amf");
  } else if (m_postData != nullptr) {
    list = m_libcurl->slistAppend(list, "Content-type: application/x-www-form-urlencoded");
    list = m_libcurl->slistAppend(list, length.c_str());
  }
  return list;
}

void TransferOptions::ApplyRequest(CURL* curl, const char* url) {
  m_libcurl->easySetopt(curl, CURLOPT_REFERER, url);  // the request names itself as referrer
  m_libcurl->easySetopt(curl, CURLOPT_URL, url);
  m_libcurl->easySetopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  m_libcurl->easySetopt(curl, CURLOPT_USERAGENT, kUserAgent);
  if (m_postData != nullptr) {
    m_libcurl->easySetopt(curl, CURLOPT_POST, 1L);
    m_libcurl->easySetopt(curl, CURLOPT_POSTFIELDS, m_postData.get());
    // The explicit size lets the body contain zero bytes; without it libcurl would measure the
    // body with strlen.
    m_libcurl->easySetopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(m_postDataLength));
  }
  m_libcurl->easySetopt(curl, CURLOPT_HTTPHEADER, m_headerList);
  std::string caFile = vz::settings::Get("VZ_CA_FILE");
  // With no file configured, libcurl keeps its built-in choice of certificates. The local string
  // may go out of scope because libcurl copies it.
  if (!caFile.empty()) m_libcurl->easySetopt(curl, CURLOPT_CAINFO, caFile.c_str());
}

void TransferOptions::ApplyCallbacks(CURL* curl, const TransferCallbacks& callbacks) {
  m_libcurl->easySetopt(curl, CURLOPT_WRITEFUNCTION, callbacks.body);
  m_libcurl->easySetopt(curl, CURLOPT_WRITEDATA, callbacks.user);
  m_libcurl->easySetopt(curl, CURLOPT_HEADERFUNCTION, callbacks.header);
  m_libcurl->easySetopt(curl, CURLOPT_HEADERDATA, callbacks.user);
  // Progress reporting is off by default, and the progress callback would never run without this.
  m_libcurl->easySetopt(curl, CURLOPT_NOPROGRESS, 0L);
  m_libcurl->easySetopt(curl, CURLOPT_XFERINFOFUNCTION, callbacks.progress);
  m_libcurl->easySetopt(curl, CURLOPT_XFERINFODATA, callbacks.user);
  // Called once the connection is up and before the request is sent, so the callback can still
  // refuse the transfer.
  m_libcurl->easySetopt(curl, CURLOPT_PREREQFUNCTION, callbacks.connected);
  m_libcurl->easySetopt(curl, CURLOPT_PREREQDATA, callbacks.user);
  // Transfers run on worker threads, where libcurl must not use signals for its timeouts.
  m_libcurl->easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
}

void TransferOptions::ApplyLimits(CURL* curl, long long maxBytes) {
  // Larger reads mean fewer write callbacks, each of which takes the lock.
  m_libcurl->easySetopt(curl, CURLOPT_BUFFERSIZE, kReceiveBufferSize);
  m_libcurl->easySetopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  // Together with the limit above, this ends a transfer that averages under one byte per second
  // for the whole period, 60 seconds unless set otherwise.
  m_libcurl->easySetopt(curl, CURLOPT_LOW_SPEED_TIME, vz::settings::GetInt("VZ_LOW_SPEED_TIME", 60));
  // Without a connect limit a listener that never completes the handshake
  // holds the stream for libcurl's default of 300 s.
  long connectTimeout = vz::settings::GetInt("VZ_CONNECT_TIMEOUT", kDefaultConnectTimeout);
  // Zero would bring back libcurl's own default, so values of zero or less become 30: a setting of
  // 10 stays 10, and -5 gives 30.
  m_libcurl->easySetopt(curl, CURLOPT_CONNECTTIMEOUT, connectTimeout > 0 ? connectTimeout : kDefaultConnectTimeout);
  // An announced length past the ceiling fails before any body arrives; the
  // write callback holds the line for bodies of unknown length.
  m_libcurl->easySetopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
  // Redirects stay within the three schemes and end after a fixed number,
  // so a loop fails the stream instead of running for ever.
  m_libcurl->easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,ftp");
  m_libcurl->easySetopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https,ftp");
  m_libcurl->easySetopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
}

}  // namespace vz
