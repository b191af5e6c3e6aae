// libFuzzer target: standard MIDI and MFi melodies through the decoder's
// setup (both parse passes) and a short render at the start and in the
// middle of the melody. Every program of bank 0 and the drum kit have an
// instrument of a small generated set, so every note is built: looped and
// unlooped, 8- and 16-bit, 22050 and 44100 Hz waves, with and without an
// envelope. VZ_DLS may name another set.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSet.h"
#include "sound/synth/CMidiDecomp.h"
#include "sound/synth/CPatchManager.h"
#include "sound/synth/MelodyBuilder.h"

using namespace vz;

namespace {

constexpr long kRenderFrames = 2048;

std::string setPath;

void AttachFuzzSet() {
  char pattern[] = "/tmp/vz-fuzz-melody-XXXXXX";
  int fd = mkstemp(pattern);
  if (fd < 0) std::abort();
  close(fd);
  if (!fuzzset::WriteFuzzSet(pattern)) std::abort();
  setPath = pattern;
  setenv("VZ_DLS", pattern, 1);
  std::atexit([] { unlink(setPath.c_str()); });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (std::getenv("VZ_DLS") == nullptr) AttachFuzzSet();
  CPatchManager::GetInstance();  // attaches the set once, outside the measured inputs
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  // The decoder reads the image in place; a copy of exactly `size` bytes
  // lets the address checker see a read one past the end.
  std::vector<unsigned char> image(bytes, bytes + size);
  CSound sound{0, image.data(), static_cast<uint32_t>(size)};
  CMidiDecomp decoder(*CPatchManager::GetInstance());
  // Most inputs render every channel; the input's length picks one now and then.
  if (size % 4 == 0) decoder.SetChannelFilter(static_cast<unsigned char>(size / 4 % 17));
  if (!decoder.Setup(&sound, false)) return 0;
  std::vector<short> pcm(kRenderFrames);
  decoder.Decompress(pcm.data(), kRenderFrames);
  // Skip to the middle without rendering, then render from there.
  long middle = static_cast<long>(sound.m_totalFrames / 2);
  if (middle > kRenderFrames) decoder.Decompress(nullptr, middle - kRenderFrames);
  decoder.Decompress(pcm.data(), kRenderFrames);
  MelodyBuilder::drumChannel = 9;  // an MFi melody may have moved it; each input starts alike
  return 0;
}
