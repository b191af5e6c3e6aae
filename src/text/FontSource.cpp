#include "text/FontSource.h"

#include <cstring>

#include "si/SIInterface.h"

namespace vz {

const unsigned short kPrivateFontFamily[] = {'C', 'o', 'r', 'i', 'n', ' ', 'T', 'e', 'x', 't', 0};

namespace {

// A big-endian value of `bytes` bytes at `offset`; 0 when it does not lie
// entirely inside the file. Offsets are 64-bit so that no sum of file
// values wraps around where unsigned long has 32 bits.
uint32_t ReadBigEndian(EI_FontSource* source, uint64_t offset, unsigned long bytes) {
  if (offset + bytes > source->fileSize) return 0;
  unsigned char raw[4] = {0, 0, 0, 0};
  unsigned long length = bytes;
  if (SIInterface::SI_CopyOTFontData(nullptr, source, 0, 0, static_cast<unsigned long>(offset), &length,
                                     reinterpret_cast<char*>(raw)) != 1 ||
      length != bytes)
    return 0;
  uint32_t value = 0;
  for (unsigned long i = 0; i < bytes; ++i) value = value << 8 | raw[i];
  return value;
}

bool AcceptedVersion(uint32_t version) {
  return version == 0x00010000 || version == FontTag("OTTO") || version == FontTag("true") ||
         version == FontTag("typ1");
}

}  // namespace

void read_header(FontSourceInternalData* data, EI_FontSource* source, unsigned int fontIndex) {
  *data = FontSourceInternalData{0, 0, 0, 0, 0};
  uint32_t tag = ReadBigEndian(source, 0, 4);
  uint32_t version = tag;
  if (tag == FontTag("ttcf")) {
    data->numFonts = source->fileSize >= 12 ? ReadBigEndian(source, 8, 4) : 0;
    if (fontIndex < data->numFonts)
      data->tableDirOffset = ReadBigEndian(source, 12 + 4 * static_cast<uint64_t>(fontIndex), 4);
    version = ReadBigEndian(source, data->tableDirOffset, 4);
  } else {
    data->numFonts = 1;
  }
  if (!AcceptedVersion(version)) {
    data->numFonts = 0;
    data->numTables = 0;
    return;
  }
  data->sfntVersion = version;
  data->fontIndex = fontIndex;
  data->numTables = static_cast<uint16_t>(ReadBigEndian(source, data->tableDirOffset + uint64_t{4}, 2));
}

void read_table_record_tag(FontTableRecord* record, EI_FontSource* source,
                           unsigned int tableDirOffset, unsigned int tag) {
  *record = FontTableRecord{0, 0, 0};
  uint32_t count = ReadBigEndian(source, tableDirOffset + uint64_t{4}, 2);
  for (uint32_t i = 0; i < count; ++i) {
    uint64_t at = tableDirOffset + uint64_t{12} + uint64_t{16} * i;
    if (ReadBigEndian(source, at, 4) != tag) continue;
    record->tag = tag;
    record->offset = ReadBigEndian(source, at + 8, 4);
    record->length = ReadBigEndian(source, at + 12, 4);
    return;
  }
}

void addFont(EI_FallbackFont*& cursor, unsigned short value0, unsigned char* name,
             unsigned short* familyName, unsigned short value1) {
  if (cursor == nullptr) return;
  EI_FallbackFont& entry = *cursor;
  std::memset(&entry, 0, sizeof entry);
  entry.value0 = value0;
  entry.value1 = value1;
  for (size_t i = 0; name != nullptr && name[i] != 0 && i + 1 < sizeof entry.name; ++i)
    entry.name[i] = static_cast<char>(name[i]);
  const size_t familyMax = sizeof entry.familyName / sizeof entry.familyName[0];
  for (size_t i = 0; familyName != nullptr && familyName[i] != 0 && i + 1 < familyMax; ++i)
    entry.familyName[i] = familyName[i];
  ++cursor;
}

}  // namespace vz
