/*
 * Builds the whole DLS image in memory, from the innermost chunks outward, because RIFF writes
 * each size ahead of its data. RegionList, InstrumentList and WaveList return bodies without a
 * header of their own, and the caller wraps them with List. Write assembles the top level and
 * derives the wave offset table while it fills the wave pool.
 */
#include "DlsWriter.h"

#include <cstring>

namespace vzh::dls {
namespace {

// Bytes of one chunk or list under construction.
class Chunk {
 public:
  // Keeps the low 16 bits, low byte first: 0x1234 becomes 34 12. Larger values lose their upper
  // bits.
  void U16(uint32_t v) { Bytes({uint8_t(v), uint8_t(v >> 8)}); }
  void U32(uint32_t v) { Bytes({uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}); }
  void Id(const char* id) { m_bytes.insert(m_bytes.end(), id, id + 4); }
  void Bytes(std::initializer_list<uint8_t> bytes) { m_bytes.insert(m_bytes.end(), bytes); }
  void Append(const std::vector<uint8_t>& bytes) {
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
  }
  // A chunk `id` around `data`, padded to an even size as RIFF asks.
  void Sub(const char* id, const std::vector<uint8_t>& data) {
    Id(id);
    // The size leaves out the pad byte: 5 bytes of data give a size of 5 but take 8 + 5 + 1 = 14
    // bytes.
    U32(uint32_t(data.size()));
    Append(data);
    if (data.size() & 1) m_bytes.push_back(0);
  }
  void Sub(const char* id, const Chunk& data) { Sub(id, data.m_bytes); }
  void List(const char* type, const Chunk& body) {
    Chunk list;
    // The type lies inside the list's data, so the written size is the body's plus 4.
    list.Id(type);
    list.Append(body.m_bytes);
    Sub("LIST", list);
  }
  const std::vector<uint8_t>& bytes() const { return m_bytes; }

 private:
  std::vector<uint8_t> m_bytes;
};

Chunk RegionList(const Region& region) {
  Chunk header, sample, link, body;
  header.U16(region.keyLow);
  header.U16(region.keyHigh);
  header.U16(region.velocityLow);
  header.U16(region.velocityHigh);
  header.U16(0);  // options
  header.U16(0);  // key group
  // Size of the fixed part up to and including the loop count: 4 + 2 + 2 + 4 + 4 + 4. Loop records
  // follow it.
  sample.U32(20);
  sample.U16(region.unityNote);
  sample.U16(uint16_t(region.fineTune));
  sample.U32(uint32_t(region.attenuation));
  sample.U32(0);  // options
  sample.U32(uint32_t(region.loops.size()));
  for (const Loop& loop : region.loops) {
    // Size of this record: four fields of 4 bytes.
    sample.U32(16);
    sample.U32(0);  // forward loop
    sample.U32(loop.start);
    sample.U32(loop.length);
  }
  link.U16(0);  // options
  link.U16(0);  // phase group
  link.U32(1);  // left channel
  link.U32(region.waveIndex);
  body.Sub("rgnh", header);
  body.Sub("wsmp", sample);
  body.Sub("wlnk", link);
  return body;
}

Chunk InstrumentList(const Instrument& instrument) {
  Chunk header, regions, body;
  header.U32(uint32_t(instrument.regions.size()));
  header.U32(instrument.bank);
  header.U32(instrument.program);
  for (const Region& region : instrument.regions) {
    Chunk list;
    list.List("rgn ", RegionList(region));
    regions.Append(list.bytes());
  }
  body.Sub("insh", header);
  body.List("lrgn", regions);
  if (instrument.hasArticulation) {
    Chunk art, lart;
    // Size of the two header fields; the connections of 12 bytes each follow.
    art.U32(8);
    art.U32(uint32_t(instrument.connections.size()));
    for (const Connection& c : instrument.connections) {
      art.U16(c.source);
      art.U16(c.control);
      art.U16(c.destination);
      art.U16(c.transform);
      art.U32(uint32_t(c.scale));
    }
    if (!instrument.connections.empty()) lart.Sub("art1", art);
    body.List("lart", lart);
  }
  return body;
}

Chunk WaveList(const Wave& wave) {
  Chunk format, body;
  uint16_t blockAlign = wave.bitsPerSample == 16 ? 2 : 1;
  format.U16(1);  // PCM
  format.U16(1);  // mono
  format.U32(wave.sampleRate);
  // Bytes per second: 22050 frames of 2 bytes give 44100.
  format.U32(wave.sampleRate * blockAlign);
  format.U16(blockAlign);
  format.U16(wave.bitsPerSample);
  body.Sub("fmt ", format);
  body.Sub("data", wave.data);
  return body;
}

}  // namespace

std::vector<uint8_t> Write(const Set& set) {
  Chunk collection, instruments, pool, table, form;
  collection.U32(uint32_t(set.instruments.size()));
  for (const Instrument& instrument : set.instruments) {
    Chunk list;
    list.List("ins ", InstrumentList(instrument));
    instruments.Append(list.bytes());
  }
  table.U32(8);
  table.U32(uint32_t(set.waves.size()));
  for (const Wave& wave : set.waves) {
    // The offset is taken before the wave is appended, so it points at that wave's LIST header,
    // counted from just after the "wvpl" type. Entries keep the order of set.waves, which is what
    // makes Region::waveIndex valid.
    table.U32(uint32_t(pool.bytes().size()));
    Chunk list;
    list.List("wave", WaveList(wave));
    pool.Append(list.bytes());
  }
  form.Id("DLS ");
  form.Sub("colh", collection);
  form.List("lins", instruments);
  form.Sub("ptbl", table);
  form.List("wvpl", pool);
  Chunk riff;
  riff.Sub("RIFF", form);
  return riff.bytes();
}

}  // namespace vzh::dls
