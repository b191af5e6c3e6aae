#pragma once
// What the parsers of both file kinds emit into during one parse pass. A
// melody is parsed twice: the first pass only gathers the tempo events of
// every track into the tempo map, so that a tempo change applies from its
// tick in all tracks; the second times the notes by the complete map and
// hands them to the renderer. Each pass has a builder of its own, so every
// pass starts from the same channel settings.
#include <atomic>
#include <cstdint>

#include "sound/synth/CTempoMap.h"

namespace vz {

class CMidiRenderer;
class CPatchManager;

// The settings of one channel that the notes started on it take.
struct ChannelState {
  uint16_t bank = 0;
  uint8_t program = 0;
  uint8_t volume = 100;
  uint8_t expression = 127;
  uint8_t sustain = 0;
};

class MelodyBuilder {
 public:
  // The longest a note's release may carry the song past its last event.
  static const uint32_t kMaxReleaseTail = 2 * 22050;

  // The drum channel; an MFi event may move it, and it stays moved for every
  // later melody of the process: nothing resets it, and the engine relies on
  // that.
  static std::atomic<unsigned char> drumChannel;

  // `patches` tells how long the last notes sound on (FinishSong).
  MelodyBuilder(CTempoMap& tempoMap, CMidiRenderer& renderer, CPatchManager& patches,
                bool collectingTempo);

  bool CollectingTempo() const { return m_collectingTempo; }
  // The rate before the first tempo event, and a change at `tick`: the
  // first pass records them, the second has them in the map already.
  void SetInitialRate(CTempoRate rate);
  void AddTempo(uint64_t tick, CTempoRate rate);

  // Both file kinds set programs and volumes; a file may mix their chunks.
  ChannelState& Channel(unsigned char channel) { return m_channels[channel & 15u]; }

  // A note of `channel` from `tick` on, until StopNote closes it. Only the
  // second pass records notes.
  void StartNote(uint64_t tick, unsigned char key, unsigned char channel, unsigned char velocity,
                 uint16_t bank, unsigned char program, unsigned char volume);
  // Closes the newest open note of `channel` and `key` at `tick`, or marks
  // it held when `sustained`.
  void StopNote(uint64_t tick, unsigned char key, unsigned char channel, unsigned char velocity,
                unsigned char sustained);
  // The pedal of `channel` lifted at `tick`: its held notes stop.
  void CloseHeldNotes(uint64_t tick, unsigned char channel);
  // At the end of a track: the song lasts at least until there.
  void EndTrack(uint64_t tick);
  // After the second pass: notes never stopped sound on, and the end covers
  // the last release.
  void FinishSong();

  // The length of one pass: the later of the last track's end and the end
  // of the last note's release.
  uint32_t EndSample() const { return m_endSample; }

 private:
  // The sample time of `tick`, saturated to 32 bits.
  uint32_t SampleOf(uint64_t tick);
  void RaiseEndSample(uint32_t sample);

  CTempoMap& m_tempoMap;
  CMidiRenderer& m_renderer;
  CPatchManager& m_patches;
  const bool m_collectingTempo;
  ChannelState m_channels[16];
  uint32_t m_endSample = 0;
};

}  // namespace vz
