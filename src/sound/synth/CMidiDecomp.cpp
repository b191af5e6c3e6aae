/*
 * Turns a melody image into notes, then hands them out as consecutive PCM blocks. SetupSelf must
 * come first: it walks the image twice through the chunk parsers, filling the tempo map and the
 * renderer. Decompress then renders from a position that setup puts back to 0.
 */
#include "sound/synth/CMidiDecomp.h"

#include <cstring>

#include "sound/synth/ByteReader.h"
#include "sound/synth/MelodyBuilder.h"
#include "sound/synth/MfiParser.h"
#include "sound/synth/SmfParser.h"

namespace vz {

CMidiDecomp::CMidiDecomp(CPatchManager& patches)
    : m_patches(patches), m_renderer(patches), m_channelFilter(255), m_endSample(0), m_renderPosition(0) {}

CMidiDecomp::~CMidiDecomp() = default;

int CMidiDecomp::SetupSelf(CSound* sound, bool flag) {
  if (sound == nullptr) return 0;
  // Until a header says otherwise there is no timing: every event at
  // sample 0.
  m_tempoMap.Reset(CTempoRate{0, 0});
  m_endSample = 0;
  m_renderPosition = 0;
  // The tempo map is built between the passes, so the second one can time its notes by the tempo
  // changes of the whole image. Only that pass sets the end sample.
  for (bool collectingTempo : {true, false}) {
    m_renderer.Clear();
    if (!collectingTempo) m_tempoMap.Build();
    MelodyBuilder builder(m_tempoMap, m_renderer, m_patches, collectingTempo);
    Parse(*sound, builder);
    if (collectingTempo) continue;
    builder.FinishSong();
    m_endSample = builder.EndSample();
  }
  sound->m_totalFrames = m_endSample;
  return 1;
}

void CMidiDecomp::Parse(const CSound& sound, MelodyBuilder& builder) {
  ByteReader reader(sound.m_image, sound.m_imageLength);
  SmfParser smf(reader, builder);
  MfiParser mfi(reader, builder);
  MelodyParser* const parsers[] = {&smf, &mfi};
  while (reader.Remaining(8)) {
    uint32_t id = reader.ReadU32();
    uint32_t length = reader.ReadU32();
    bool known = false;
    for (MelodyParser* parser : parsers) {
      known = parser->ReadChunk(id, length);
      if (known) break;
    }
    if (!known) return;
  }
}

long CMidiDecomp::Decompress(short* destination, long frames) {
  if (frames < 0) frames = 0;
  if (destination != nullptr) {
    std::memset(destination, 0, size_t(frames) * sizeof(short));
    m_renderer.Render(destination, m_renderPosition, uint64_t(m_renderPosition) + uint64_t(frames),
                      m_channelFilter);
  }
  // A null destination still moves the position, so those frames are skipped, not postponed.
  m_renderPosition += uint32_t(frames);
  return frames;
}

}  // namespace vz
