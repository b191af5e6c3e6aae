#include "text/FontSource.h"

#include <cstring>

#include "util/PlatformFile.h"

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
  if (CopyFontData(source, 0, 0, static_cast<unsigned long>(offset), &length,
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

// Reads `*length` bytes at `position` into `buffer`; `*length` becomes the
// count read. Returns 1 when anything was read. The position is 64-bit so a
// table offset from the file plus the caller's offset cannot wrap around.
int ReadAt(EI_FontSource* source, uint64_t position, unsigned long* length, char* buffer) {
  PlatformFile* file = static_cast<PlatformFile*>(source->file);
  unsigned long wanted = *length;
  *length = 0;
  if (file == nullptr || wanted == 0 || position >= source->fileSize) return 0;
  if (file->SeekFile(static_cast<long>(position), 0) != 1) return 0;
  *length = file->ReadFile(reinterpret_cast<unsigned char*>(buffer), wanted);
  return *length > 0 ? 1 : 0;
}

// The table `tag` of font `fontIndex`; cleared when the font or tag is absent.
FontTableRecord FindTable(EI_FontSource* source, int fontIndex, unsigned long tag) {
  FontTableRecord record{0, 0, 0};
  unsigned int dir = 0;
  if (source->collection) {
    FontSourceInternalData header;
    read_header(&header, source, static_cast<unsigned int>(fontIndex));
    // An index past the collection's fonts has no directory to search.
    if (header.numFonts == 0) return record;
    dir = header.tableDirOffset;
  }
  read_table_record_tag(&record, source, dir, static_cast<unsigned int>(tag));
  return record;
}

}  // namespace

int CopyFontData(EI_FontSource* source, int fontIndex, unsigned long tag, unsigned long offset,
                 unsigned long* length, char* buffer) {
  if (length == nullptr) return 0;
  if (source == nullptr) {
    *length = 0;
    return 0;
  }
  if (tag == 0) {
    unsigned long left = offset < source->fileSize ? source->fileSize - offset : 0;
    if (*length > left) *length = left;
    if (buffer == nullptr) return 1;
    return ReadAt(source, offset, length, buffer);
  }
  FontTableRecord table = FindTable(source, fontIndex, tag);
  if (table.tag == 0) {
    *length = 0;
    return 1;
  }
  if (buffer == nullptr) {
    *length = table.length;
    return 1;
  }
  // An offset at or past the table's end reads nothing, not the next table.
  unsigned long left = offset < table.length ? table.length - offset : 0;
  if (*length > left) *length = left;
  return ReadAt(source, uint64_t{table.offset} + offset, length, buffer);
}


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
