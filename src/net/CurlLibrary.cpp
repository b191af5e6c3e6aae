#include "net/CurlLibrary.h"

#include <dlfcn.h>

#include <mutex>

#include "util/Settings.h"

namespace vz {

const CurlLibrary* CurlLibrary::Process(std::string* why) {
  static std::once_flag once;
  static const CurlLibrary* library = nullptr;
  // Never deleted: closing libcurl at exit would pull its code from under a
  // worker that is still in a transfer.
  std::call_once(once, [] { library = new CurlLibrary(settings::Get("VZ_CURL_LIBRARY")); });
  if (library->IsLoaded()) return library;
  *why = library->Failure();
  return nullptr;
}

CurlLibrary::CurlLibrary(const std::string& name) : m_name(name) {
  if (!Load()) m_library.Close();
}

bool CurlLibrary::Load() {
  if (!m_library.Open(m_name.c_str(), RTLD_NOW | RTLD_LOCAL)) {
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
