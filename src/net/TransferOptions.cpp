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
  auto copy = std::make_unique<char[]>(std::strlen(text) + 1);
  DecodeUrlEscapes(copy.get(), text);
  return copy;
}

// The POST body followed by one zero byte; null without a body.
std::unique_ptr<unsigned char[]> BodyCopy(const unsigned char* body, unsigned int length) {
  if (body == nullptr || length == 0) return nullptr;
  auto copy = std::make_unique<unsigned char[]>(length + 1);
  std::memcpy(copy.get(), body, length);
  return copy;
}

}  // namespace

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

void TransferOptions::Apply(CURL* curl, const char* url, const TransferCallbacks& callbacks,
                            long long maxBytes, char* errorText) {
  m_headerList = BuildHeaderList();
  ApplyRequest(curl, url);
  ApplyCallbacks(curl, callbacks);
  ApplyLimits(curl, maxBytes);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
}

void TransferOptions::ReleaseHeaders() {
  curl_slist_free_all(m_headerList);
  m_headerList = nullptr;
}

struct curl_slist* TransferOptions::BuildHeaderList() const {
  std::string version = std::string("x-morva-version: ") + (m_version != nullptr ? m_version.get() : "");
  struct curl_slist* list = curl_slist_append(nullptr, version.c_str());
  list = curl_slist_append(list, "Accept-Encoding: identity; q=1");
  // The declared length is the body actually sent: none means 0.
  std::string length =
      "Content-length: " + std::to_string(m_postData != nullptr ? m_postDataLength : 0u);
  if (m_contentType != nullptr) {
    list = curl_slist_append(list, (std::string("Content-type: ") + m_contentType.get()).c_str());
    list = curl_slist_append(list, length.c_str());
  } else if (m_postData != nullptr && m_isAMF) {
    list = curl_slist_append(list, "Content-type: application/x-amf");
  } else if (m_postData != nullptr) {
    list = curl_slist_append(list, "Content-type: application/x-www-form-urlencoded");
    list = curl_slist_append(list, length.c_str());
  }
  return list;
}

void TransferOptions::ApplyRequest(CURL* curl, const char* url) {
  curl_easy_setopt(curl, CURLOPT_REFERER, url);  // the request names itself as referrer
  curl_easy_setopt(curl, CURLOPT_URL, url);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
  if (m_postData != nullptr) {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, m_postData.get());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(m_postDataLength));
  }
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, m_headerList);
  std::string caFile = vz::settings::Get("VZ_CA_FILE");
  if (!caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
}

void TransferOptions::ApplyCallbacks(CURL* curl, const TransferCallbacks& callbacks) {
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, callbacks.body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, callbacks.user);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, callbacks.header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, callbacks.user);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, callbacks.progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, callbacks.user);
  curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, callbacks.connected);
  curl_easy_setopt(curl, CURLOPT_PREREQDATA, callbacks.user);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
}

void TransferOptions::ApplyLimits(CURL* curl, long long maxBytes) {
  // Larger reads mean fewer write callbacks, each of which takes the lock.
  curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kReceiveBufferSize);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, vz::settings::GetInt("VZ_LOW_SPEED_TIME", 60));
  // Without a connect limit a listener that never completes the handshake
  // holds the stream for libcurl's default of 300 s.
  long connectTimeout = vz::settings::GetInt("VZ_CONNECT_TIMEOUT", kDefaultConnectTimeout);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, connectTimeout > 0 ? connectTimeout : kDefaultConnectTimeout);
  // An announced length past the ceiling fails before any body arrives; the
  // write callback holds the line for bodies of unknown length.
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
  // Redirects stay within the three schemes and end after a fixed number,
  // so a loop fails the stream instead of running for ever.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,ftp");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https,ftp");
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
}

}  // namespace vz
