// libFuzzer target: standard MIDI and MFi melodies through the decoder's
// setup (both parse passes) and a short render at the start and in the
// middle of the melody. Notes take their sound from the shared corpus's DLS
// set when it is present, so note building runs too.
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "sound/synth/CMidiDecomp.h"
#include "sound/synth/CPatchManager.h"

namespace {

constexpr long kRenderFrames = 2048;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
#ifdef VZ_SHARED_CORPUS_DIR
  std::string set = std::string(VZ_SHARED_CORPUS_DIR) + "/dls/sonivox-leadsol.dls";
  struct stat st;
  if (std::getenv("VZ_DLS") == nullptr && stat(set.c_str(), &st) == 0) setenv("VZ_DLS", set.c_str(), 1);
#endif
  CPatchManager::GetInstance();  // attaches the set once, outside the measured inputs
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  // The decoder reads the image in place; a copy of exactly `size` bytes
  // lets the address checker see a read one past the end.
  std::vector<unsigned char> image(bytes, bytes + size);
  CSound sound{0, image.data(), static_cast<uint32_t>(size)};
  CMidiDecomp decoder;
  // Most inputs render every channel; the input's length picks one now and then.
  if (size % 4 == 0) decoder.SetChannelFilter(static_cast<unsigned char>(size / 4 % 17));
  if (!decoder.Setup(&sound, false)) return 0;
  std::vector<short> pcm(kRenderFrames);
  decoder.Decompress(pcm.data(), kRenderFrames);
  // Skip to the middle without rendering, then render from there.
  long middle = static_cast<long>(sound.m_totalFrames / 2);
  if (middle > kRenderFrames) decoder.Decompress(nullptr, middle - kRenderFrames);
  decoder.Decompress(pcm.data(), kRenderFrames);
  CMidiDecomp::drumChannel = 9;  // an MFi melody may have moved it; each input starts alike
  return 0;
}
