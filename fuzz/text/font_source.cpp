// libFuzzer target: the private font file through the font-source entry
// points, as the engine's text engine reads it: the source is made (header
// check), tables are sized and copied by tag for each font of a collection,
// and raw ranges are read by offset. Every byte a read returns must be the
// file's byte at that position.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "TempPath.h"
#include "si/SIInterface.h"
#include "text/FontSource.h"
#include "vorazaduz/Text.h"

using namespace vz;

namespace {

std::string folder, fontPath;
const uint8_t* input = nullptr;
size_t inputSize = 0;

// Font files can be large; the directories and the tables they name are
// what the reader walks, and a short file keeps every run fast.
constexpr size_t kMaxFile = 1 << 14;
constexpr unsigned long kChunk = 512;

void Check(bool ok) {
  if (!ok) std::abort();
}

// Copies `*length` bytes at `offset` of table `tag` (0: the whole file) and
// returns what the call reported; the bytes are checked against the input
// when the table's place in the file is known.
int Copy(EI_FontSource* source, int font, unsigned long tag, uint64_t tableStart, unsigned long offset,
         unsigned long wanted) {
  std::vector<char> buffer(wanted + 1, '\x5a');
  unsigned long length = wanted;
  int ok = SIInterface::SI_CopyOTFontData(nullptr, source, font, tag, offset, &length, buffer.data());
  Check(length <= wanted && buffer[wanted] == '\x5a');
  uint64_t at = tableStart + offset;
  if (ok == 1 && length > 0) {
    Check(at + length <= inputSize);
    Check(std::memcmp(buffer.data(), input + at, length) == 0);
  }
  return ok;
}

// `dir` is the font's table directory, or null when the font is absent.
void ReadTable(EI_FontSource* source, int font, const unsigned int* dir, unsigned long tag) {
  unsigned long size = 0;
  SIInterface::SI_CopyOTFontData(nullptr, source, font, tag, 0, &size, nullptr);
  FontTableRecord record{0, 0, 0};
  if (dir != nullptr) read_table_record_tag(&record, source, *dir, static_cast<unsigned int>(tag));
  Check(size == record.length);
  if (record.tag == 0) return;
  for (unsigned long offset : {0ul, size / 2, size > 0 ? size - 1 : 0, size, 0xFFFFFFF0ul})
    Copy(source, font, tag, record.offset, offset, kChunk);
}

// The tags the engine asks for first, then the first tags the file names.
void ReadFont(EI_FontSource* source, int font, const unsigned int* dir) {
  static const char* const kTags[] = {"head", "hhea", "maxp", "cmap", "glyf", "CFF "};
  for (const char* t : kTags)
    ReadTable(source, font, dir, static_cast<unsigned long>(t[0]) << 24 | t[1] << 16 | t[2] << 8 | t[3]);
  if (dir == nullptr) return;
  for (uint64_t at = *dir + uint64_t{12}; at + 4 <= inputSize && at < *dir + uint64_t{12} + 16 * 4;
       at += 16) {
    unsigned long tag = static_cast<unsigned long>(input[at]) << 24 | input[at + 1] << 16 |
                        input[at + 2] << 8 | input[at + 3];
    if (tag != 0) ReadTable(source, font, dir, tag);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string pattern = fuzztemp::Pattern("font");
  if (mkdtemp(&pattern[0]) == nullptr) std::abort();
  folder = pattern;
  fontPath = folder + "/font.otf";
  setenv("VZ_PLAYER_DATA_DIR", folder.c_str(), 1);
  std::atexit([] {
    unlink(fontPath.c_str());
    rmdir(folder.c_str());
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  input = bytes;
  inputSize = size < kMaxFile ? size : kMaxFile;
  fuzztemp::WriteScratch(fontPath, bytes, inputSize);

  EI_Text name{kPrivateFontFamily, 2, 0, 10};
  EI_FontInfo info{&name, 0, 0, 0};
  EI_FontSource* source = nullptr;
  if (!SIInterface::SI_NewFontSource(nullptr, &info, &source)) return 0;
  Check(source != nullptr && SIInterface::SI_StartFontAccess(nullptr, source) == 1);
  Check(source->fileSize == inputSize);
  FontSourceInternalData header;
  read_header(&header, source, 0);
  uint32_t fonts = header.numFonts < 2 ? header.numFonts : 2;
  for (uint32_t font = 0; font <= fonts; ++font) {  // one past the last: an absent font
    // A single font has one directory at byte 0 whatever the index asks.
    unsigned int dir = 0;
    bool present = true;
    if (source->collection) {
      read_header(&header, source, font);
      dir = header.tableDirOffset;
      present = header.numFonts != 0;
    }
    ReadFont(source, static_cast<int>(font), present ? &dir : nullptr);
  }
  for (unsigned long offset : {0ul, static_cast<unsigned long>(inputSize) / 3,
                               static_cast<unsigned long>(inputSize) - 1, 0xFFFFFFFFul})
    Copy(source, 0, 0, 0, offset, kChunk);
  SIInterface::SI_EndFontAccess(nullptr, source);
  SIInterface::SI_FreeFontSource(nullptr, source);
  return 0;
}
