#pragma once
// The melody decoder: parses a standard MIDI file ("MThd"/"MTrk") or an MFi
// melody ("melo"/"trac") once at setup into notes with absolute sample times
// at 22050 Hz, then renders any range of the melody as 16-bit mono PCM.
#include <cstdint>

#include "sound/CSoundDecomp.h"
#include "sound/synth/CMidiRenderer.h"
#include "sound/synth/CPatchManager.h"
#include "sound/synth/CTempoMap.h"

namespace vz {

class MelodyBuilder;

// A decoder is used by one thread at a time: the sound object calls Setup
// and Decompress under its buffer lock, so the fields below take no lock of
// their own.
class CMidiDecomp : public CSoundDecomp {
 public:
  // The notes are built from `patches`, which outlives the decoder.
  explicit CMidiDecomp(CPatchManager& patches);
  ~CMidiDecomp() override;

  // 255 renders every channel, another value only that channel.
  void SetChannelFilter(unsigned char filter) { m_channelFilter = filter; }
  unsigned char ChannelFilter() const { return m_channelFilter; }

  long Decompress(short* destination, long frames) override;
  int SetupSelf(CSound* sound, bool flag) override;

  // The parse result, for inspection.
  const CMidiRenderer& Renderer() const { return m_renderer; }
  const CTempoMap& TempoMap() const { return m_tempoMap; }
  // The length of one pass: the later of the last track's end and the end
  // of the last note's release.
  uint32_t EndSample() const { return m_endSample; }

 private:
  // One pass over the image: each chunk goes to the parser of its kind;
  // a chunk of no known kind ends the melody.
  void Parse(const CSound& sound, MelodyBuilder& builder);

  CPatchManager& m_patches;
  CMidiRenderer m_renderer;
  CTempoMap m_tempoMap;
  uint8_t m_channelFilter;
  uint32_t m_endSample;
  uint32_t m_renderPosition;
};

}  // namespace vz
