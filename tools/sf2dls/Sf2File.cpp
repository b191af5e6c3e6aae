/*
 * Loads the file into one buffer, indexes its nested RIFF chunks level by level and copies the
 * tables into a File. The Spans only point into the buffer that Read owns, so nothing may keep one
 * after Read returns. ReadTables walks the header tables, and ReadZones follows their bag indexes
 * to the generators. Damaged sizes and indexes are cut to the data at hand instead of being
 * reported.
 */
#include "Sf2File.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace vzh::sf2 {
namespace {

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) { return uint32_t(U16(p)) | (uint32_t(U16(p + 2)) << 16); }

struct Span {
  const uint8_t* data = nullptr;
  size_t size = 0;
};

// The sub-chunks of a chunk body, by identifier (LIST bodies by list type).
void Index(Span body, std::vector<std::pair<std::string, Span>>* out) {
  // The condition leaves room for a header, so the subtraction below cannot wrap. After a final
  // chunk of odd length without its pad byte, `at` ends one past the size and the loop stops.
  for (size_t at = 0; at + 8 <= body.size;) {
    std::string id(reinterpret_cast<const char*>(body.data + at), 4);
    size_t length = U32(body.data + at + 4);
    if (length > body.size - at - 8) length = body.size - at - 8;
    Span data{body.data + at + 8, length};
    // Only LIST is unwrapped. A RIFF chunk keeps its form type as the first four bytes of its
    // data, which Read checks and then skips.
    if (id == "LIST" && length >= 4) {
      id = std::string(reinterpret_cast<const char*>(data.data), 4);
      data = Span{data.data + 4, length - 4};
    }
    out->push_back({id, data});
    at += 8 + length + (length & 1);
  }
}

// The first match wins. A missing chunk gives an empty Span, so callers test the size.
Span Find(const std::vector<std::pair<std::string, Span>>& chunks, const char* id) {
  for (const auto& chunk : chunks)
    if (chunk.first == id) return chunk.second;
  return Span{};
}

std::string Name(const uint8_t* p) {
  // The name field has 20 bytes and need not end in a zero when it is full.
  size_t n = 0;
  while (n < 20 && p[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}

// Zones [first, last) of the bag table, each a run of generators.
template <typename Target>
void ReadZones(Span bags, Span gens, size_t first, size_t last, Generator link, Target* target) {
  size_t bagCount = bags.size / 4, genCount = gens.size / 4;
  // A zone ends where the next bag begins, so the table's last bag serves only as an end and is
  // never read as a zone.
  for (size_t b = first; b < last && b + 1 < bagCount; ++b) {
    Zone zone;
    size_t from = U16(bags.data + 4 * b), to = U16(bags.data + 4 * (b + 1));
    for (size_t g = from; g < to && g < genCount; ++g) {
      uint16_t op = U16(gens.data + 4 * g);
      // The operator comes from the file and may be any 16-bit number; larger ones would index
      // past the Zone's arrays.
      if (op >= kGeneratorCount) continue;
      // When an operator is repeated within a zone, the last value stays.
      zone.value[op] = int16_t(U16(gens.data + 4 * g + 2));
      zone.set[op] = true;
    }
    // A first zone without its link generator is the global zone.
    if (!zone.set[link] && b == first)
      target->global = zone;
    else if (zone.set[link])
      target->zones.push_back(zone);
  }
}

// Record sizes of the three header tables.
constexpr size_t kPresetHeader = 38, kInstrumentHeader = 22, kSampleHeader = 46;

// Calls visit(record, next) for every record of `table` but the last, which
// only closes the table: its bag index ends the zones of the record before.
template <typename Visit>
void ForEachRecord(Span table, size_t recordSize, Visit visit) {
  // Written as i + 1 so that an empty table does not wrap below zero. Three preset headers (114
  // bytes) give two visits; a partial record at the end is ignored.
  for (size_t i = 0; i + 1 < table.size / recordSize; ++i) {
    const uint8_t* record = table.data + recordSize * i;
    visit(record, record + recordSize);
  }
}

bool ReadTables(const std::vector<std::pair<std::string, Span>>& pdta, File* file) {
  Span phdr = Find(pdta, "phdr"), pbag = Find(pdta, "pbag"), pgen = Find(pdta, "pgen");
  Span inst = Find(pdta, "inst"), ibag = Find(pdta, "ibag"), igen = Find(pdta, "igen");
  Span shdr = Find(pdta, "shdr");
  // Each table holds at least one record and its closing record.
  if (phdr.size < 2 * kPresetHeader || inst.size < 2 * kInstrumentHeader ||
      shdr.size < 2 * kSampleHeader)
    return false;
  ForEachRecord(phdr, kPresetHeader, [&](const uint8_t* p, const uint8_t* next) {
    Preset preset;
    preset.name = Name(p);
    preset.program = U16(p + 20);
    preset.bank = U16(p + 22);
    // The next record's bag index is the exclusive end: 5 here and 8 there give zones 5, 6 and 7.
    ReadZones(pbag, pgen, U16(p + 24), U16(next + 24), kInstrument, &preset);
    file->presets.push_back(preset);
  });
  ForEachRecord(inst, kInstrumentHeader, [&](const uint8_t* p, const uint8_t* next) {
    Instrument instrument;
    instrument.name = Name(p);
    ReadZones(ibag, igen, U16(p + 20), U16(next + 20), kSampleId, &instrument);
    file->instruments.push_back(instrument);
  });
  ForEachRecord(shdr, kSampleHeader, [&](const uint8_t* p, const uint8_t*) {
    Sample sample;
    sample.name = Name(p);
    sample.start = U32(p + 20);
    sample.end = U32(p + 24);
    sample.loopStart = U32(p + 28);
    sample.loopEnd = U32(p + 32);
    sample.sampleRate = U32(p + 36);
    sample.originalPitch = p[40];
    // A signed byte: 0xFB means -5 cents.
    sample.pitchCorrection = int8_t(p[41]);
    sample.type = U16(p + 44);
    file->samples.push_back(sample);
  });
  return true;
}

}  // namespace

bool Read(const std::string& path, File* file, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot open " + path;
    return false;
  }
  in.seekg(0, std::ios::end);
  // tellg gives -1 on failure, which becomes an empty buffer here and is then rejected by the form
  // check.
  std::vector<uint8_t> bytes(size_t(std::max<std::streamoff>(0, in.tellg())));
  in.seekg(0, std::ios::beg);
  in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
  std::vector<std::pair<std::string, Span>> top, body, sdta, pdta;
  Index(Span{bytes.data(), bytes.size()}, &top);
  Span form = Find(top, "RIFF");
  if (form.size < 4 || std::memcmp(form.data, "sfbk", 4) != 0) {
    *error = path + " is not a SoundFont 2 file";
    return false;
  }
  Index(Span{form.data + 4, form.size - 4}, &body);
  Index(Find(body, "sdta"), &sdta);
  Index(Find(body, "pdta"), &pdta);
  Span smpl = Find(sdta, "smpl");
  file->sampleData.resize(smpl.size / 2);
  // The file's little-endian samples are copied byte for byte, which relies on a little-endian
  // host. An odd last byte is left out.
  std::memcpy(file->sampleData.data(), smpl.data, file->sampleData.size() * 2);
  if (!ReadTables(pdta, file)) {
    *error = path + " has no preset, instrument or sample tables";
    return false;
  }
  return true;
}

}  // namespace vzh::sf2
