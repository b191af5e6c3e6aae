#pragma once
// Melody helpers for tests and vzhost: a small generated instrument set and
// short standard MIDI and MFi melodies.
#include <string>
#include <vector>

namespace vzh {

// Writes a DLS set to `path`: program 0 of bank 0 is a looped sine whose
// unity note 69 sounds at 441 Hz, with an envelope; the drum kit is a burst
// of noise. Returns false when the file cannot be written.
bool WriteDemoInstrumentSet(const std::string& path);

// One second of A (key 69) on channel 0, then a C major scale of quarter
// notes at 120 bpm (division 480).
std::vector<unsigned char> DemoSmfMelody();
// A short MFi melody: four notes at the default 125 bpm, 48 ticks a quarter.
std::vector<unsigned char> DemoMfiMelody();

}  // namespace vzh
