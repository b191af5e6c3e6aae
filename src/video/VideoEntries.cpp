// The engine's native video entry points: a decompressor instance per call,
// from one shared decoder library object per codec.
#include "android/log.h"
#include "si/SIInterface.h"
#include "video/VideoDecoders.h"

using namespace vz;

namespace {

// A codec's object. At process exit the object loses the count held for it
// and is destroyed when that was the last one. Engine thread only.
struct CodecSlot {
  PlatformDynamicLibrary_VideoDecompressor* object = nullptr;
  ~CodecSlot() { Release(); }
  void Release() {
    if (object != nullptr && object->Release()) object = nullptr;
  }
};

CodecSlot s_h264Decompressor;
CodecSlot s_vp6Decompressor;
CodecSlot s_h263Decompressor;

CodecSlot* SlotFor(unsigned long codecType) {
  switch (codecType) {
    case kVP6Codec: return &s_vp6Decompressor;
    case kH263Codec: return &s_h263Decompressor;
    case kH264Codec: return &s_h264Decompressor;
    default: return nullptr;
  }
}

void NotifyError(VZ_Object* handle, int code) {
  WMClientInterface* host = SIInterface::HostOf(handle);
  if (host != nullptr) host->notifyError(code);
}

// The codec's slot, after the codec-choice log line; null for a codec that
// cannot be served. H.264 and unknown codecs are reported to the host.
CodecSlot* ChooseCodec(VZ_Object* handle, unsigned long codecType) {
  const char* name = "kH264Codec";
  if (codecType == kVP6Codec) name = "kVP6Codec";
  if (codecType == kH263Codec) name = "kH263Codec";
  if (codecType != kVP6Codec && codecType != kH263Codec) NotifyError(handle, 3);
  __android_log_print(ANDROID_LOG_INFO, "morvavideo", "codecType=%s", name);
  return SlotFor(codecType);
}

}  // namespace

PlatformDynamicLibrary_VideoDecompressor* vz::VideoDecompressorFor(unsigned long codecType) {
  CodecSlot* slot = SlotFor(codecType);
  return slot != nullptr ? slot->object : nullptr;
}

IVideoDecompressorInstance* SIInterface::SI_NativeVideoCreateDecompressor(VZ_Object* handle,
                                                                          void* context,
                                                                          unsigned long codecType) {
  CodecSlot* slot = ChooseCodec(handle, codecType);
  if (slot == nullptr) return nullptr;
  PlatformDynamicLibrary_VideoDecompressor* object = slot->object;
  if (object != nullptr) {
    object->m_framework.m_context = context;
  } else {
    object = new PlatformDynamicLibrary_VideoDecompressor(static_cast<uint32_t>(codecType), context);
    if (!object->Initialize()) {
      delete object;
      return nullptr;
    }
    slot->object = object;
  }
  ++object->m_refCount;
  IGenericComponent* component = object->m_component;
  IVideoDecompressorInstance* instance =
      component->functions->createDecompressor(component, codecType);
  object->m_framework.m_context = nullptr;
  return instance;
}

void SIInterface::SI_NativeVideoDestroyDecompressor(VZ_Object*,
                                                    IVideoDecompressorInstance* instance) {
  if (instance == nullptr || instance->functions == nullptr) return;
  CodecSlot* slot = SlotFor(instance->functions->codecType(instance, 0));
  if (slot == nullptr || slot->object == nullptr) return;
  IGenericComponent* component = slot->object->m_component;
  if (component != nullptr) component->functions->destroyDecompressor(component, instance);
  slot->Release();
}

int SIInterface::SI_FLVStatus(VZ_Object* handle, short, const char*) {
  WMClientInterface* host = HostOf(handle);
  if (host != nullptr) host->logMessage("SI_FLVStatus\r\n");
  return 1;
}
