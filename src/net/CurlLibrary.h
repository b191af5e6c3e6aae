#pragma once
// libcurl, loaded at the first network stream rather than linked: libcurl
// and what it brings (TLS, HTTP/2, compression and name libraries) are most
// of the library's load time, and a device may never open a network stream
// in a run. The headers still give the types and constants.
#include <curl/curl.h>

#include <string>

#include "util/SharedLibrary.h"

namespace vz {

class CurlLibrary {
 public:
  // The process's libcurl (the VZ_CURL_LIBRARY setting names it), loaded and
  // set up by the first caller on any thread; the others wait for that. Null
  // when it could not be loaded; `why` then names the library and says what
  // went wrong.
  static const CurlLibrary* Process(std::string* why);

  // Opens `name`, finds every function the streams use and runs libcurl's
  // global set-up, which must come before any other call. The library is
  // never unmapped, even when this object goes.
  explicit CurlLibrary(const std::string& name);
  CurlLibrary(const CurlLibrary&) = delete;
  CurlLibrary& operator=(const CurlLibrary&) = delete;

  bool IsLoaded() const { return m_failure.empty(); }
  // Why the load failed, naming the library; empty after a success.
  const std::string& Failure() const { return m_failure; }

  decltype(&curl_easy_init) easyInit = nullptr;
  decltype(&curl_easy_setopt) easySetopt = nullptr;
  decltype(&curl_easy_perform) easyPerform = nullptr;
  decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
  decltype(&curl_easy_cleanup) easyCleanup = nullptr;
  decltype(&curl_easy_strerror) easyStrerror = nullptr;
  decltype(&curl_slist_append) slistAppend = nullptr;
  decltype(&curl_slist_free_all) slistFreeAll = nullptr;

 private:
  bool Load();
  template <typename Function>
  bool Resolve(const char* symbol, Function* function);

  const std::string m_name;
  SharedLibrary m_library;
  std::string m_failure;
};

}  // namespace vz
