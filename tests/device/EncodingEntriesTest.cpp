// 8-bit and UTF-16 conversions through the encoding entry points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/Library.h"
#include "si/SIInterface.h"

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

}  // namespace

}  // namespace vz
