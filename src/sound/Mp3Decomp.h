#pragma once
// The decoder of an MP3 event sound: a decoder of the engine's sound decoder
// library, set up afresh over the image for every pass of a loop.
#include <cstdint>
#include <memory>

#include "sound/SoundDecoderLibrary.h"
#include "sound/synth/CSoundDecomp.h"
#include "vorazaduz/Sound.h"

namespace vz {

class Mp3Decomp : public CSoundDecomp {
 public:
  // A decoder writing `format`, whose passes are estimated at
  // `estimatedFrames` frames; null when the library creates none. `library`
  // must outlive the decoder and be loaded already.
  static std::unique_ptr<Mp3Decomp> Create(const SoundDecoderLibrary& library,
                                           EI_StreamSoundInfo format, uint32_t estimatedFrames);
  ~Mp3Decomp() override;

  // Hands the image to the library's decoder for a new pass and writes the
  // estimate as the pass's length.
  int SetupSelf(CSound* sound, bool flag) override;
  // Writes up to `frames` frames of the device's format (16-bit samples,
  // interleaved when stereo) and returns how many it wrote.
  long Decompress(short* destination, long frames) override;
  // The estimate takes every frame for the size of the first and counts at
  // the MP3's rate, so a pass lasts as long as the decoder delivers.
  bool PassLengthIsExact() const override { return false; }

 private:
  Mp3Decomp(const SoundDecoderLibrary& library, void* decoder, uint32_t estimatedFrames);

  const SoundDecoderLibrary& m_library;
  void* m_decoder;  // the library's; destroyed with this object
  uint32_t m_estimatedFrames;
};

}  // namespace vz
