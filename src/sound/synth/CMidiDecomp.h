#pragma once
// The melody decoder: parses a standard MIDI file ("MThd"/"MTrk") or an MFi
// melody ("melo"/"trac") once at setup into notes with absolute sample times
// at 22050 Hz, then renders any range of the melody as 16-bit mono PCM.
#include <atomic>
#include <cstdint>

#include "sound/synth/CMidiRenderer.h"
#include "sound/CSoundDecomp.h"
#include "sound/synth/CTempoMap.h"

namespace vz {

// A decoder is used by one thread at a time: the sound object calls Setup
// and Decompress under its buffer lock, so the fields below take no lock of
// their own.
class CMidiDecomp : public CSoundDecomp {
 public:
  CMidiDecomp();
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
  // The longest a note's release may carry the song past its last event.
  static const uint32_t kMaxReleaseTail = 2 * 22050;

  // The drum channel; an MFi event may move it, and it stays moved for every
  // later melody of the process.
  static std::atomic<unsigned char> drumChannel;
  // Note frequencies in millihertz by key, and gain by 0..127 level; built by
  // the first constructor and kept for the life of the process.
  static uint32_t freqMap[128];
  static double volTable[128];
  // Builds both tables once; the first decoder or instrument manager does.
  static void EnsureTables();

 private:
  void ResetState();
  int Decode();
  int ReadChunk();
  void ReadSmfHeader();
  void ReadSmfTrack(uint32_t length);
  void ReadMidiCommand(unsigned char status);
  void HandleChannelMessage(unsigned char command, unsigned char channel);
  void HandleController(unsigned char channel, unsigned char controller, unsigned char value);
  void HandleMetaEvent(unsigned char type, uint32_t length);
  void StartMidiNote(unsigned char key, unsigned char channel, unsigned char velocity);
  void StopMidiNote(unsigned char key, unsigned char channel, unsigned char velocity);

  void ReadMeloHeader();
  void ReadMeloTrack(uint32_t length);
  void ReadMeloNote(unsigned char status);
  void HandleClassABC();
  void HandleExtendedStatus();
  void HandleSoundSourceAll(unsigned char n, unsigned char v);
  void HandleTempo(unsigned char n, unsigned char v);
  void HandlePerformance(unsigned char n, unsigned char v);
  void HandleSoundSource(unsigned char n, unsigned char v);
  // The sample time of the current tick, saturated to 32 bits.
  uint32_t CurrentSample();
  // At the end of a track: the song lasts at least until there.
  void EndTrack();
  // After the parse: notes never stopped sound on, and the end covers the
  // last release.
  void FinishSong();
  void StartMeloNote(unsigned char key, unsigned char channel, unsigned char velocity);
  void StopMeloNote(unsigned char key, unsigned char channel);

  bool Remaining(uint32_t count) const { return m_length - m_position >= count; }
  unsigned char ReadU8();
  uint16_t ReadU16();
  uint32_t ReadU32();
  uint32_t ReadVarLen();
  void SkipBytes(uint32_t count);
  // Sets `end` to the end of a chunk of `length` bytes starting at the read
  // position; false when the chunk would pass the end of the data.
  bool ChunkEnd(uint32_t length, uint32_t* end) const;
  void RaiseEndSample(uint32_t sample);

  CMidiRenderer m_renderer;
  CTempoMap m_tempoMap;
  uint16_t m_division;
  uint8_t m_runningStatus;
  uint8_t m_channelFilter;
  uint16_t m_noteMessageType;
  uint16_t m_extStatusLength;
  uint32_t m_meloTempo;
  uint32_t m_meloTimeBase;
  uint8_t m_trackIndex;
  uint8_t m_bankType[16];
  const unsigned char* m_data;
  uint32_t m_position;
  uint32_t m_length;
  uint64_t m_currentTick;
  uint32_t m_endSample;
  uint32_t m_renderPosition;
  uint16_t m_bank[16];
  uint8_t m_program[16];
  uint8_t m_volume[16];
  uint8_t m_expression[16];
  uint8_t m_sustain[16];

  // SMPTE timing: the header gave frames per second × ticks per frame, the
  // division holds that tick rate and tempo events do not apply.
  bool m_smpte;
  // The first of the two parse passes only gathers the tempo events of every
  // track into the map, so that tempo changes apply from their tick in all
  // tracks.
  bool m_collectingTempo;
};

}  // namespace vz
