// The engine's native video entry points: a decompressor instance per call,
// from one shared decoder library object per codec.
#include <memory>

#include "android/log.h"
#include "si/SIInterface.h"
#include "util/Trace.h"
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

// The codecs the engine may ask for, each with the name its log line shows
// and its object. Destroyed at exit in reverse order: H.263, VP6, H.264.
struct Codec {
  unsigned long codecType;
  const char* logName;
  CodecSlot slot;
};
Codec s_codecs[] = {
    {kH264Codec, "kH264Codec", {}},
    {kVP6Codec, "kVP6Codec", {}},
    {kH263Codec, "kH263Codec", {}},
};

Codec* FindCodec(unsigned long codecType) {
  for (Codec& codec : s_codecs)
    if (codec.codecType == codecType) return &codec;
  return nullptr;
}

CodecSlot* SlotFor(unsigned long codecType) {
  Codec* codec = FindCodec(codecType);
  return codec != nullptr ? &codec->slot : nullptr;
}

void NotifyError(VZ_Object* handle, int code) {
  WMClientInterface* host = SIInterface::HostOf(handle);
  if (host != nullptr) host->notifyError(code);
}

// The codec's slot, after the codec-choice log line; null for a codec that
// cannot be served. H.264 (which has no decoder library) and unknown codecs
// are reported to the host, and both are logged as H.264.
CodecSlot* ChooseCodec(VZ_Object* handle, unsigned long codecType) {
  Codec* chosen = FindCodec(codecType);
  if (chosen == nullptr || chosen->codecType == kH264Codec) NotifyError(handle, 3);
  __android_log_print(ANDROID_LOG_INFO, "morvavideo", "codecType=%s",
                      chosen != nullptr ? chosen->logName : "kH264Codec");
  return chosen != nullptr ? &chosen->slot : nullptr;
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
    object->Framework().m_context = context;
  } else {
    auto made = std::make_unique<PlatformDynamicLibrary_VideoDecompressor>(
        static_cast<uint32_t>(codecType), context);
    if (!made->Initialize()) return nullptr;
    // From here the reference count owns it: the last Release destroys it.
    object = made.release();
    slot->object = object;
  }
  object->AddReference();
  IGenericComponent* component = object->Component();
  IVideoDecompressorInstance* instance =
      component->functions->createDecompressor(component, codecType);
  object->Framework().m_context = nullptr;
  return instance;
}

void SIInterface::SI_NativeVideoDestroyDecompressor(VZ_Object*,
                                                    IVideoDecompressorInstance* instance) {
  if (instance == nullptr || instance->functions == nullptr) return;
  CodecSlot* slot = SlotFor(instance->functions->codecType(instance, 0));
  if (slot == nullptr || slot->object == nullptr) return;
  IGenericComponent* component = slot->object->Component();
  if (component != nullptr) component->functions->destroyDecompressor(component, instance);
  slot->Release();
}

int SIInterface::SI_FLVStatus(VZ_Object* handle, short, const char*) {
  Trace(HostOf(handle), "SI_FLVStatus\r\n");
  return 1;
}
