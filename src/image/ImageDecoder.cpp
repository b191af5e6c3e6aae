#include "image/ImageDecoder.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "image/ImageFormats.h"
#include "vorazaduz/Engine.h"

namespace vz {

namespace {

enum class Format { None, Png, Jpeg, Bmp };

// The first detector that accepts the data decides, in the order PNG, JPEG, BMP.
Format Detect(const EI_ImageData* data) {
  if (CheckIfPng(data)) return Format::Png;
  if (CheckIfJpeg(data)) return Format::Jpeg;
  if (CheckIfBmp(data)) return Format::Bmp;
  return Format::None;
}

int ReadInfo(Format format, const EI_ImageData* data, EI_ImageInfo* info) {
  switch (format) {
    case Format::Png:
      return GetPngInfo(data, info);
    case Format::Jpeg:
      return GetJpegInfo(data, info);
    case Format::Bmp:
      return GetBmpInfo(data, info);
    default:
      return 0;
  }
}

int Decode(Format format, const EI_ImageData* data, EI_DecodeImageInfo* dst, int scale) {
  switch (format) {
    case Format::Png:
      return DecodePngImage(data, dst);
    case Format::Jpeg:
      return DecodeJpegImage(data, dst, scale);
    case Format::Bmp:
      return DecodeBmpImage(data, dst);
    default:
      return 0;
  }
}

// The engine's image callbacks, asked of the host anew for every callback.
EI_ImageCallbacks* Callbacks(WMClientInterface* host, VZ_Object** engine) {
  *engine = host != nullptr ? host->getPlayerObject() : nullptr;
  if (*engine == nullptr || (*engine)->engine == nullptr) return nullptr;
  return (*engine)->engine->imageCallbacks;
}

}  // namespace

ImageDecoder::ImageDecoder(WMClientInterface* host) : m_host(host) {}

ImageDecoder::~ImageDecoder() {
  for (ImageRequest* r : m_requests) delete r;
}

int ImageDecoder::ChooseScale(bool isJpeg, unsigned width, unsigned height) {
  if (!isJpeg) return 1;
  int a = static_cast<int>(std::ceil(width / 240.0));
  int b = static_cast<int>(std::ceil(height / 320.0));
  return std::clamp(std::max(a, b), 1, 8);
}

int ImageDecoder::HandleImageInfoRequest(unsigned long requestId, const EI_ImageData* data) {
  if (data == nullptr) return 0;
  ImageRequest* r =
      new (std::nothrow) ImageRequest{this, requestId, *data, nullptr, kWaitingForInfo, 0};
  if (r == nullptr) return 0;
  try {
    m_requests.push_back(r);
  } catch (const std::bad_alloc&) {
    delete r;
    return 0;
  }
  return 1;
}

int ImageDecoder::CancelImageRequest(unsigned long requestId) {
  // The active request, once cancelled, is gone for the engine: a further
  // cancel of its identifier takes the next request that has it.
  auto it = std::find_if(m_requests.begin(), m_requests.end(), [&](const ImageRequest* r) {
    return r->m_requestId == requestId && !(r == m_active && m_activeCancelled);
  });
  if (it == m_requests.end()) return 0;
  if (*it == m_active) {
    // The engine cancels the request whose callback is running: its step
    // drops it once the callback has returned.
    m_activeCancelled = true;
    return 1;
  }
  delete *it;
  m_requests.erase(it);
  return 1;
}

void ImageDecoder::TimerTick(unsigned long) {
  if (m_requests.empty()) return;
  ImageRequest* r = m_requests.front();
  if (r->m_state == kWaitingForInfo) {
    ProcessImageInfoRequest(r);
  } else if (r->m_state == kWaitingForDecode) {
    ProcessImageDecodeRequest(r);
  }
}

EI_DecodeImageInfo* ImageDecoder::NotifyInfo(ImageRequest* r, EI_ImageInfo* info) {
  VZ_Object* engine = nullptr;
  EI_ImageCallbacks* cb = Callbacks(m_host, &engine);
  if (cb == nullptr || cb->notifyImageInfo == nullptr) return nullptr;
  ActiveScope active(this, r);
  EI_DecodeImageInfo* decodeInfo = cb->notifyImageInfo(engine, r->m_requestId, info);
  return m_activeCancelled ? nullptr : decodeInfo;
}

void ImageDecoder::NotifyDone(ImageRequest* r, int status) {
  VZ_Object* engine = nullptr;
  EI_ImageCallbacks* cb = Callbacks(m_host, &engine);
  if (cb == nullptr || cb->notifyImageDone == nullptr) return;
  ActiveScope active(this, r);
  cb->notifyImageDone(engine, r->m_requestId, status);
}

void ImageDecoder::RemoveFront() {
  delete m_requests.front();
  m_requests.erase(m_requests.begin());
}

void ImageDecoder::ProcessImageInfoRequest(ImageRequest* r) {
  Format format = Detect(&r->m_imageData);
  EI_ImageInfo info = {};
  if (!ReadInfo(format, &r->m_imageData, &info)) {
    NotifyDone(r, 1);
    RemoveFront();
    return;
  }
  r->m_scale = ChooseScale(format == Format::Jpeg, info.width, info.height);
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
  m_requests.erase(m_requests.begin());
  m_requests.push_back(r);
}

void ImageDecoder::ProcessImageDecodeRequest(ImageRequest* r) {
  int status = 1;
  if (r->m_decodeInfo != nullptr) {
    Format format = Detect(&r->m_imageData);
    status = Decode(format, &r->m_imageData, r->m_decodeInfo, r->m_scale) ? 0 : 1;
  }
  NotifyDone(r, status);
  RemoveFront();
}

}  // namespace vz
