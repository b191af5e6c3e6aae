#include "image/ImageDecoder.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "image/ImageFormats.h"
#include "si/EngineCallbacks.h"
#include "vorazaduz/Engine.h"

namespace vz {

namespace {

// One encoded format the queue takes: how it is recognised, how its size is
// read and how it is decoded.
struct ImageCodec {
  int (*accepts)(const EI_ImageData* data);
  int (*readInfo)(const EI_ImageData* data, EI_ImageInfo* info);
  int (*decode)(const EI_ImageData* data, EI_DecodeImageInfo* dst, int scale);
  bool reducible;  // decodes at a reduced size (see ChooseScale)
};

int DecodePng(const EI_ImageData* data, EI_DecodeImageInfo* dst, int) {
  return DecodePngImage(data, dst);
}

int DecodeBmp(const EI_ImageData* data, EI_DecodeImageInfo* dst, int) {
  return DecodeBmpImage(data, dst);
}

// In detection order: the first that accepts the data decides.
const ImageCodec kCodecs[] = {
    {CheckIfPng, GetPngInfo, DecodePng, false},
    {CheckIfJpeg, GetJpegInfo, DecodeJpegImage, true},
    {CheckIfBmp, GetBmpInfo, DecodeBmp, false},
};

// The codec of the data, null when no format accepts it.
const ImageCodec* Detect(const EI_ImageData* data) {
  for (const ImageCodec& codec : kCodecs)
    if (codec.accepts(data)) return &codec;
  return nullptr;
}

}  // namespace

ImageDecoder::ImageDecoder(WMClientInterface* host) : m_host(host) {}

ImageDecoder::~ImageDecoder() = default;

int ImageDecoder::ChooseScale(bool isJpeg, unsigned width, unsigned height) {
  if (!isJpeg) return 1;
  int a = static_cast<int>(std::ceil(width / 240.0));
  int b = static_cast<int>(std::ceil(height / 320.0));
  return std::clamp(std::max(a, b), 1, 8);
}

int ImageDecoder::HandleImageInfoRequest(unsigned long requestId, const EI_ImageData* data) {
  if (data == nullptr) return 0;
  m_requests.push_back(
      std::make_unique<ImageRequest>(ImageRequest{requestId, *data, nullptr, kWaitingForInfo, 0}));
  return 1;
}

int ImageDecoder::CancelImageRequest(unsigned long requestId) {
  // The active request, once cancelled, is gone for the engine: a further
  // cancel of its identifier takes the next request that has it.
  auto it = std::find_if(
      m_requests.begin(), m_requests.end(), [&](const std::unique_ptr<ImageRequest>& r) {
        return r->m_requestId == requestId && !(r.get() == m_active && m_activeCancelled);
      });
  if (it == m_requests.end()) return 0;
  if (it->get() == m_active) {
    // The engine cancels the request whose callback is running: its step
    // drops it once the callback has returned.
    m_activeCancelled = true;
    return 1;
  }
  m_requests.erase(it);
  return 1;
}

void ImageDecoder::TimerTick(unsigned long) {
  if (m_requests.empty()) return;
  ImageRequest* r = m_requests.front().get();
  if (r->m_state == kWaitingForInfo) {
    ProcessImageInfoRequest(r);
  } else if (r->m_state == kWaitingForDecode) {
    ProcessImageDecodeRequest(r);
  }
}

EI_DecodeImageInfo* ImageDecoder::NotifyInfo(ImageRequest* r, EI_ImageInfo* info) {
  auto cb = FindEngineCallbacks(m_host, &EI_EngineInstance::imageCallbacks);
  if (!cb || cb->notifyImageInfo == nullptr) return nullptr;
  ActiveScope active(this, r);
  EI_DecodeImageInfo* decodeInfo = cb->notifyImageInfo(cb.handle, r->m_requestId, info);
  return m_activeCancelled ? nullptr : decodeInfo;
}

void ImageDecoder::NotifyDone(ImageRequest* r, int status) {
  auto cb = FindEngineCallbacks(m_host, &EI_EngineInstance::imageCallbacks);
  if (!cb || cb->notifyImageDone == nullptr) return;
  ActiveScope active(this, r);
  cb->notifyImageDone(cb.handle, r->m_requestId, status);
}

void ImageDecoder::RemoveFront() { m_requests.erase(m_requests.begin()); }

void ImageDecoder::ProcessImageInfoRequest(ImageRequest* r) {
  const ImageCodec* codec = Detect(&r->m_imageData);
  EI_ImageInfo info = {};
  if (codec == nullptr || !codec->readInfo(&r->m_imageData, &info)) {
    NotifyDone(r, 1);
    RemoveFront();
    return;
  }
  r->m_scale = ChooseScale(codec->reducible, info.width, info.height);
  info.width = static_cast<uint16_t>(vz::image::Reduced(info.width, r->m_scale));
  info.height = static_cast<uint16_t>(vz::image::Reduced(info.height, r->m_scale));
  info.scale = static_cast<uint16_t>(r->m_scale);
  EI_DecodeImageInfo* decodeInfo = NotifyInfo(r, &info);
  if (decodeInfo == nullptr) {  // declined or cancelled: nothing more is reported
    RemoveFront();
    return;
  }
  r->m_decodeInfo = decodeInfo;
  r->m_state = kWaitingForDecode;
  std::unique_ptr<ImageRequest> waiting = std::move(m_requests.front());
  m_requests.erase(m_requests.begin());
  m_requests.push_back(std::move(waiting));
}

void ImageDecoder::ProcessImageDecodeRequest(ImageRequest* r) {
  int status = 1;
  if (r->m_decodeInfo != nullptr) {
    const ImageCodec* codec = Detect(&r->m_imageData);
    status =
        codec != nullptr && codec->decode(&r->m_imageData, r->m_decodeInfo, r->m_scale) ? 0 : 1;
  }
  NotifyDone(r, status);
  RemoveFront();
}

}  // namespace vz
