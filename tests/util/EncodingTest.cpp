// Plain widening and the iconv conversions.
#include <gtest/gtest.h>

#include <cstring>

#include "util/Encoding.h"

namespace vz {

namespace {

// Checks conversions between byte strings and UTF-16 by exact byte content and returned counts; a
// leading byte order mark is dropped when reading.
TEST(Encoding, IconvConversions) {
  const char marked[10] = {'\xFF', '\xFE', 'a', 0, 'b', 0, 'c', 0, 'd', 0};
  const char plain[10] = {'a', 0, 'b', 0, 'c', 0, 'd', 0, 'e', 0};
  char out[16] = {0};
  EXPECT_EQ(ConvertUTF16StringToCString(marked, 10, out), 4);
  EXPECT_STREQ(out, "abcd");
  std::memset(out, 0, sizeof out);
  EXPECT_EQ(ConvertUTF16StringToCString(plain, 10, out), 5);
  char wide[16] = {0};
  // Two bytes of mark and two for each letter make 6; the sum below accepts either byte order.
  EXPECT_EQ(ConvertCStringToUTF16String("hi", 2, wide), 6);
  EXPECT_EQ(static_cast<unsigned char>(wide[0]) + static_cast<unsigned char>(wide[1]), 0xFF + 0xFE);
  EXPECT_EQ(ConvertCStringToUTF16String("\xFF\xFF", 2, wide), -1);  // not UTF-8
}

TEST(Encoding, CstrToutfWritesTerminator) {
  char out[6] = {1, 1, 1, 1, 1, 1};
  // Returns the two characters, though six bytes are written with the terminator.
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
