// The image table's entry points: both reach the interface object's image
// queue through the handle's host.
#include "image/ImageDecoder.h"
#include "si/SIInterface.h"
#include "util/Trace.h"

using namespace vz;

namespace {

// Null either when the handle yields no interface object or when that object has no decoder, so
// callers test one pointer.
ImageDecoder* DecoderOf(VZ_Object* handle) {
  SIInterface* si = SIInterface::From(handle);
  return si != nullptr ? si->m_imageDecoder : nullptr;
}

}  // namespace

// Returning 1 means only that the request was queued: unrecognised bytes are reported on a later
// tick through notifyImageDone with status 1. The bytes must outlive the request, since just their
// descriptor is copied.
short SIInterface::SI_GetImageInfo(VZ_Object* handle, unsigned long requestId,
                                   const EI_ImageData* data) {
  WMClientInterface* host = HostOf(handle);
  if (host == nullptr) return 0;
  Trace(host, "SI_GetImageInfo\r\n");
  ImageDecoder* decoder = DecoderOf(handle);
  return decoder != nullptr ? static_cast<short>(decoder->HandleImageInfoRequest(requestId, data))
                            : 0;
}

// With duplicate identifiers one call cancels a single request; 0 means none matched, as after
// completion.
short SIInterface::SI_CancelImageRequest(VZ_Object* handle, unsigned long requestId) {
  ImageDecoder* decoder = DecoderOf(handle);
  return decoder != nullptr ? static_cast<short>(decoder->CancelImageRequest(requestId)) : 0;
}
