#pragma once
// Reading one DLS instrument (an "ins " list of the attached set): the
// region that covers a note, and the instrument-level envelope.
#include "sound/synth/DlsChunks.h"
#include "sound/synth/SampleInfo.h"

namespace vz {

class DlsInstrument {
 public:
  DlsInstrument(const DlsChunks& dls, const unsigned char* instrument)
      : m_dls(dls), m_instrument(instrument) {}

  // Fills the wave, tuning and loop of the last region that covers `key`
  // and `velocity`; 0 when none does or the region names no wave.
  int FindRegion(unsigned char key, unsigned char velocity, CSampleInfo* info) const;
  // Fills the envelope from the instrument's "art1" connections; 0 when the
  // instrument has no articulation list.
  int FindArticulation(CSampleInfo* info) const;

 private:
  DlsChunks m_dls;
  const unsigned char* m_instrument;
};

}  // namespace vz
