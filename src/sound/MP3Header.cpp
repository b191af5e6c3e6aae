#include "sound/MP3Header.h"

#include <cctype>
#include <cstring>

namespace vz {

namespace {

enum Version { kMpeg25 = 0, kReserved = 1, kMpeg2 = 2, kMpeg1 = 3 };

// Kilobits per second by bitrate index 0..14.
const int kBitrates[5][15] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // MPEG 1 layer I
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // MPEG 1 layer II
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // MPEG 1 layer III
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // MPEG 2 layer I
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // MPEG 2 layers II, III
};

const unsigned short kSampleRates[4][3] = {
    {11025, 12000, 8000},   // MPEG 2.5
    {0, 0, 0},              // reserved
    {22050, 24000, 16000},  // MPEG 2
    {44100, 48000, 32000},  // MPEG 1
};

const unsigned char kAsfHeaderId[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                        0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};

// layer: 1 for layer I .. 3 for layer III.
int BitrateRow(int version, int layer) {
  if (version == kMpeg1) return layer - 1;
  return layer == 1 ? 3 : 4;
}

bool StartsWithRiff(const unsigned char* p) {
  return std::toupper(p[0]) == 'R' && std::toupper(p[1]) == 'I' && std::toupper(p[2]) == 'F' &&
         std::toupper(p[3]) == 'F';
}

}  // namespace

int DecodeHeader(const unsigned char* header, int* frameBits, unsigned short* sampleRate,
                 int* samplesPerFrame, int* channels) {
  *frameBits = 0;
  *sampleRate = 0;
  *samplesPerFrame = 0;
  if (header[0] != 0xFF || (header[1] & 0xE0) != 0xE0) return 0;
  int version = (header[1] >> 3) & 3;
  int layerBits = (header[1] >> 1) & 3;
  int bitrateIndex = header[2] >> 4;
  int rateIndex = (header[2] >> 2) & 3;
  if (version == kReserved || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 ||
      rateIndex == 3)
    return 0;
  int layer = 4 - layerBits;
  long bitrate = kBitrates[BitrateRow(version, layer)][bitrateIndex] * 1000L;
  long rate = kSampleRates[version][rateIndex];
  long pad = (header[2] >> 1) & 1;

  if (layer == 1) {
    *frameBits = static_cast<int>((12 * bitrate / rate + pad) * 32);
  } else if (layer == 3 && version != kMpeg1) {
    *frameBits = static_cast<int>((72 * bitrate / rate + pad) * 8);
  } else {
    *frameBits = static_cast<int>((144 * bitrate / rate + pad) * 8);
  }
  *sampleRate = static_cast<unsigned short>(rate);
  *samplesPerFrame = (layer == 1) ? 384 : (layer == 2 || version == kMpeg1) ? 1152 : 576;
  *channels = ((header[3] >> 6) == 3) ? 1 : 2;
  return 1;
}

int GetMP3SoundInfo(const void* data, unsigned long length, unsigned long* samples,
                    unsigned short* sampleRate, int* channels) {
  const unsigned char* image = static_cast<const unsigned char*>(data);
  if (image == nullptr || length <= 3) return 0;
  if (StartsWithRiff(image)) return 0;
  if (length > 15 && std::memcmp(image, kAsfHeaderId, sizeof kAsfHeaderId) == 0) return 0;

  const unsigned char* end = image + length;
  const unsigned char* p = image;
  while (end - p > 3) {
    // Only a 0xFF byte can start a frame; jump straight to the next one.
    const void* sync = std::memchr(p, 0xFF, static_cast<size_t>(end - p - 3));
    if (sync == nullptr) return 0;
    p = static_cast<const unsigned char*>(sync);
    unsigned long remaining = static_cast<unsigned long>(end - p);

    int bits = 0, perFrame = 0, frameChannels = 0;
    unsigned short rate = 0;
    if (DecodeHeader(p, &bits, &rate, &perFrame, &frameChannels) && bits / 8 != 0) {
      unsigned long frameBytes = static_cast<unsigned long>(bits / 8);
      bool confirmed = frameBytes == remaining;
      if (!confirmed && frameBytes + 4 <= remaining) {
        int nextBits = 0;
        confirmed = DecodeHeader(p + frameBytes, &nextBits, &rate, &perFrame, &frameChannels) != 0;
      }
      if (confirmed) {
        unsigned long size = remaining;
        if (remaining >= 128 && std::memcmp(end - 128, "TAG", 3) == 0) size -= 128;
        *samples = static_cast<unsigned long>(perFrame) * (size / frameBytes);
        *sampleRate = rate;
        *channels = frameChannels;
        return 1;
      }
    }
    ++p;
  }
  return 0;
}

}  // namespace vz
