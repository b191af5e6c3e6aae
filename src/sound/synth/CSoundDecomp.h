#pragma once
// The decoder interface the sound object drives for an event sound (a melody
// rendered by this library, an MP3 through the engine's decoder library),
// and the record it shares with it.
#include <cstdint>

namespace vz {

// What the sound object hands to a decoder: the file image, and where the
// decoder writes the length of one pass.
struct CSound {
  uint32_t m_totalFrames;       // frames of one pass, written by the decoder
  const unsigned char* m_image;  // the whole file, owned by the caller
  uint32_t m_imageLength;       // bytes
};

class CSoundDecomp {
 public:
  CSoundDecomp();
  virtual ~CSoundDecomp();
  CSoundDecomp(const CSoundDecomp&) = delete;
  CSoundDecomp& operator=(const CSoundDecomp&) = delete;

  // Remembers `sound` and prepares a pass over its image (SetupSelf).
  // `flag` is not used. Returns SetupSelf's result.
  virtual int Setup(CSound* sound, bool flag);
  // Writes `frames` frames of PCM to `destination` and returns how many
  // frames the pass advanced. The base produces nothing.
  virtual long Decompress(short* destination, long frames);
  // The decoder's own preparation. The base does nothing.
  virtual int SetupSelf(CSound* sound, bool flag);
  // True when a pass lasts exactly the m_totalFrames that Setup wrote; false
  // when that is an estimate and a pass lasts while Decompress delivers.
  virtual bool PassLengthIsExact() const;

 protected:
  const unsigned char* m_imageData;  // m_sound's image, as of the last Setup
  CSound* m_sound;
};

}  // namespace vz
