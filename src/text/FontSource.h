#pragma once
// Reading the private OpenType font (or TrueType collection): its data, its
// header and its table directory. All values in the file are big-endian.
#include <stdint.h>

#include "vorazaduz/Text.h"

namespace vz {

struct FontSourceInternalData {
  uint32_t numFonts;  // 1 for a single font, the count of a collection, 0 when not accepted
  uint32_t fontIndex;
  uint32_t sfntVersion;
  uint32_t tableDirOffset;  // 0 for a single font
  uint16_t numTables;
};

struct FontTableRecord {
  uint32_t tag;  // all three 0 when the tag is absent
  uint32_t offset;
  uint32_t length;
};

// The big-endian tag of four characters, e.g. FontTag("head").
constexpr uint32_t FontTag(const char (&t)[5]) {
  return static_cast<uint32_t>(static_cast<unsigned char>(t[0])) << 24 |
         static_cast<uint32_t>(static_cast<unsigned char>(t[1])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(t[2])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(t[3]));
}

// Copies font data from the source's file: with `tag` 0, `*length` bytes at
// `offset` of the file; otherwise of the table `tag` of font `fontIndex`.
// `*length` becomes the count copied; with a null buffer, the count there is
// (the table's length, for a table). A missing table copies nothing and
// still gives 1; a failed read, a null source or length gives 0.
int CopyFontData(EI_FontSource* source, int fontIndex, unsigned long tag, unsigned long offset,
                 unsigned long* length, char* buffer);

// Fills `data` for font `fontIndex` of the source's file. Fields that do
// not lie inside the file read as 0.
void read_header(FontSourceInternalData* data, EI_FontSource* source, unsigned int fontIndex);

// Finds `tag` in the table directory at `tableDirOffset`; a missing tag
// leaves the record cleared.
void read_table_record_tag(FontTableRecord* record, EI_FontSource* source,
                           unsigned int tableDirOffset, unsigned int tag);

// Writes one fallback-font entry at `cursor` (when it is not null) and moves
// the cursor to the next entry. Names longer than an entry holds are cut.
void addFont(EI_FallbackFont*& cursor, unsigned short value0, unsigned char* name,
             unsigned short* familyName, unsigned short value1);

// The family served from the private font file, as UTF-16.
extern const unsigned short kPrivateFontFamily[];

}  // namespace vz
