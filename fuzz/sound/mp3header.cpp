// Any byte image through the MP3 stream scan: no read outside the image, and
// a found stream always has a rate and channels that a header can carry.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "sound/MP3Header.h"

using namespace vz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  unsigned long samples = 0;
  unsigned short rate = 0;
  int channels = 0;
  if (GetMP3SoundInfo(data, size, &samples, &rate, &channels) == 1) {
    if (rate < 8000 || rate > 48000 || (channels != 1 && channels != 2)) std::abort();
  }
  return 0;
}
