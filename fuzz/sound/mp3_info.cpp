// libFuzzer target: the MP3 frame-header scan the sound object runs before
// it plays an image. A result it reports must describe a usable stream.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "sound/MP3Header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  std::vector<unsigned char> image(bytes, bytes + size);  // exact size: a read past it is caught
  unsigned long samples = 0;
  unsigned short rate = 0;
  int channels = 0;
  if (!GetMP3SoundInfo(image.data(), image.size(), &samples, &rate, &channels)) return 0;
  // A frame was confirmed, so the rate is one MPEG defines and the channel
  // count is mono or stereo.
  static const unsigned short kRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
  bool known = false;
  for (unsigned short r : kRates) known = known || r == rate;
  if (!known || (channels != 1 && channels != 2)) std::abort();
  return 0;
}
