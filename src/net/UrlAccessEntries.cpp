// The URL access entry points: each finds the stream registry of the
// engine handle's interface object and hands the call on.
#include <strings.h>

#include <cstring>

#include "android/log.h"
#include "net/StreamObject.h"
#include "si/SIInterface.h"
#include "util/Trace.h"

using namespace vz;

namespace {

// Accepts null so that entries may pass the result of From straight in; a null answer means there
// is no registry to call.
StreamObject* Registry(SIInterface* si) { return si != nullptr ? si->streamObject() : nullptr; }

// `length` must be the length of `text` and at least that of `suffix`, or the comparison would
// start before the text.
bool EndsWithIgnoringCase(const char* text, size_t length, const char* suffix) {
  return strcasecmp(text + length - std::strlen(suffix), suffix) == 0;
}

// Media paths go to the host first; a nonzero answer means the host took the
// stream over and nothing is opened here.
bool HostTakesStream(WMClientInterface* host, const EI_URLStreamInfo* info) {
  const char* path = info->path != nullptr ? info->path : "";
  // The media flag is tested first, so a path ending in ".mp3" with the flag set goes to
  // notifyVIDEO and never to notifyAUDIO. Only the low 16 bits of the flag count.
  if (static_cast<unsigned short>(info->isMedia) != 0) return host->notifyVIDEO(path) != 0;
  size_t length = std::strlen(path);
  // Both suffixes have four characters, so the length test keeps EndsWithIgnoringCase inside the
  // path: "mp3" is turned away here, while ".mp3" passes and compares from its first character.
  if (length <= 3 || !(EndsWithIgnoringCase(path, length, ".mp3") || EndsWithIgnoringCase(path, length, ".aac")))
    return false;
  if (host->notifyAUDIO(path) != 0) {
    __android_log_print(ANDROID_LOG_DEBUG, nullptr, "pwmci->notifyAUDIO return true");
    return true;
  }
  __android_log_print(ANDROID_LOG_DEBUG, nullptr, "pwmci->notifyAUDIO return false");
  return false;
}

}  // namespace

// The host loads a requested page itself; the entry always answers 0.
int SIInterface::SI_GetURL(VZ_Object* handle, EI_GetURLCallInfo* info) {
  WMClientInterface* host = HostOf(handle);
  if (host == nullptr) return 0;
  Trace(host, "SI_GetURL\r\n");
  host->getURL(info);
  return 0;
}

// Answers 0 whenever the registry is not asked to open a stream: a null argument, no interface
// object, no registry, or a host that took the stream over. Otherwise the registry's answer is
// narrowed to a short.
short SIInterface::SI_OpenURLStream(VZ_Object* handle, EI_URLStreamInfo* info, unsigned short id) {
  if (handle == nullptr || info == nullptr) return 0;
  Trace(HostOf(handle), "SI_OpenURLStream\r\n");
  SIInterface* si = From(handle);
  if (si == nullptr) {
    Trace(HostOf(handle), "SI_OpenURLStream Failed\n");
    return 0;
  }
  // From found the interface object through the host, so the host is not null here and
  // HostTakesStream may call it unchecked.
  if (HostTakesStream(HostOf(handle), info)) return 0;
  StreamObject* registry = Registry(si);
  return registry != nullptr ? static_cast<short>(registry->OpenURLStream(handle, info, id)) : 0;
}

void SIInterface::SI_LoadURLStreamBuffer(VZ_Object* handle, unsigned short id,
                                         EI_NetworkBufferInfo* buffer) {
  Trace(HostOf(handle), "SI_LoadURLStreamBuffer\r\n");
  SIInterface* si = From(handle);
  if (si == nullptr) {
    Trace(HostOf(handle), "SI_LoadURLStreamBuffer Failed\n");
    return;
  }
  StreamObject* registry = Registry(si);
  // Without a registry the buffer is left untouched, and the void result gives the caller no sign
  // of it.
  if (registry != nullptr) registry->LoadURLStreamBuffer(id, buffer);
}

int SIInterface::SI_CancelURLStream(VZ_Object* handle, unsigned short id) {
  SIInterface* si = From(handle);
  if (si == nullptr) {
    Trace(HostOf(handle), "SI_cancelURLStream Failed\n");
    return 0;
  }
  Trace(HostOf(handle), "SI_CancelURLStream\r\n");
  StreamObject* registry = Registry(si);
  return registry != nullptr ? registry->CancelURLStream(id) : 0;
}

int SIInterface::SI_SeekURLStreamFLV(VZ_Object* handle, unsigned short id, unsigned int offset,
                                     EI_NetworkBufferInfo* buffer) {
  Trace(HostOf(handle), "SI_SeekURLStream\r\n");
  // No separate check of the interface object is needed: a null from From passes through Registry
  // and ends as the answer 0.
  StreamObject* registry = Registry(From(handle));
  return registry != nullptr ? registry->SeekURLStreamFLV(id, offset, buffer) : 0;
}

unsigned long SIInterface::SI_FLVGetBytesLoaded(VZ_Object* handle, unsigned short id) {
  Trace(HostOf(handle), "SI_FLVGetBytesLoaded\r\n");
  StreamObject* registry = Registry(From(handle));
  return registry != nullptr ? registry->FLVGetBytesLoaded(id) : 0;
}
