/*
 * Looks up the data for a note in one instrument's nested lists and writes it into the caller's
 * CSampleInfo. FindRegion picks a region by key and velocity, then takes tuning and loop from its
 * "wsmp" and the wave number from its "wlnk". FindArticulation works independently of it, passing
 * each connection of the "art1" chunks to ApplyConnection.
 */
#include "sound/synth/DlsInstrument.h"

namespace vz {

namespace {

// DLS connection destinations and sources of the volume envelope.
constexpr uint16_t kDestAttack = 0x0206;
constexpr uint16_t kDestDecay = 0x0207;
constexpr uint16_t kDestRelease = 0x0209;
constexpr uint16_t kDestSustain = 0x020A;
constexpr uint16_t kSourceNone = 0;
constexpr uint16_t kSourceVelocity = 2;
constexpr uint16_t kSourceKey = 3;

// The header starts with four 16-bit bounds, all inclusive: lowest and highest key, then lowest
// and highest velocity. With 36, 48, 0, 127, key 48 matches and key 49 does not. Bounds missing
// from a short header read as 0.
bool RegionCovers(const DlsChunks& dls, const unsigned char* region, unsigned char key,
                  unsigned char velocity) {
  const unsigned char* header = dls.FindSubChunk(region, dls.GetChunkLen(region), "rgnh", 4);
  if (header == nullptr) return false;
  return dls.Data16(header, 0) <= key && key <= dls.Data16(header, 2) &&
         dls.Data16(header, 4) <= velocity && velocity <= dls.Data16(header, 6);
}

// Stores the scale unconverted. Attack and decay accept only the sources tested here, while
// release and sustain take any source. Repeated connections overwrite, so the last one counts.
void ApplyConnection(uint16_t source, uint16_t destination, int32_t scale, CSampleInfo* info) {
  switch (destination) {
    case kDestAttack:
      if (source == kSourceNone) info->m_attackTime = scale;
      if (source == kSourceVelocity) info->m_velocityToAttack = scale;
      break;
    case kDestDecay:
      if (source == kSourceNone) info->m_decayTime = scale;
      if (source == kSourceKey) info->m_keyToDecay = scale;
      break;
    case kDestRelease:
      info->m_releaseTime = scale;
      break;
    case kDestSustain:
      info->m_sustainLevel = scale;
      break;
    default:
      break;
  }
}

}  // namespace

// When the "wlnk" chunk is absent, tuning and loop are already written although the result is 0,
// so `info` counts only after a result of 1.
int DlsInstrument::FindRegion(unsigned char key, unsigned char velocity, CSampleInfo* info) const {
  const DlsChunks& dls = m_dls;
  uint32_t length = dls.GetChunkLen(m_instrument);
  const unsigned char* header = dls.FindSubChunk(m_instrument, length, "insh", 4);
  const unsigned char* regions = dls.FindList(m_instrument, length, "lrgn", 4);
  uint32_t count = header != nullptr ? dls.Data32(header, 0) : 0;
  if (regions == nullptr || count == 0) return 0;
  uint32_t regionsLength = dls.GetChunkLen(regions);
  const unsigned char* chosen = nullptr;
  uint64_t offset = 4;
  // The walk ends at the declared count or the end of the list, whichever comes first. Chunks that
  // FindList skips do not use up the count.
  for (uint32_t i = 0; i < count && offset < regionsLength; ++i) {
    const unsigned char* region = dls.FindList(regions, regionsLength, "rgn ", uint32_t(offset));
    if (region == nullptr) break;
    if (RegionCovers(dls, region, key, velocity)) chosen = region;  // the last match wins
    offset = dls.NextOffset(regions, region);
  }
  if (chosen == nullptr) return 0;
  uint32_t chosenLength = dls.GetChunkLen(chosen);
  const unsigned char* sample = dls.FindSubChunk(chosen, chosenLength, "wsmp", 4);
  if (sample == nullptr) return 0;
  info->m_unityNote = dls.Data16(sample, 4);
  // The tuning is signed: 0xFFFF becomes -1.
  info->m_fineTune = int16_t(dls.Data16(sample, 6));
  // Cleared first so that a sample without loop records keeps no loop from earlier use of `info`.
  info->m_loopStart = 0;
  info->m_loopLength = 0;
  // Records begin at byte 20 and take 16 bytes each. In a 36-byte chunk one record fits, even if
  // the count says 5.
  uint32_t loops = dls.Data32(sample, 16);
  // Every loop record is read and the last one wins; reading stops at the
  // end of the chunk whatever the count says.
  for (uint64_t record = 20; loops > 0 && record + 16 <= dls.GetChunkLen(sample); record += 16, --loops) {
    info->m_loopStart = dls.Data32(sample, uint32_t(record + 8));
    info->m_loopLength = dls.Data32(sample, uint32_t(record + 12));
  }
  const unsigned char* link = dls.FindSubChunk(chosen, chosenLength, "wlnk", 4);
  if (link == nullptr) return 0;
  info->m_waveIndex = dls.Data32(link, 8);
  return 1;
}

int DlsInstrument::FindArticulation(CSampleInfo* info) const {
  const DlsChunks& dls = m_dls;
  const unsigned char* list = dls.FindList(m_instrument, dls.GetChunkLen(m_instrument), "lart", 4);
  if (list == nullptr) return 0;
  // Set before any connection is read, so an empty list still counts as articulation.
  info->m_hasArticulation = 1;
  uint32_t length = dls.GetChunkLen(list);
  if (length <= 4) return 1;
  for (const unsigned char* art = dls.FindSubChunk(list, length, "art1", 4); art != nullptr;) {
    uint32_t artLength = dls.GetChunkLen(art);
    // The first field gives the offset of the first 12-byte connection. With offset 8, count 3 and
    // a length of 32, connections at 8 and 20 are read; one at 32 would not fit.
    uint64_t block = dls.Data32(art, 0);
    for (uint32_t n = dls.Data32(art, 4); n > 0 && block + 12 <= artLength; --n, block += 12) {
      uint32_t at = uint32_t(block);
      ApplyConnection(dls.Data16(art, at), dls.Data16(art, at + 4), int32_t(dls.Data32(art, at + 8)),
                      info);
    }
    uint64_t next = dls.NextOffset(list, art);
    // FindSubChunk examines its first position without testing the parent's bound, so the offset
    // is tested here, which also keeps the cast from wrapping.
    art = next < length ? dls.FindSubChunk(list, length, "art1", uint32_t(next)) : nullptr;
  }
  return 1;
}

}  // namespace vz
