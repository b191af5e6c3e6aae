// The font-source entry points on the private font file: real OpenType, CFF
// and collection files checked against fontTools, and generated files for
// the edge cases.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "si/SIInterface.h"
#include "tests/text/TextFixtures.h"
#include "text/FontSource.h"

namespace vz {

namespace {

using Bytes = std::vector<unsigned char>;

// `tag` must point to four characters and a terminator, because AppendFont reads it as an array of
// five.
struct Table {
  const char* tag;
  Bytes data;
};

// Big-endian, as OpenType files are: 0x00010000 is stored as 0, 1, 0, 0. The buffer must already
// reach past at + 3, as nothing here makes it grow.
void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}
void Put16(Bytes& b, size_t at, uint16_t v) {
  b[at] = static_cast<unsigned char>(v >> 8);
  b[at + 1] = static_cast<unsigned char>(v);
}

// Appends a table directory and its tables; returns the directory's offset.
uint32_t AppendFont(Bytes& file, uint32_t version, const std::vector<Table>& tables) {
  uint32_t dir = static_cast<uint32_t>(file.size());
  // Room for the whole directory is made before any table is added, so the first table starts
  // right after it. With three tables that is 12 + 16 * 3 = 60 bytes. Fields not written below,
  // such as the checksums, stay zero.
  file.resize(file.size() + 12 + 16 * tables.size());
  Put32(file, dir, version);
  Put16(file, dir + 4, static_cast<uint16_t>(tables.size()));
  for (size_t i = 0; i < tables.size(); ++i) {
    size_t rec = dir + 12 + 16 * i;
    Put32(file, rec, FontTag(*reinterpret_cast<const char(*)[5]>(tables[i].tag)));
    // Offsets count from the start of the file, not from this directory. In a collection the two
    // differ for each font.
    Put32(file, rec + 8, static_cast<uint32_t>(file.size()));
    Put32(file, rec + 12, static_cast<uint32_t>(tables[i].data.size()));
    file.insert(file.end(), tables[i].data.begin(), tables[i].data.end());
    // Tables are padded to a multiple of four after the true length has been recorded, so a
    // 54-byte table takes 56 bytes but is still listed as 54.
    file.resize((file.size() + 3) & ~size_t(3));
  }
  return dir;
}

// Multiplying by an odd number gives 256 different bytes before the pattern repeats, so a copy
// that is off by a few bytes does not compare equal. Pattern(300, 2) begins 2, 9, 16.
Bytes Pattern(size_t n, unsigned char seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(seed + 7 * i);
  return b;
}

// The file is 512 bytes: the directory fills 0 to 59, "head" starts at 60, "name" at 116 and
// "OS/2" at 416. Tests that patch a record rely on this order, with "name" as record 1 and "OS/2"
// as record 2.
Bytes SingleFont(uint32_t version = 0x00010000) {
  Bytes file;
  AppendFont(file, version, {{"head", Pattern(54, 1)}, {"name", Pattern(300, 2)}, {"OS/2", Pattern(96, 3)}});
  return file;
}

// A collection of `count` fonts; their directory offsets go to `dirs`.
Bytes Collection(uint32_t count, std::vector<uint32_t>* dirs) {
  Bytes file(12 + 4 * count);
  Put32(file, 0, FontTag("ttcf"));
  Put32(file, 4, 0x00010000);
  Put32(file, 8, count);
  for (uint32_t i = 0; i < count; ++i) {
    // Fonts can be told apart by content: the "head" bytes start from 10 * i and the "cmap" table
    // is 40 + i bytes long.
    uint32_t dir = AppendFont(file, 0x00010000, {{"head", Pattern(54, static_cast<unsigned char>(10 * i))},
                                                 {"cmap", Pattern(40 + i, 5)}});
    // The offset can only be filled in now, since each directory's place depends on the size of
    // the fonts before it.
    Put32(file, 12 + 4 * i, dir);
    dirs->push_back(dir);
  }
  return file;
}

Bytes ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The final zero is part of the array but not of the name. Open passes size() - 1, which is 10.
const std::vector<unsigned short> kFamily = {'C', 'o', 'r', 'i', 'n', ' ', 'T', 'e', 'x', 't', 0};

// The player's data folder holding font.otf, and sources made from it.
class FontSourceTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("VZ_PLAYER_DATA_DIR", m_dir.Path().c_str(), 1); }
  // Runs before the members are destroyed, so the sources are released while the folder and its
  // font file still exist.
  void TearDown() override {
    for (EI_FontSource* s : m_sources) SIInterface::SI_FreeFontSource(nullptr, s);
  }
  void Place(const Bytes& bytes) { m_dir.Write("font.otf", bytes); }
  // symlink does not replace an existing file, so font.otf has to be removed before linking a
  // second time.
  bool Link(const std::string& target) {
    return !target.empty() && symlink(target.c_str(), m_dir.File("font.otf").c_str()) == 0;
  }
  EI_FontSource* Open(const std::vector<unsigned short>& family = kFamily) {
    EI_Text name{family.data(), 2, 0, static_cast<int32_t>(family.size()) - 1};
    EI_FontInfo info{&name, 0, 0, 0};
    // The start value is an invalid pointer that is never followed. It shows that a refused
    // request stores null instead of leaving the caller's variable alone.
    EI_FontSource* source = reinterpret_cast<EI_FontSource*>(0x1);
    int result = SIInterface::SI_NewFontSource(nullptr, &info, &source);
    EXPECT_EQ(result, source != nullptr ? 1 : 0);
    if (source != nullptr) m_sources.push_back(source);
    return source;
  }
  // Copies `*length` bytes of table `tag` (0: the file) from `offset`.
  int Copy(EI_FontSource* s, unsigned long tag, unsigned long offset, unsigned long* length,
           Bytes* out, int fontIndex = 0) {
    // `length` is the room on entry and the number of bytes copied on return. The 0xEE filling
    // lets a test see where writing stopped.
    out->assign(std::max<unsigned long>(*length, 1), 0xEE);  // never a null buffer
    return SIInterface::SI_CopyOTFontData(nullptr, s, fontIndex, tag, offset, length,
                                          reinterpret_cast<char*>(out->data()));
  }

  vzt::TempDir m_dir;
  std::vector<EI_FontSource*> m_sources;
};

TEST_F(FontSourceTest, TablesMatchFontToolsForRealFonts) {
  struct Case {
    std::string path;
    int fontIndex;
  } cases[] = {
      {vzt::CorpusFont("lmroman10-regular.otf"), 0},         // OpenType with CFF outlines
      {vzt::CorpusFont("wqy-zenhei.ttc"), 0},                // a TrueType collection
      {vzt::CorpusFont("wqy-zenhei.ttc"), 2},
      {vzt::DebianFont(vzt::kSansBold), 0},                  // TrueType outlines
      {vzt::DebianFont("opentype/urw-base35/C059-Roman.otf"), 0},
  };
  int checked = 0;
  for (const Case& c : cases) {
    // A font that is not installed is left out, and the test is skipped only when none of them
    // could be checked.
    if (c.path.empty()) continue;
    SCOPED_TRACE(c.path + " font " + std::to_string(c.fontIndex));
    uint32_t count = 0;
    std::vector<FontTableRecord> expected;
    ASSERT_TRUE(vzt::FontToolsTables(c.path, c.fontIndex, &count, &expected));
    // Clears the link left by the previous case. In the first round there is nothing to remove,
    // and the failure does not matter.
    unlink(m_dir.File("font.otf").c_str());
    ASSERT_TRUE(Link(c.path));
    EI_FontSource* source = Open();
    ASSERT_NE(source, nullptr);
    Bytes file = ReadWholeFile(c.path);
    EXPECT_EQ(source->fileSize, file.size());
    EXPECT_EQ(source->collection, count > 1 ? 1 : 0);
    FontSourceInternalData header;
    read_header(&header, source, static_cast<unsigned>(c.fontIndex));
    EXPECT_EQ(header.numFonts, count);
    EXPECT_EQ(header.numTables, expected.size());
    for (const FontTableRecord& want : expected) {
      FontTableRecord got;
      read_table_record_tag(&got, source, header.tableDirOffset, want.tag);
      EXPECT_EQ(got.tag, want.tag);
      EXPECT_EQ(got.offset, want.offset);
      EXPECT_EQ(got.length, want.length);
      unsigned long length = 0;
      // A null buffer asks for the table's length only.
      ASSERT_EQ(SIInterface::SI_CopyOTFontData(nullptr, source, c.fontIndex, want.tag, 0, &length,
                                               nullptr), 1);
      EXPECT_EQ(length, want.length);
      // The bytes themselves: at most the first 64 KiB of a table, from byte 3.
      length = std::min<unsigned long>(want.length, 65536);
      Bytes copy;
      // Copies start at byte 3, so a table this short would have nothing to give.
      if (length <= 3) continue;
      ASSERT_EQ(Copy(source, want.tag, 3, &length, &copy, c.fontIndex), 1);
      // The request may reach past the table's end and is then shortened. A table of 54 bytes
      // asked for 54 from byte 3 returns 51, while one of 70000 returns the full 65536.
      ASSERT_EQ(length, std::min<unsigned long>(want.length - 3, 65536));
      EXPECT_TRUE(std::equal(copy.begin(), copy.begin() + length, file.begin() + want.offset + 3));
    }
    ++checked;
  }
  if (checked == 0) GTEST_SKIP() << "no font files";
}

// Tag 0 stands for the whole file, here 512 bytes. From offset 508 a request for 100 yields the
// last 4. An offset at or past the end, or a length of zero, fails with a length of 0.
TEST_F(FontSourceTest, WholeFileCopiesAreTheFilesBytes) {
  Bytes font = SingleFont();
  Place(font);
  EI_FontSource* source = Open();
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->reserved[0], 0);
  EXPECT_EQ(source->reserved[1], 1);
  EXPECT_EQ(source->reserved[2], 0);
  EXPECT_EQ(source->reserved[3], 0);
  unsigned long length = 999999;
  ASSERT_EQ(SIInterface::SI_CopyOTFontData(nullptr, source, 0, 0, 0, &length, nullptr), 1);
  EXPECT_EQ(length, font.size());  // a size query
  struct Case {
    unsigned long offset, length, copied;
    int result;
  } cases[] = {
      {0, font.size(), font.size(), 1},
      {5, 20, 20, 1},
      {font.size() - 4, 100, 4, 1},
      {font.size(), 10, 0, 0},
      {font.size() + 1, 10, 0, 0},
      {ULONG_MAX, 10, 0, 0},
      {0, 0, 0, 0},
  };
  // The ULONG_MAX case guards the bounds check: ULONG_MAX + 10 wraps round to 9, so comparing
  // offset plus length with the file size would let it through.
  for (const Case& c : cases) {
    unsigned long got = c.length;
    Bytes copy;
    EXPECT_EQ(Copy(source, 0, c.offset, &got, &copy), c.result) << c.offset;
    ASSERT_EQ(got, c.copied) << c.offset;
    if (got > 0) {
      EXPECT_TRUE(std::equal(copy.begin(), copy.begin() + got, font.begin() + c.offset));
    }
    for (size_t i = got; i < copy.size(); ++i) ASSERT_EQ(copy[i], 0xEE) << "written past the copy";
  }
  // Without a length pointer there is nowhere to report a size, and the call answers 0.
  EXPECT_EQ(SIInterface::SI_CopyOTFontData(nullptr, source, 0, 0, 0, nullptr, nullptr), 0);
  unsigned long peek = 4;
  EXPECT_EQ(SIInterface::SI_PeekOTFontData(nullptr, source, 0, FontTag("head"), 0, &peek), 0);
}

TEST_F(FontSourceTest, TableCopiesStayInsideTheTable) {
  Place(SingleFont());
  EI_FontSource* source = Open();
  ASSERT_NE(source, nullptr);
  Bytes head = Pattern(54, 1);
  // After the 54 bytes of "head" come two bytes of padding and then "name", so offsets 54 and 200
  // do point at bytes in the file. They must still give nothing, as the table is the limit.
  // ULONG_MAX - 2 plus 5 wraps to 2.
  struct Case {
    unsigned long offset, length, copied;
    int result;
  } cases[] = {
      {10, 1000, 44, 1},  // limited to the table's end
      {0, 54, 54, 1},
      {53, 5, 1, 1},
      {54, 5, 0, 0},      // at the end: nothing, and not the next table
      {200, 5, 0, 0},
      {ULONG_MAX - 2, 5, 0, 0},
  };
  for (const Case& c : cases) {
    unsigned long got = c.length;
    Bytes copy;
    EXPECT_EQ(Copy(source, FontTag("head"), c.offset, &got, &copy), c.result) << c.offset;
    ASSERT_EQ(got, c.copied) << c.offset;
    if (got > 0) {
      EXPECT_TRUE(std::equal(copy.begin(), copy.begin() + got, head.begin() + c.offset));
    }
  }
  unsigned long length = 5;  // a size query answers the whole table, whatever the offset
  EXPECT_EQ(SIInterface::SI_CopyOTFontData(nullptr, source, 0, FontTag("head"), 10, &length, nullptr), 1);
  EXPECT_EQ(length, 54u);
  length = 77;
  Bytes copy;
  // An absent table is not a failure: the result is 1 with a length of 0. An offset past the end
  // of a table that exists gives 0 instead. Callers have to look at the length as well as the
  // result.
  EXPECT_EQ(Copy(source, FontTag("glyf"), 0, &length, &copy), 1);  // absent tag
  EXPECT_EQ(length, 0u);
}

TEST_F(FontSourceTest, CollectionsFindEachFontsDirectory) {
  std::vector<uint32_t> dirs;
  // Four offsets and directories in the file, but a count of three: the
  // fourth must not be read for font index 3.
  Bytes file = Collection(4, &dirs);
  // Font 3 still has a valid directory, and its offset sits at byte 12 + 4 * 3 = 24. Only the
  // check against the count keeps it from being found, so leaving that check out would show up
  // below.
  Put32(file, 8, 3);
  Place(file);
  EI_FontSource* source = Open();
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->collection, 1);
  for (unsigned index = 0; index < 3; ++index) {
    FontSourceInternalData header;
    read_header(&header, source, index);
    EXPECT_EQ(header.numFonts, 3u);
    EXPECT_EQ(header.fontIndex, index);
    EXPECT_EQ(header.tableDirOffset, dirs[index]);  // font 2's offset is at byte 20
    EXPECT_EQ(header.numTables, 2);
    unsigned long length = 0;
    SIInterface::SI_CopyOTFontData(nullptr, source, static_cast<int>(index), FontTag("cmap"), 0,
                                   &length, nullptr);
    // The length identifies the font: 40, 41 and 42 bytes for indices 0, 1 and 2.
    EXPECT_EQ(length, 40 + index);
  }
  FontSourceInternalData beyond;
  // An index past the count gives a header of zeros, so a table lookup through it finds nothing.
  // That is why the copies below answer 1 with a length of 0, the same as for an absent table.
  read_header(&beyond, source, 3);
  EXPECT_EQ(beyond.numFonts, 0u);
  EXPECT_EQ(beyond.numTables, 0);
  for (int index : {3, -1}) {
    unsigned long length = 50;
    EXPECT_EQ(SIInterface::SI_CopyOTFontData(nullptr, source, index, FontTag("head"), 0, &length,
                                             nullptr), 1);
    EXPECT_EQ(length, 0u) << index;
  }
}

// The first four bytes alone decide whether a source is made. The tables behind them are the same
// in each case of the list.
TEST_F(FontSourceTest, OnlyAcceptedFontHeadersMakeASource) {
  struct Case {
    uint32_t version;
    bool accepted;
  } cases[] = {{0x00010000, true}, {FontTag("OTTO"), true}, {FontTag("true"), true},
               {FontTag("typ1"), true}, {0x00020000, false}, {FontTag("wOFF"), false},
               {0, false}};
  for (const Case& c : cases) {
    Place(SingleFont(c.version));
    EI_FontSource* source = Open();
    EXPECT_EQ(source != nullptr, c.accepted) << std::hex << c.version;
  }
  std::vector<uint32_t> dirs;
  // A valid collection tag is not enough, as there is no first font to use.
  Bytes empty = Collection(0, &dirs);  // a collection without fonts
  Place(empty);
  EXPECT_EQ(Open(), nullptr);
  const Bytes whole = SingleFont();
  for (size_t size : {0, 3}) {  // shorter than the version tag
    Place(Bytes(whole.begin(), whole.begin() + size));
    EXPECT_EQ(Open(), nullptr) << size;
  }
  // A header cut inside its directory is a font whose tables are missing.
  Place(Bytes(whole.begin(), whole.begin() + 11));
  // Eleven bytes hold the version and the table count but stop one short of the 12-byte directory
  // header, so no table record can be read.
  EI_FontSource* cut = Open();
  ASSERT_NE(cut, nullptr);
  unsigned long length = 0;
  EXPECT_EQ(SIInterface::SI_CopyOTFontData(nullptr, cut, 0, FontTag("head"), 0, &length, nullptr), 1);
  EXPECT_EQ(length, 0u);
}

TEST_F(FontSourceTest, OnlyTheExactFamilyNameIsServed) {
  Place(SingleFont());
  EXPECT_NE(Open(), nullptr);
  std::vector<unsigned short> lower = {'c', 'o', 'r', 'i', 'n', ' ', 't', 'e', 'x', 't', 0};
  std::vector<unsigned short> longer = {'C', 'o', 'r', 'i', 'n', ' ', 'T', 'e', 'x', 't', 's', 0};
  std::vector<unsigned short> shorter = {'C', 'o', 'r', 'i', 'n', 0};
  // The three names fail for different reasons: one differs only in case, one has the served name
  // as its beginning, and one is the beginning of the served name. A comparison that ignored case
  // or stopped early would accept one of them.
  for (const auto* family : {&lower, &longer, &shorter}) EXPECT_EQ(Open(*family), nullptr);
  EI_FontSource* source = reinterpret_cast<EI_FontSource*>(0x1);
  EXPECT_EQ(SIInterface::SI_NewFontSource(nullptr, nullptr, &source), 0);
  EXPECT_EQ(source, nullptr);
  EI_FontInfo unnamed{nullptr, 0, 0, 0};
  // A font description without a name is refused in the same way as a missing description.
  EXPECT_EQ(SIInterface::SI_NewFontSource(nullptr, &unnamed, &source), 0);
}

// A file that is not there is treated differently from one with a bad header: the source is still
// made, with no open file, and each access tries again. The same source therefore works once the
// file has been placed.
TEST_F(FontSourceTest, MissingFileGivesASourceThatOpensLater) {
  EI_FontSource* source = Open();
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->file, nullptr);
  EXPECT_EQ(SIInterface::SI_StartFontAccess(nullptr, source), 0);
  unsigned long length = 10;
  Bytes copy;
  EXPECT_EQ(Copy(source, 0, 0, &length, &copy), 0);
  // The length is set to 0 on failure, so a caller that ignores the result does not take 10 bytes
  // as copied.
  EXPECT_EQ(length, 0u);
  Bytes font = SingleFont();
  Place(font);
  EXPECT_EQ(SIInterface::SI_StartFontAccess(nullptr, source), 1);
  EXPECT_EQ(source->fileSize, font.size());
  EXPECT_EQ(SIInterface::SI_EndFontAccess(nullptr, source), 1);
  EXPECT_NE(source->file, nullptr);  // ending access keeps the file open
  EXPECT_EQ(SIInterface::SI_StartFontAccess(nullptr, source), 1);
  // Start has been called again after End, and the copy goes through the file that stayed open.
  length = 20;
  ASSERT_EQ(Copy(source, FontTag("name"), 0, &length, &copy), 1);
  EXPECT_EQ(length, 20u);
  EXPECT_EQ(copy[1], Pattern(300, 2)[1]);
}

TEST_F(FontSourceTest, DirectoriesReachingPastTheFileNeverMatch) {
  Bytes font = SingleFont();
  // Forty records would need 12 + 16 * 40 = 652 bytes and the file has 512, so a search for a tag
  // that is not there runs through table data and off the end.
  Put16(font, 4, 40);  // claims 40 tables: the records run past the file's end
  // The offset field is 8 bytes into a record, so for record 1 this is byte 36.
  Put32(font, 12 + 16 * 1 + 8, 0x7FFFFFF0);  // "name" lies far beyond the file
  size_t osOffset = 12 + 16 * 2;
  // The length field is 12 bytes into a record, so for record 2 this is byte 56.
  Put32(font, osOffset + 12, 5000);  // "OS/2" claims more than the file holds
  Place(font);
  EI_FontSource* source = Open();
  ASSERT_NE(source, nullptr);
  FontTableRecord record;
  read_table_record_tag(&record, source, 0, 0);  // zeros beyond the end do not match
  EXPECT_EQ(record.tag, 0u);
  unsigned long length = 16;
  Bytes copy;
  // The table is listed but its data lies outside the file, which is a failure with result 0,
  // unlike a tag that is not listed.
  EXPECT_EQ(Copy(source, FontTag("name"), 0, &length, &copy), 0);
  EXPECT_EQ(length, 0u);
  length = 5000;
  // Reads the table's offset back from its record, high byte first. It is 416 here, so the copy is
  // limited to 512 - 416 = 96 bytes although the record claims 5000.
  uint32_t osStart = (static_cast<uint32_t>(font[osOffset + 8]) << 24) | (font[osOffset + 9] << 16) |
                     (font[osOffset + 10] << 8) | font[osOffset + 11];
  EXPECT_EQ(Copy(source, FontTag("OS/2"), 0, &length, &copy), 1);
  EXPECT_EQ(length, font.size() - osStart);  // what the file holds
  EXPECT_EQ(SIInterface::SI_CopyOTFontData(nullptr, nullptr, 0, 0, 0, &length, nullptr), 0);
}

TEST(FillFallbackFonts, DescribesTheOneFamily) {
  unsigned long count = 0;
  // A null list asks only for the number of entries, so a caller can find out how much room to
  // provide.
  EXPECT_EQ(SIInterface::SI_FillFallbackFonts(nullptr, nullptr, &count), 1);
  EXPECT_EQ(count, 1u);
  EI_FallbackFont list[2];
  std::memset(list, 0x5A, sizeof list);
  // The count goes in as 0 and an entry is still written, so it is purely an output and does not
  // limit the list. The caller must have provided the room.
  count = 0;
  SIInterface::SI_FillFallbackFonts(nullptr, list, &count);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(list[0].value0, 0);
  EXPECT_EQ(list[0].value1, 35);
  EXPECT_EQ(list[0].name[0], '\0');
  EXPECT_EQ(std::vector<unsigned short>(list[0].familyName, list[0].familyName + 11), kFamily);
  // The 0x5A filling is still there in the second entry, which shows that nothing was written
  // beyond the first.
  EXPECT_EQ(list[1].value0, 0x5A5A);  // only one entry written
}

TEST(AddFont, CutsNamesToTheEntry) {
  EI_FallbackFont entries[2];
  EI_FallbackFont* cursor = entries;
  std::vector<unsigned char> longName(300, 'n');
  longName.push_back(0);
  std::vector<unsigned short> longFamily(300, 'f');
  longFamily.push_back(0);
  // The cursor is taken by reference and moves on by one entry, so repeated calls fill an array in
  // order. Names of 300 characters are cut to 127 and the last of the 128 places holds the
  // terminator, in both the 8-bit and the 16-bit name.
  addFont(cursor, 1, longName.data(), longFamily.data(), 2);
  EXPECT_EQ(cursor, entries + 1);
  EXPECT_EQ(std::strlen(entries[0].name), 127u);
  EXPECT_EQ(entries[0].familyName[127], 0);
  EXPECT_EQ(entries[0].familyName[126], 'f');
  EI_FallbackFont* none = nullptr;
  // With a null cursor nothing is written and the cursor stays null, so the null names are not a
  // problem here either.
  addFont(none, 0, nullptr, nullptr, 0);
  EXPECT_EQ(none, nullptr);
}

}  // namespace

}  // namespace vz
