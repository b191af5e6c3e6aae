/*
 * Supplies the neutral base of a decoder, which records its sound and produces no frames.
 */
#include "sound/synth/CSoundDecomp.h"

namespace vz {

CSoundDecomp::CSoundDecomp() : m_imageData(nullptr), m_sound(nullptr) {}

CSoundDecomp::~CSoundDecomp() = default;

int CSoundDecomp::Setup(CSound* sound, bool flag) {
  m_sound = sound;
  // Set before SetupSelf runs, so an override can already read the image.
  m_imageData = sound != nullptr ? sound->m_image : nullptr;
  return SetupSelf(sound, flag);
}

long CSoundDecomp::Decompress(short* destination, long frames) { return 0; }

int CSoundDecomp::SetupSelf(CSound* sound, bool flag) { return 0; }

bool CSoundDecomp::PassLengthIsExact() const { return true; }

}  // namespace vz
