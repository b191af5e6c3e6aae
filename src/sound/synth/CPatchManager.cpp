/*
 * Attaches an instrument file, indexes it and turns note requests into sounds. Opening maps the
 * file, then walks its RIFF lists twice over: instruments go into banks, waves into a table that
 * points into the mapping. A note request takes the lock, resolves instrument, region and
 * articulation into a CSampleInfo, and passes that with its wave to the generator. The helper
 * steps take no lock themselves, because the mutex is not recursive and their callers here already
 * hold it.
 */
#include "sound/synth/CPatchManager.h"

#include <cstring>
#include <string>

#include "sound/synth/DlsChunks.h"
#include "sound/synth/DlsInstrument.h"
#include "util/AndroidLog.h"
#include "util/Settings.h"

namespace vz {

namespace {

// The set's file: the setting VZ_DLS, else instruments.dls in the player
// application's data directory.
std::string PatchsetPath() {
  std::string path = vz::settings::Get("VZ_DLS");
  if (!path.empty()) return path;
  return vz::settings::Get("VZ_PLAYER_DATA_DIR") + "/instruments.dls";
}

// The largest magnitude among the wave's samples as notes read them: 16-bit
// little-endian, any other width as unsigned 8-bit.
int32_t WavePeak(const CWaveEntry& wave) {
  // Kept in 32 bits because the magnitude of -32768 does not fit in 16.
  int32_t peak = 0;
  if (wave.m_bitsPerSample == 16) {
    for (uint32_t i = 0; i < wave.m_frames; ++i) {
      int16_t sample;
      std::memcpy(&sample, wave.m_samples + 2 * size_t(i), sizeof sample);  // unaligned in the file
      peak = std::max(peak, std::abs(int32_t(sample)));
    }
  } else {
    // Centres unsigned bytes on 128 and scales them to the 16-bit range: 128 becomes 0, 255
    // becomes 32512 and 0 becomes -32768.
    for (uint32_t i = 0; i < wave.m_frames; ++i)
      peak = std::max(peak, std::abs((int32_t(wave.m_samples[i]) - 128) * 256));
  }
  return peak;
}

// Calls visit(list) for each "LIST" of type `type` inside the top-level list
// `outer` of the image's RIFF, in file order. False when the image holds no
// RIFF; a RIFF without `outer` visits nothing.
template <class Visit>
bool ForEachListIn(const DlsChunks& dls, const char* outer, const char* type, Visit visit) {
  const unsigned char* riff = dls.FindRIFF();
  if (riff == nullptr) return false;
  // Offset 4 skips the four-byte type that opens the payload of a RIFF or LIST chunk.
  const unsigned char* parent = dls.FindList(riff, dls.GetChunkLen(riff), outer, 4);
  if (parent == nullptr) return true;
  uint32_t parentLength = dls.GetChunkLen(parent);
  for (const unsigned char* list = dls.FindList(parent, parentLength, type, 4); list != nullptr;) {
    visit(list);
    // Held in 64 bits and compared with the parent's length before it is narrowed, so a large
    // offset cannot wrap round and restart the walk.
    uint64_t next = dls.NextOffset(parent, list);
    list = next < parentLength ? dls.FindList(parent, parentLength, type, uint32_t(next)) : nullptr;
  }
  return true;
}

}  // namespace

CPatchManager* CPatchManager::GetInstance() {
  // A function-local static is constructed once even when several threads make the first call
  // together; the constructor opens the set.
  static CPatchManager instance;
  return &instance;
}

CPatchManager::CPatchManager() : m_imageStart(nullptr), m_imageEnd(nullptr), m_waveCount(0) {
  OpenPatchsetFile();
}

CPatchManager::~CPatchManager() {
  std::lock_guard<std::mutex> hold(m_lock);
  DetachImage();
}

int CPatchManager::OpenPatchsetFile() {
  std::lock_guard<std::mutex> hold(m_lock);
  // The old index points into the old mapping, so it is dropped before a new file is mapped. If
  // mapping then fails, the manager is left with no set.
  DetachImage();
  std::string path = PatchsetPath();
  m_image = std::make_shared<ReadOnlyMapping>();
  if (!m_image->Map(path)) {
    m_image.reset();
    androidLog("melody instruments: cannot read %s, notes are silent", path.c_str());
    return 0;
  }
  m_imageStart = m_image->Data();
  m_imageEnd = m_image->End();
  // The waves are indexed only if the instrument walk found a RIFF; the report runs when both
  // succeed.
  if (!PreloadInstruments() || !PreloadSamples())
    androidLog("melody instruments: %s is not a DLS file, notes are silent", path.c_str());
  else
    ReportUnmappableSet(path);
  m_image->ForgetResidentPages();
  return 1;
}

void CPatchManager::ReportUnmappableSet(const std::string& path) {
  DlsChunks dls(m_imageStart, m_imageEnd);
  uint32_t playable = 0, levelTwo = 0;
  ForEachListIn(dls, "lins", "ins ", [&](const unsigned char* ins) {
    uint32_t length = dls.GetChunkLen(ins);
    const unsigned char* regions = dls.FindList(ins, length, "lrgn", 4);
    if (regions == nullptr) return;
    uint32_t regionsLength = dls.GetChunkLen(regions);
    // An instrument counts once, by the first kind found: one with both "rgn " and "rgn2" regions
    // is playable.
    if (dls.FindList(regions, regionsLength, "rgn ", 4) != nullptr)
      ++playable;
    else if (dls.FindList(regions, regionsLength, "rgn2", 4) != nullptr)
      ++levelTwo;
  });
  // One playable instrument and one indexed wave are enough to keep the log quiet, even if other
  // instruments are level 2.
  if (playable != 0 && m_waveCount != 0) return;
  if (levelTwo != 0)
    androidLog("melody instruments: %s is a DLS level-2 set (%u instruments with level-2 regions), "
               "which this synthesizer cannot map; notes are silent",
               path.c_str(), unsigned(levelTwo));
  else
    androidLog("melody instruments: %s holds no instrument with a region and a wave, notes are silent",
               path.c_str());
}

int CPatchManager::ClosePatchsetFile() {
  std::lock_guard<std::mutex> hold(m_lock);
  DetachImage();
  return 1;
}

void CPatchManager::DetachImage() {
  // The banks and the wave table hold bare pointers into the image, so they are emptied before
  // this object's share of the mapping is released.
  m_instruments.Clear();
  m_waveTable.reset();
  m_waveCount = 0;
  // Notes still sounding hold the mapping; it goes with the last of them.
  m_image.reset();
  m_imageStart = nullptr;
  m_imageEnd = nullptr;
}

int CPatchManager::PreloadInstruments() {
  DlsChunks dls(m_imageStart, m_imageEnd);
  return ForEachListIn(dls, "lins", "ins ", [&](const unsigned char* ins) {
    const unsigned char* insh = dls.FindSubChunk(ins, dls.GetChunkLen(ins), "insh", 4);
    // Past the region count at offset 0, "insh" holds the bank at 4 and the program at 8. An
    // instrument without this chunk is not indexed.
    if (insh != nullptr) m_instruments.AddInstrument(dls.Data32(insh, 4), dls.Data32(insh, 8) & 0x7F, ins);
  });
}

void CPatchManager::ForgetPagesNowAndThen(uint32_t waves) {
  // Indexing touches a page at every wave's header, and the system maps the
  // pages around each one too: a hundred MiB of a large set, of which a
  // melody reads a few waves.
  if (waves % 128 == 0) m_image->ForgetResidentPages();
}

int CPatchManager::PreloadSamples() {
  DlsChunks dls(m_imageStart, m_imageEnd);
  // Two walks: count the waves, then fill one entry per wave in file order.
  uint32_t count = 0;
  if (!ForEachListIn(dls, "wvpl", "wave", [&](const unsigned char*) { ForgetPagesNowAndThen(++count); }))
    return 0;
  if (count == 0) return 1;
  // The product is formed in 64 bits because MIDI_Malloc takes an int; a table too large for that
  // is treated like a failed allocation.
  uint64_t bytes = uint64_t(count) * sizeof(CWaveEntry);
  m_waveTable.reset(bytes <= 0x7FFFFFFF ? static_cast<CWaveEntry*>(MIDI_Malloc(int(bytes))) : nullptr);
  // The wave count is still 0 here, so every wave lookup returns null although the instruments
  // stay indexed.
  if (m_waveTable == nullptr) return 1;
  m_waveCount = count;
  uint32_t filled = 0;
  ForEachListIn(dls, "wvpl", "wave", [&](const unsigned char* wave) {
    // The second walk visits the same lists as the first, so the index stays below the count that
    // sized the table.
    m_waveTable[filled++] = ReadWave(dls, wave, dls.GetChunkLen(wave));
    ForgetPagesNowAndThen(filled);
  });
  return 1;
}

CWaveEntry CPatchManager::ReadWave(const DlsChunks& dls, const unsigned char* wave,
                                   uint32_t length) const {
  CWaveEntry entry{nullptr, 0, 0, 0, 32768, false};
  const unsigned char* format = dls.FindSubChunk(wave, length, "fmt ", 4);
  const unsigned char* data = dls.FindSubChunk(wave, length, "data", 4);
  // A wave lacking either chunk still takes up a table entry, so the waves after it keep their
  // file-order index.
  if (format == nullptr || data == nullptr) return entry;
  // Skips the chunk's identifier and length, four bytes each.
  entry.m_samples = data + 8;
  entry.m_sampleRate = dls.Data32(format, 4);
  entry.m_bitsPerSample = dls.Data16(format, 14);
  uint32_t bytes = dls.GetChunkLen(data);
  // Halving drops an odd last byte: 7 bytes of 16-bit data give 3 frames.
  entry.m_frames = entry.m_bitsPerSample == 16 ? bytes / 2 : bytes;
  return entry;
}

const unsigned char* CPatchManager::FindInstrument(unsigned short bankKey, unsigned char program,
                                                   unsigned char drum) {
  return m_instruments.FindInstrument(bankKey, program, drum);
}

int CPatchManager::FindRegion(const unsigned char* instrument, unsigned char key,
                              unsigned char velocity, CSampleInfo* info) {
  return DlsInstrument(DlsChunks(m_imageStart, m_imageEnd), instrument).FindRegion(key, velocity, info);
}

int CPatchManager::FindArticulation(const unsigned char* instrument, CSampleInfo* info) {
  return DlsInstrument(DlsChunks(m_imageStart, m_imageEnd), instrument).FindArticulation(info);
}

const CWaveEntry* CPatchManager::Wave(uint32_t index) const {
  return index < m_waveCount ? &m_waveTable[index] : nullptr;
}

const CWaveEntry* CPatchManager::MeasuredWave(uint32_t index) {
  if (index >= m_waveCount) return nullptr;
  CWaveEntry& wave = m_waveTable[index];
  // Measuring reads the whole wave and so pulls its pages in from the file; it is put off until a
  // note first needs the wave.
  if (!wave.m_peakMeasured) {
    wave.m_peak = WavePeak(wave);
    wave.m_peakMeasured = true;
  }
  return &wave;
}

bool CPatchManager::LookUp(unsigned short bankKey, unsigned char program, unsigned char key,
                          unsigned char velocity, unsigned char drum, CSampleInfo* info) {
  const unsigned char* instrument = FindInstrument(bankKey, program, drum);
  if (instrument == nullptr) return false;
  // Cleared first so that fields the region and articulation steps leave alone read as zero; the
  // drum flag must be set after this.
  std::memset(info, 0, sizeof *info);
  info->m_drum = drum;
  if (!FindRegion(instrument, key, velocity, info)) return false;
  // The result is ignored: a note with a region but no articulation still counts as found.
  FindArticulation(instrument, info);
  return true;
}

MidiBuffer<short> CPatchManager::GetPatch(unsigned short bankKey, unsigned char program,
                                          unsigned char key, unsigned char velocity,
                                          unsigned char volume, unsigned char drum,
                                          unsigned long frames, unsigned long* extra) {
  *extra = 0;
  std::lock_guard<std::mutex> hold(m_lock);
  CSampleInfo info;
  if (!LookUp(bankKey, program, key, velocity, drum, &info)) return nullptr;
  // The lock is held until the block is built, because the generator reads the wave in place and
  // the set must not be detached meanwhile.
  return GetSamples(&info, program, key, velocity, volume, frames, extra);
}

MidiBuffer<short> CPatchManager::GetSamples(CSampleInfo* info, unsigned char program,
                                            unsigned char key, unsigned char velocity,
                                            unsigned char volume, unsigned long frames,
                                            unsigned long* extra) {
  return m_generator.Generate(MeasuredWave(info->m_waveIndex), *info, key, velocity, volume, frames, extra);
}

std::unique_ptr<NoteSound> CPatchManager::BeginNote(unsigned short bankKey, unsigned char program,
                                                    unsigned char key, unsigned char velocity,
                                                    unsigned char volume, unsigned char drum,
                                                    unsigned long frames) {
  std::lock_guard<std::mutex> hold(m_lock);
  CSampleInfo info;
  if (!LookUp(bankKey, program, key, velocity, drum, &info)) return nullptr;
  // Passing the shared mapping lets the sound go on reading its wave after the lock is released.
  return m_generator.Begin(MeasuredWave(info.m_waveIndex), info, key, velocity, volume, frames, m_image);
}

CNoteShape CPatchManager::NoteShape(unsigned short bankKey, unsigned char program,
                                    unsigned char key, unsigned char velocity,
                                    unsigned char volume, unsigned char drum,
                                    unsigned long frames) {
  std::lock_guard<std::mutex> hold(m_lock);
  CSampleInfo info;
  if (!LookUp(bankKey, program, key, velocity, drum, &info)) return CNoteShape{false, false, 0, 0};
  // Uses the plain lookup, so asking for a shape does not cost a scan of the wave for its peak.
  return m_generator.Shape(Wave(info.m_waveIndex), info, key, velocity, volume, frames);
}

}  // namespace vz
