#include "net/CurlLibrary.h"

#include <dlfcn.h>

#include "util/Settings.h"

namespace vz {

const CurlLibrary* CurlLibrary::Process(std::string* why) {
  static const CurlLibrary library(settings::Get("VZ_CURL_LIBRARY"));
  if (library.IsLoaded()) return &library;
  *why = library.Failure();
  return nullptr;
}

CurlLibrary::CurlLibrary(const std::string& name) : m_name(name) {
  if (!Load()) m_library.Close();
}

bool CurlLibrary::Load() {
  // libcurl stays mapped once its handle is closed: a worker may still be in
  // a transfer while the process exits, and this library loaded again finds
  // libcurl set up in place.
  if (!m_library.Open(m_name.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) {
    m_failure = "cannot load " + m_name + ": " + m_library.Error();
    return false;
  }
  decltype(&curl_global_init) globalInit = nullptr;
  if (!(Resolve("curl_global_init", &globalInit) && Resolve("curl_easy_init", &easyInit) &&
        Resolve("curl_easy_setopt", &easySetopt) && Resolve("curl_easy_perform", &easyPerform) &&
        Resolve("curl_easy_getinfo", &easyGetinfo) && Resolve("curl_easy_cleanup", &easyCleanup) &&
        Resolve("curl_easy_strerror", &easyStrerror) && Resolve("curl_slist_append", &slistAppend) &&
        Resolve("curl_slist_free_all", &slistFreeAll)))
    return false;
  CURLcode setUp = globalInit(CURL_GLOBAL_ALL);
  if (setUp != CURLE_OK) {
    m_failure = "cannot load " + m_name + ": global set-up failed: " + easyStrerror(setUp);
    return false;
  }
  return true;
}

template <typename Function>
bool CurlLibrary::Resolve(const char* symbol, Function* function) {
  *function = m_library.Find<Function>(symbol);
  if (*function == nullptr) m_failure = "cannot load " + m_name + ": it lacks " + symbol;
  return *function != nullptr;
}

}  // namespace vz
