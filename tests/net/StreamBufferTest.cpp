// Growth of a network stream's download buffer.
#include <gtest/gtest.h>

#include <climits>

#include "net/StreamBuffer.h"

namespace vz {

namespace {

TEST(StreamBuffer, GrowthStepsAndTheInt32Ceiling) {
  EXPECT_EQ(StreamBuffer::NextCapacity(16384, 0), 26664);  // a first write of 16384 bytes
  EXPECT_EQ(StreamBuffer::NextCapacity(1000000, 900000), 1010280);  // still stepwise
  EXPECT_EQ(StreamBuffer::NextCapacity(1020000, 900000), 1800000);  // past 1 MB: doubling
  EXPECT_EQ(StreamBuffer::NextCapacity(3000000, 1000), 3000000);  // doubling too small: the need
  EXPECT_EQ(StreamBuffer::NextCapacity(1500000000LL, 1400000000LL), INT_MAX);
  EXPECT_EQ(StreamBuffer::NextCapacity(static_cast<long long>(INT_MAX) + 1, INT_MAX), -1);
}

}  // namespace

}  // namespace vz
