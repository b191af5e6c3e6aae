#pragma once
// The image request queue: the engine hands over encoded bytes and an
// identifier; on a later tick the size goes back to the engine, which answers
// with its destination; on a still later tick the image is decoded into it.
// Each tick advances the first request by one step. The queue is used from
// the engine's thread only and takes no lock.
#include <memory>
#include <vector>

#include "vorazaduz/GenTimer.h"
#include "vorazaduz/Image.h"
#include "vorazaduz/WMClientInterface.h"

namespace vz {

class ImageDecoder : public GenTimerListener {
 public:
  explicit ImageDecoder(WMClientInterface* host);
  ~ImageDecoder() override;  // discards pending requests without any callback
  ImageDecoder(const ImageDecoder&) = delete;
  ImageDecoder& operator=(const ImageDecoder&) = delete;

  void TimerTick(unsigned long value) override;

  int HandleImageInfoRequest(unsigned long requestId, const EI_ImageData* data);
  int CancelImageRequest(unsigned long requestId);

  // The reduction for an image of this size: JPEGs are brought towards a
  // 240 x 320 screen by an integer factor of 1 to 8; other formats keep 1.
  static int ChooseScale(bool isJpeg, unsigned width, unsigned height);

 private:
  struct ImageRequest {
    unsigned long m_requestId;
    EI_ImageData m_imageData;          // the descriptor only: the bytes stay the engine's
    EI_DecodeImageInfo* m_decodeInfo;  // the engine's, null until it answers
    int m_state;                       // kWaitingForInfo or kWaitingForDecode
    int m_scale;                       // 1 to 8, chosen by the information step
  };
  static constexpr int kWaitingForInfo = 1;
  static constexpr int kWaitingForDecode = 2;

  void ProcessImageInfoRequest(ImageRequest* request);
  void ProcessImageDecodeRequest(ImageRequest* request);
  // The engine callbacks; while one runs, its request is the active one.
  EI_DecodeImageInfo* NotifyInfo(ImageRequest* request, EI_ImageInfo* info);
  void NotifyDone(ImageRequest* request, int status);
  void RemoveFront();

  struct ActiveScope {
    ActiveScope(ImageDecoder* d, ImageRequest* r) : decoder(d) {
      decoder->m_active = r;
      decoder->m_activeCancelled = false;
    }
    ~ActiveScope() { decoder->m_active = nullptr; }
    ImageDecoder* decoder;
  };

  WMClientInterface* m_host;                              // not owned
  std::vector<std::unique_ptr<ImageRequest>> m_requests;  // arrival order
  // The request at the front whose engine callback is running, and whether
  // the engine cancelled it from inside that callback.
  ImageRequest* m_active = nullptr;
  bool m_activeCancelled = false;
};

}  // namespace vz
