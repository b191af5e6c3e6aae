#pragma once
// What a network stream asks of its server, as libcurl options: the URL, the
// request headers and body, the callbacks, and the limits that keep a stuck
// or endless transfer from holding the stream.
#include <curl/curl.h>

#include <memory>

#include "net/CurlLibrary.h"
#include "vorazaduz/Streams.h"

namespace vz {

// libcurl's callbacks of one transfer; each is given `user`.
struct TransferCallbacks {
  size_t (*header)(void* data, size_t size, size_t count, void* user);
  size_t (*body)(void* data, size_t size, size_t count, void* user);
  int (*progress)(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
  // Called once the connection of an attempt stands, before its request.
  int (*connected)(void* user, char*, char*, int, int);
  void* user;
};

class TransferOptions {
 public:
  explicit TransferOptions(const EI_URLStreamInfo& info);
  ~TransferOptions();
  TransferOptions(const TransferOptions&) = delete;
  TransferOptions& operator=(const TransferOptions&) = delete;

  // The URL of `path` on the stream's server, into `url` (kStreamURLSize
  // bytes).
  void BuildURL(const char* path, char* url) const;
  bool IsFtp() const;
  // Sets every option of one attempt at `url` through `libcurl`. The request
  // header list it makes is kept until ReleaseHeaders, after the attempt.
  // libcurl writes its error text into `errorText` (CURL_ERROR_SIZE bytes).
  void Apply(const CurlLibrary& libcurl, CURL* curl, const char* url, const TransferCallbacks& callbacks,
             long long maxBytes, char* errorText);
  void ReleaseHeaders();

 private:
  struct curl_slist* BuildHeaderList() const;
  void ApplyRequest(CURL* curl, const char* url);
  void ApplyCallbacks(CURL* curl, const TransferCallbacks& callbacks);
  void ApplyLimits(CURL* curl, long long maxBytes);

  std::unique_ptr<char[]> m_scheme;
  std::unique_ptr<char[]> m_host;  // percent escapes decoded
  unsigned short m_port;
  std::unique_ptr<unsigned char[]> m_postData;  // zero-terminated; null without a body
  unsigned int m_postDataLength;
  std::unique_ptr<char[]> m_version;
  std::unique_ptr<char[]> m_contentType;
  bool m_isAMF;
  const CurlLibrary* m_libcurl = nullptr;  // the one of the last Apply
  struct curl_slist* m_headerList = nullptr;  // one attempt's
};

}  // namespace vz
