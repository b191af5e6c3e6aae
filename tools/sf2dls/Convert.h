#pragma once
// SoundFont 2 → DLS level 1 for the melody synthesizer: the presets of bank 0
// as melodic instruments and those of bank 128 as drum instruments.
#include "DlsWriter.h"
#include "Sf2File.h"

namespace vzh::sf2 {

dls::Set Convert(const File& file);

}  // namespace vzh::sf2
