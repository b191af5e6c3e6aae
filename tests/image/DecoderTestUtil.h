/*
 * Gives decoder tests a captured log and a patterned output buffer. A test points an
 * `EI_ImageData` at its encoded bytes, builds a `Destination`, hands both to a decoder, then reads
 * pixels back or checks that the fill pattern survived. Where log lines matter, a `DecoderLog`
 * must be built before the decode call.
 */
#pragma once
// A destination buffer for direct decoder calls: rowBytes x rows bytes
// followed by guard bytes that must survive every decode.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "android/log.h"
#include "harness/ImageFixtures.h"
#include "image/ImageFormats.h"

namespace vz {

namespace imagetest {

// The decoders' log lines while it lives. The log stand-in itself is
// silenced, so that nothing of it reaches standard error.
class DecoderLog {
 public:
  struct Line {
    int priority;
    std::string text;
    bool operator==(const Line& o) const { return priority == o.priority && text == o.text; }
  };

  DecoderLog() {
    setenv("VZ_LOG", "off", 1);
    vz::androidlog::SetCapture(
        [this](int priority, const std::string& tag, const std::string& text) {
          if (tag == vz::image::kLogTag) lines.push_back(Line{priority, text});
        });
  }
  ~DecoderLog() { vz::androidlog::SetCapture(nullptr); }
  // The installed callback holds `this`, so a copy would receive no lines and its destructor would
  // end the original's capture.
  DecoderLog(const DecoderLog&) = delete;
  DecoderLog& operator=(const DecoderLog&) = delete;

  std::vector<std::string> Errors() const {
    std::vector<std::string> errors;
    for (const Line& l : lines)
      if (l.priority == ANDROID_LOG_ERROR) errors.push_back(l.text);
    return errors;
  }

  std::vector<Line> lines;
};

inline std::ostream& operator<<(std::ostream& out, const DecoderLog::Line& l) {
  return out << l.priority << " '" << l.text << "'";
}

constexpr uint8_t kFill = 0xA5;
constexpr size_t kGuardBytes = 64;

struct Destination {
  Destination(uint32_t rowBytes, uint32_t rows, uint16_t format)
      : bytes(size_t{rowBytes} * rows + kGuardBytes, kFill), rowBytes(rowBytes), rows(rows) {
    // `info` points into this object's own `bytes`, so a copied `Destination` would still direct
    // the decoder at the source's buffer.
    info = EI_DecodeImageInfo{rowBytes, bytes.data(), format};
  }
  // The caller gives the stride because rows may be packed tighter than `rowBytes`: with stride 12
  // and 4-byte pixels, (2, 1) starts at byte 20 even when `rowBytes` is 20.
  const uint8_t* At(uint32_t x, uint32_t y, uint32_t stride, uint32_t pixelBytes) const {
    return bytes.data() + size_t{y} * stride + size_t{x} * pixelBytes;
  }
  uint32_t Word32(uint32_t x, uint32_t y, uint32_t stride) const {
    uint32_t v;
    std::memcpy(&v, At(x, y, stride, 4), 4);
    return v;
  }
  uint16_t Word16(uint32_t x, uint32_t y, uint32_t stride) const {
    uint16_t v;
    std::memcpy(&v, At(x, y, stride, 2), 2);
    return v;
  }
  bool GuardIntact() const {
    return std::all_of(bytes.end() - kGuardBytes, bytes.end(),
                       [](uint8_t b) { return b == kFill; });
  }
  bool Untouched() const {
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == kFill; });
  }

  vzh::Bytes bytes;
  uint32_t rowBytes, rows;
  EI_DecodeImageInfo info;
};

// Borrows the bytes: `b` must outlive the result and keep its size.
inline EI_ImageData DataOf(const vzh::Bytes& b) {
  return EI_ImageData{b.data(), static_cast<uint32_t>(b.size())};
}

}  // namespace imagetest

}  // namespace vz
