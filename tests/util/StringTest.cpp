// The string class's growth and formatting rules and the string helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "util/MorvaString.h"
#include "util/StringHelpers.h"
#include "util/UrlEscapes.h"

namespace vz {

namespace {

// Pins the exact behaviour of the string class and the helpers around it, including results that
// differ from the standard library's. Null and empty strings are different states, so S shows a
// null one as "<null>" and a comparison can tell them apart. Expected capacities count the
// terminator, and buffers that the helpers return are released with delete[].
std::string S(const SI_MorvaString& s) { return s.IsNull() ? "<null>" : s.Text(); }

TEST(MorvaString, NullAndEmptyAreDistinct) {
  SI_MorvaString null;
  SI_MorvaString empty("");
  // A null pointer gives an empty string; of the three, only the default constructor gives a null
  // one.
  SI_MorvaString fromNull(static_cast<const char*>(nullptr));
  EXPECT_TRUE(null.IsNull());
  EXPECT_FALSE(empty.IsNull());
  EXPECT_EQ(empty.Capacity(), 1);
  EXPECT_FALSE(fromNull.IsNull());
  EXPECT_FALSE(null == empty);
  EXPECT_TRUE(SI_MorvaString() == null);
  EXPECT_TRUE(empty == fromNull);
  SI_MorvaString copy(null);
  EXPECT_TRUE(copy.IsNull());
}

TEST(MorvaString, AppendCharGrowsBy256) {
  SI_MorvaString s;
  for (int i = 0; i < 300; ++i) {
    s.AppendChar('x');
    if (i == 0) {
      EXPECT_EQ(s.Capacity(), 256);
    }
    ASSERT_EQ(std::strlen(s.Text()), static_cast<size_t>(i + 1));
  }
  // 300 characters and the terminator need 301, past the first 256, so one more step of 256 is
  // added.
  EXPECT_EQ(s.Capacity(), 512);
  EXPECT_EQ(s.Length(), 300);
}

TEST(MorvaString, AppendStringGrowthSteps) {
  SI_MorvaString s;
  for (int i = 0; i < 10; ++i) s.AppendChar('a');  // capacity 256, length 10
  s.AppendString(std::string(2000, 'b').c_str());
  // The 1024 rule looks at the string before the append, not at the need: 2011 is already above
  // 1024, yet only 256 is added because the old capacity was 256.
  EXPECT_EQ(s.Capacity(), 2267);  // need 2011 + 256
  s.AppendString(std::string(300, 'c').c_str());
  EXPECT_EQ(s.Capacity(), 2010 + 300 + 1 + 1024);  // beyond 1024: need + 1024
  EXPECT_EQ(s.Length(), 2310);
  s.AppendString(nullptr);
  EXPECT_EQ(s.Length(), 2310);
}

// A string's own text as the argument: the old buffer is read after the
// string has started replacing it.
TEST(MorvaString, OwnTextAsArgument) {
  SI_MorvaString s("abc");
  s += s;  // grows past the old buffer
  EXPECT_EQ(S(s), "abcabc");
  s.AppendString(s.Text() + 4);
  EXPECT_EQ(S(s), "abcabcbc");
  s = s.Text();
  EXPECT_EQ(S(s), "abcabcbc");
  // The text from index 3 is "abcbc", of which four characters are kept.
  s.SetN(s.Text() + 3, 4);
  EXPECT_EQ(S(s), "abcb");
}

TEST(MorvaString, AppendIntCases) {
  struct Case {
    int value, radix;
    const char* text;
  } cases[] = {
      {255, 16, "ff"}, {-7, 10, "-7"}, {5, 1, ""}, {5, 37, ""}, {0, 10, "0"},
      {-2147483647 - 1, 10, "-2147483648"}, {35, 36, "z"}, {5, 2, "101"},
  };
  for (const Case& c : cases) {
    SI_MorvaString s("");
    s.AppendInt(c.value, c.radix);
    EXPECT_EQ(S(s), c.text) << c.value << " base " << c.radix;
  }
}

TEST(MorvaString, FormatDirectives) {
  SI_MorvaString s;
  // A number below ten gets one zero in front, sign or not: 5 becomes "05" and, further down, -3
  // becomes "0-3".
  s.Format("%2:%2", 5, 12);
  EXPECT_EQ(S(s), "05:12");
  s.Format("%b%b", 1, 0);
  EXPECT_EQ(S(s), "tf");
  s.Format("100%%");
  EXPECT_EQ(S(s), "100");
  // An unknown directive prints nothing and takes no argument, so the 7 is still there for %d.
  s.Format("%x%d", 7);
  EXPECT_EQ(S(s), "7");
  // A null text prints as nothing, and %3 takes the first three characters of a text. The cast
  // makes the null a real pointer in the variable argument list.
  s.Format("%s|%s|%c|%3", "ab", static_cast<const char*>(nullptr), 'Q', "Janx");
  EXPECT_EQ(S(s), "ab||Q|Jan");
  s.Format("%2", -3);
  EXPECT_EQ(S(s), "0-3");
  s.Format("end%");
  EXPECT_EQ(S(s), "end");
  s.Format("");
  EXPECT_TRUE(s.IsNull());
}

TEST(MorvaString, SubStringTruncateCaseAndCodes) {
  SI_MorvaString abc("abc");
  // The second number is the index of the last character, included, and -1 means up to the end.
  // Index 3 is therefore already outside "abc" and gives null.
  EXPECT_EQ(S(abc.SubString(1, -1)), "bc");
  EXPECT_TRUE(abc.SubString(2, 1).IsNull());
  EXPECT_TRUE(abc.SubString(0, 3).IsNull());
  SI_MorvaString mixed("Hello, World \xC4");
  mixed.ToUpper();
  EXPECT_EQ(S(mixed), "HELLO, WORLD \xC4");
  mixed.ToLower();
  EXPECT_EQ(S(mixed), "hello, world \xC4");
  // The byte 0xC4 is read as a signed char: 196 - 256 = -60. Index 14 is the length and gives NaN.
  EXPECT_EQ(mixed.CharCodeAt(13), -60);
  EXPECT_TRUE(std::isnan(mixed.CharCodeAt(14)));
  EXPECT_TRUE(std::isnan(SI_MorvaString().CharCodeAt(0)));
  mixed.Truncate(5);
  EXPECT_EQ(S(mixed), "hello");
  EXPECT_EQ(S(SI_MorvaString::CharFromCode(65.9)), "A");
  EXPECT_EQ(S(SI_MorvaString::CharFromCode(256)), "");
  EXPECT_EQ(S(SI_MorvaString::CharFromCode(1e300)), "");
  // Only the low four bits are used, so 0x1B gives the digit for 11.
  EXPECT_EQ(SI_MorvaString::HexChar(0x1B), 'B');
  EXPECT_EQ(SI_MorvaString::CharFromHexString("7g"), 0);
  EXPECT_EQ(SI_MorvaString::CharFromHexString("7F"), 127);
  EXPECT_EQ(SI_MorvaString::CharFromHexString("ff"), 255);
}

TEST(StringHelpers, ComparisonAndSearch) {
  EXPECT_TRUE(StrEqualNoCase("Content-Length", "content-length"));
  EXPECT_FALSE(StrEqualNoCase("abc", "abcd"));
  EXPECT_FALSE(StrEqualNoCase(nullptr, "a"));
  EXPECT_FALSE(VarStrEqual("A", "a", 1));
  EXPECT_TRUE(VarStrEqual("A", "a", 0));
  EXPECT_EQ(StrCompare("a", "b"), -1);
  // Bytes compare as signed values, so 0x80 counts as -128 and sorts before every ASCII letter.
  EXPECT_EQ(StrCompare("\x80", "a"), -128 - 'a');
  EXPECT_EQ(StrCompare(nullptr, "a"), 0);
  const char* text = "hello";
  EXPECT_EQ(StrChr(text, 'l'), text + 2);
  // Unlike strchr, a search for the terminator finds nothing.
  EXPECT_EQ(StrChr(text, 0), nullptr);
  EXPECT_EQ(StrChr("", 'a'), nullptr);
  EXPECT_EQ(S_StrStr(text, ""), text);
  EXPECT_EQ(S_StrStr(text, "LL"), nullptr);
  EXPECT_EQ(MorvaStrIStr(text, "LL"), text + 2);
  EXPECT_EQ(MorvaStrIStr(nullptr, "a"), nullptr);
  const char* p = "ABCdef";
  EXPECT_EQ(StripPrefix(p, "abc"), p + 3);
  EXPECT_EQ(StripPrefixCaseSensitive(p, "abc"), nullptr);
  EXPECT_EQ(StripPrefix(p, ""), p);
  EXPECT_EQ(StripPrefix("ab", "abc"), nullptr);
}

TEST(StringHelpers, NumbersAndCopies) {
  struct Case {
    const char* text;
    // Only a minus directly before the digits is understood; a space or plus ends the number at 0.
    // 4294967297 is 2^32 + 1 and wraps to 1.
    int value;
  } cases[] = {{"-12ab", -12}, {"-", 0}, {" 5", 0}, {"+5", 0}, {"4294967297", 1}, {nullptr, 0}};
  for (const Case& c : cases) EXPECT_EQ(ToInt(c.text), c.value) << (c.text ? c.text : "null");
  EXPECT_EQ(ParseHexChar('e'), 14);
  EXPECT_EQ(ParseHexChar('g'), -1);
  char* copy = CreateStr("abcdef", 3);
  EXPECT_STREQ(copy, "abc");
  delete[] copy;
  char* joined = ConcatStr("ab", "cd");
  EXPECT_STREQ(joined, "abcd");
  delete[] joined;
  EXPECT_EQ(ConcatStr(nullptr, "x"), nullptr);
  EXPECT_EQ(CreateStr(nullptr), nullptr);
}

TEST(StringHelpers, SixteenBitStrings) {
  const unsigned short ab[] = {'a', 'b', 0};
  const unsigned short ac[] = {'a', 0xFFFF, 0};
  const unsigned short empty[] = {0};
  EXPECT_EQ(wstrlen(ab), 2);
  EXPECT_EQ(wstrlen(nullptr), 0);
  EXPECT_EQ(wstrcmp(ab, ab), 0);
  // Units compare as unsigned values: 98 - 65535 = -65437.
  EXPECT_EQ(wstrcmp(ab, ac), 'b' - 0xFFFF);
  EXPECT_EQ(wstrcmp(nullptr, nullptr), 0);
  EXPECT_EQ(wstrcmp(nullptr, ab), 1);
  EXPECT_EQ(wstrcmp(nullptr, empty), 0);
  EXPECT_EQ(wstrcmp(ab, nullptr), -'a');
}

TEST(UrlEscapes, PercentEscapesAreDecodedForHosts) {
  char out[32];
  // %20 and %2f become a space and a slash, while %zz and the cut-off %4 are copied unchanged.
  DecodeUrlEscapes(out, "a%20b%2fc%zz%4");
  EXPECT_STREQ(out, "a b/c%zz%4");
}

}  // namespace

}  // namespace vz
