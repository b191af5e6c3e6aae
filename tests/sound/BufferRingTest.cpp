// The ring of PCM blocks: an event sound's writes park the write position
// when the ring is full and the next read hands it the block just freed;
// stream pushes wrap without parking; a new allocation starts afresh.
#include <gtest/gtest.h>

#include <cstring>

#include "sound/BufferRing.h"

namespace vz {

namespace {

const int kBytes = 16;

TEST(BufferRing, FullRingParksTheWriterUntilABlockIsRead) {
  BufferRing ring;
  ASSERT_TRUE(ring.Allocate(kBytes));
  ASSERT_EQ(ring.Count(), BufferRing::kBlockCount);
  for (int i = 0; i < BufferRing::kBlockCount - 1; ++i) ring.CompleteWrite(kBytes - i);
  EXPECT_EQ(ring.WriteIndex(), BufferRing::kBlockCount - 1);
  ring.CompleteWrite(1);
  EXPECT_EQ(ring.WriteIndex(), BufferRing::kParked);
  EXPECT_EQ(ring.Length(1), kBytes - 1);
  EXPECT_EQ(ring.State(BufferRing::kBlockCount - 1), BufferRing::kFilled);

  char data[kBytes] = {7};
  EXPECT_FALSE(ring.Push(data, kBytes));  // parked: nothing copied
  EXPECT_EQ(ring.Length(0), kBytes);

  ring.CompleteRead(BufferRing::kFree);
  EXPECT_EQ(ring.WriteIndex(), 0);  // the block just read
  EXPECT_EQ(ring.ReadIndex(), 1);
  EXPECT_EQ(ring.State(0), BufferRing::kFree);
}

TEST(BufferRing, PushesWrapAroundWithoutParking) {
  BufferRing ring;
  ASSERT_TRUE(ring.Allocate(kBytes));
  char data[kBytes];
  for (int i = 0; i <= BufferRing::kBlockCount; ++i) {
    std::memset(data, i + 1, sizeof data);
    ASSERT_TRUE(ring.Push(data, kBytes));
  }
  EXPECT_EQ(ring.WriteIndex(), 1);
  EXPECT_EQ(ring.Block(0)[kBytes - 1], BufferRing::kBlockCount + 1);  // overwritten
  EXPECT_EQ(ring.State(0), BufferRing::kFilled);

  ring.CompleteRead(BufferRing::kWritten);
  EXPECT_EQ(ring.State(0), BufferRing::kWritten);
  EXPECT_EQ(ring.ReadIndex(), 1);
  EXPECT_EQ(ring.WriteIndex(), 1);
}

TEST(BufferRing, ReleaseEmptiesAndAllocateStartsAfresh) {
  BufferRing ring;
  ASSERT_TRUE(ring.Allocate(kBytes));
  for (int i = 0; i < BufferRing::kBlockCount; ++i) ring.CompleteWrite(kBytes);
  ring.CompleteRead(BufferRing::kFree);
  ring.Release();
  EXPECT_EQ(ring.Count(), 0);
  EXPECT_EQ(ring.Block(0), nullptr);
  EXPECT_EQ(ring.State(1), BufferRing::kFree);

  ASSERT_TRUE(ring.Allocate(kBytes));
  EXPECT_EQ(ring.ReadIndex(), 0);
  EXPECT_EQ(ring.WriteIndex(), 0);
  EXPECT_EQ(ring.Length(1), 0);
  EXPECT_NE(ring.Block(BufferRing::kBlockCount - 1), nullptr);
}

}  // namespace

}  // namespace vz
