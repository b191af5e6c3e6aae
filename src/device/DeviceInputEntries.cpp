// Input, error, debug and external-API entry points: each forwards to the
// host or to a callback the host stored.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "android/log.h"
#include "si/SIInterface.h"
#include "util/Settings.h"
#include "util/Trace.h"

using namespace vz;

namespace {

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};

// The engine's debug log file, written only when the setting VZ_DEBUG_FILE
// names one. Engine thread only.
bool s_debugOff = false;  // set for good once the file is found switched off or unopenable
std::unique_ptr<FILE, FileCloser> s_debugFile;

}  // namespace

int SIInterface::SI_GetURL(VZ_Object* handle, EI_GetURLCallInfo* info) {
  WMClientInterface* host = HostOf(handle);
  if (host == nullptr) return 0;
  Trace(host, "SI_GetURL\r\n");
  host->getURL(info);
  return 0;
}

void SIInterface::SI_Debug(VZ_Object*, const char* message, long) {
  if (s_debugOff || message == nullptr) return;
  if (!s_debugFile) {
    std::string path = vz::settings::Get("VZ_DEBUG_FILE");
    if (!path.empty()) s_debugFile.reset(std::fopen(path.c_str(), "w"));
    if (!s_debugFile) {
      s_debugOff = true;
      return;
    }
  }
  std::fprintf(s_debugFile.get(), "%s\n", message);
  std::fflush(s_debugFile.get());
}

void SIInterface::SI_NotifyError(VZ_Object* handle, short code) {
  WMClientInterface* host = HostOf(handle);
  if (host != nullptr) {
    Trace(host, "SI_NotifyError\r\n");
    host->notifyError(code);
  }
  __android_log_print(ANDROID_LOG_DEBUG, "FONT",
                      "WARNING: **************************** Detect LXEngine error %d "
                      "****************************",
                      code);
}

void SIInterface::SI_GetInputText(VZ_Object* handle, const EI_Text* a, const EI_Text* b,
                                  unsigned short c, unsigned short d) {
  WMClientInterface* host = HostOf(handle);
  if (host == nullptr || a == nullptr) return;
  Trace(host, "SI_GetInputText\r\n");
  host->getInputText(a, b, c, d);
}

short SIInterface::SI_IsKeyToggled(VZ_Object* handle, EI_KeyCode key) {
  WMClientInterface* host = HostOf(handle);
  if (host == nullptr) return 0;
  Trace(host, "SI_IsKeyToggled\r\n");
  return static_cast<short>(host->isKeyToggled(key));
}

int SIInterface::SI_EnableIME(VZ_Object* handle, EI_TextField* field) {
  WMClientInterface* host = HostOf(handle);
  if (host == nullptr) return 0;
  Trace(host, "SI_EnableIME\r\n");
  return host->enableIME(field);
}

int SIInterface::SI_DisableIME(VZ_Object* handle) {
  WMClientInterface* host = HostOf(handle);
  if (host == nullptr) return 0;
  Trace(host, "SI_DisableIME\r\n");
  return host->disableIME();
}

void SIInterface::SI_InvalidateIME(VZ_Object* handle, short value) {
  WMClientInterface* host = HostOf(handle);
  if (host == nullptr) return;
  Trace(host, "SI_InvalidateIME\r\n");
  host->invalidateIME(value);
}

int SIInterface::SI_EvalJS(VZ_Object* handle, const char* script) {
  WMClientInterface* host = HostOf(handle);
  if (host == nullptr || host->evalJS == nullptr) return 0;
  return host->evalJS(host, script, host->evalJSContext);
}

int SIInterface::SI_DoMorvaCall(VZ_Object* handle, const char* request) {
  WMClientInterface* host = HostOf(handle);
  if (host == nullptr || host->doMorvaCall == nullptr) return 0;
  return host->doMorvaCall(host, request, host->doMorvaCallContext);
}

void* SIInterface::SI_GetDomObjectId(VZ_Object* handle, EI_AllocatorWrapper* allocator) {
  WMClientInterface* host = HostOf(handle);
  if (host == nullptr) return nullptr;
  Trace(host, "SI_GetDomObjectId\r\n");
  if (host->getDomObjectId == nullptr) return nullptr;
  const char* id = host->getDomObjectId(host, host->getDomObjectIdContext);
  if (id == nullptr || allocator == nullptr || allocator->allocate == nullptr) return nullptr;
  size_t bytes = std::strlen(id) + 1;
  void* copy = allocator->allocate(allocator->context, bytes);
  if (copy != nullptr) std::memcpy(copy, id, bytes);
  return copy;
}
