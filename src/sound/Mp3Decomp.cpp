/*
 * Plays an MP3 image through a decoder owned by the sound decoder library: an object exists only
 * once the library has made its decoder, each pass hands the image over again, and destruction
 * gives the decoder back.
 */
#include "sound/Mp3Decomp.h"

namespace vz {

namespace {

const unsigned long kMP3DecoderFlags = 0x01010001;

}  // namespace

std::unique_ptr<Mp3Decomp> Mp3Decomp::Create(const SoundDecoderLibrary& library,
                                             EI_StreamSoundInfo format,
                                             uint32_t estimatedFrames) {
  void* decoder = library.Create(&format, kMP3DecoderFlags);
  if (decoder == nullptr) return nullptr;
  // The constructor is private, so std::make_unique could not call it.
  return std::unique_ptr<Mp3Decomp>(new Mp3Decomp(library, decoder, estimatedFrames));
}

Mp3Decomp::Mp3Decomp(const SoundDecoderLibrary& library, void* decoder, uint32_t estimatedFrames)
    : m_library(library), m_decoder(decoder), m_estimatedFrames(estimatedFrames) {}

Mp3Decomp::~Mp3Decomp() { m_library.Destroy(m_decoder); }

int Mp3Decomp::SetupSelf(CSound* sound, bool) {
  // The sound object's RestartPass reads this back as the pass's remaining frames.
  sound->m_totalFrames = m_estimatedFrames;
  EI_StreamSoundDecompressorInfo info = {sound->m_image, sound->m_imageLength, 0, 1};
  m_library.Setup(m_decoder, &info);
  return 1;
}

long Mp3Decomp::Decompress(short* destination, long frames) {
  return m_library.Decompress(m_decoder, destination, static_cast<unsigned long>(frames));
}

}  // namespace vz
