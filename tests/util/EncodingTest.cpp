// 8-bit and UTF-16 conversions through the entry points and iconv.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "harness/Library.h"
#include "si/SIInterface.h"
#include "util/Encoding.h"

namespace vz {

namespace {

struct Result : EI_ReturnString {
  Result() {
    setString = [](EI_ReturnString* self, const char* text) {
      static_cast<Result*>(self)->narrow = text;
      ++static_cast<Result*>(self)->calls;
    };
    setUTF16String = [](EI_ReturnString* self, const unsigned short* text) {
      auto* r = static_cast<Result*>(self);
      r->wide.clear();
      for (; *text != 0; ++text) r->wide.push_back(*text);
      ++r->calls;
    };
  }
  std::string narrow;
  std::vector<unsigned short> wide;
  int calls = 0;
};

TEST(Encoding, WidensEachByte) {
  vzh::Harness h;
  ASSERT_TRUE(h.Start()) << h.library.Error();
  auto convert = h.library.T().initCharacterEncodingFncsTable.SI_ConvertCStringToUTF16String;
  Result r;
  EXPECT_EQ(convert(h.Handle(), "A\xE9", 0, &r), 1);
  EXPECT_EQ(r.wide, (std::vector<unsigned short>{0x41, 0xE9}));
  EXPECT_EQ(h.host.LogMessages().back(), "SI_ConvertCStringToUTF16String\r\n");
  Result untouched;
  EXPECT_EQ(convert(h.Handle(), "", 0, &untouched), 1);
  EXPECT_EQ(untouched.calls, 0);
  VZ_Object noHost = {h.Handle()->engine, nullptr};
  EXPECT_EQ(convert(&noHost, "x", 1, &untouched), 1);
  EXPECT_EQ(untouched.calls, 0);
}

TEST(Encoding, NarrowingStopsAtZeroLowByte) {
  struct Case {
    std::vector<unsigned short> units;
    std::string narrow;
  } cases[] = {
      {{0x41, 0x42, 0x100, 0x43, 0}, "AB"},
      {{0x20AC, 0x41, 0}, "\xAC" "A"},
      {{0x3000, 0x41, 0}, ""},
      {{0}, ""},
  };
  for (const Case& c : cases) {
    Result r;
    EXPECT_EQ(SIInterface::SI_ConvertUTF16StringToCString(nullptr, c.units.data(), 0, &r), 1);
    EXPECT_EQ(r.narrow, c.narrow);
    EXPECT_EQ(r.calls, 1);
  }
  Result r;
  EXPECT_EQ(SIInterface::SI_ConvertUTF16StringToCString(nullptr, nullptr, 0, &r), 1);
  EXPECT_EQ(r.calls, 0);
}

TEST(Encoding, IconvConversions) {
  const char marked[10] = {'\xFF', '\xFE', 'a', 0, 'b', 0, 'c', 0, 'd', 0};
  const char plain[10] = {'a', 0, 'b', 0, 'c', 0, 'd', 0, 'e', 0};
  char out[16] = {0};
  EXPECT_EQ(ConvertUTF16StringToCString(marked, 10, out), 4);
  EXPECT_STREQ(out, "abcd");
  std::memset(out, 0, sizeof out);
  EXPECT_EQ(ConvertUTF16StringToCString(plain, 10, out), 5);
  char wide[16] = {0};
  EXPECT_EQ(ConvertCStringToUTF16String("hi", 2, wide), 6);
  EXPECT_EQ(static_cast<unsigned char>(wide[0]) + static_cast<unsigned char>(wide[1]), 0xFF + 0xFE);
  EXPECT_EQ(ConvertCStringToUTF16String("\xFF\xFF", 2, wide), -1);  // not UTF-8
}

TEST(Encoding, CstrToutfWritesTerminator) {
  char out[6] = {1, 1, 1, 1, 1, 1};
  EXPECT_EQ(cstrToutf("ab", 2, out), 2u);
  EXPECT_EQ(out[0], 'a');
  EXPECT_EQ(out[2], 'b');
  EXPECT_EQ(out[4] | out[5], 0);
  char zero[2] = {1, 1};
  cstrToutf("", 0, zero);
  EXPECT_EQ(zero[0] | zero[1], 0);
}

}  // namespace

}  // namespace vz
