// The download buffer and delivery rules of a network request, driven
// directly on the engine thread without a transfer.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

#include "net/DeliveryPacing.h"
#include "net/StreamBuffer.h"
#include "net/StreamNetRequest.h"
#include "net/StreamObject.h"
#include "net/StreamText.h"

namespace vz {

// Reach the private state of a request and its parts, so that each case
// can stage the situation it checks without a transfer.
class StreamRequestProbe {
 public:
  // These return references, so a test can set a field as well as read it. The probes stand in vz
  // itself, not in the unnamed namespace below, because friendship is tied to a class's namespace.
  static int& State(StreamRequest& r) { return r.m_state; }
  static int& BufferState(StreamRequest& r) { return r.m_bufferState; }
  static int& CloseDeferred(StreamRequest& r) { return r.m_closeDeferred; }
};

// The window's bytes and start time give the measured rate, the rate picks the factor, and the
// factor sets the threshold when the buffer runs dry. While holding is set, media bytes wait until
// the threshold is passed.
class DeliveryPacingProbe {
 public:
  static unsigned int& WindowBytes(DeliveryPacing& p) { return p.m_windowBytes; }
  static unsigned int& WindowStart(DeliveryPacing& p) { return p.m_windowStart; }
  static int& BytesPerSecond(DeliveryPacing& p) { return p.m_bytesPerSecond; }
  static int& Factor(DeliveryPacing& p) { return p.m_factor; }
  static int& Holding(DeliveryPacing& p) { return p.m_holding; }
  static int& Threshold(DeliveryPacing& p) { return p.m_threshold; }
};

// Sent is the position of the next byte to deliver and Length the end of the stored bytes, so
// Length minus Sent is what still waits.
class StreamBufferProbe {
 public:
  static int& Length(StreamBuffer& b) { return b.m_length; }
  static int& Sent(StreamBuffer& b) { return b.m_sent; }
  static int& Capacity(StreamBuffer& b) { return b.m_capacity; }
};

class StreamNetRequestProbe {
 public:
  static DeliveryPacing& Pacing(StreamNetRequest& r) { return r.m_pacing; }
  static StreamBuffer& Buffer(StreamNetRequest& r) { return r.m_download; }
  static int& Complete(StreamNetRequest& r) { return r.m_complete; }
  static long& HeaderStatus(StreamNetRequest& r) { return r.m_headerStatus; }
  static int& ContentLength(StreamNetRequest& r) { return r.m_contentLength; }
};

namespace {

using Req = StreamRequestProbe;
using Net = StreamNetRequestProbe;
using Pace = DeliveryPacingProbe;
using Buf = StreamBufferProbe;

// Stages a request as if its transfer were running. Feed plays the network side and Fill the
// engine side, and both run on the test's thread, so each step is deterministic.
class Delivery : public ::testing::Test {
 protected:
  void SetUp() override {
    info.scheme = "http://";
    info.host = "127.0.0.1";
    info.port = 80;
    info.path = "/x";
  }
  std::unique_ptr<StreamNetRequest> Make(bool media) {
    info.isMedia = media ? 1 : 0;
    auto r = std::make_unique<StreamNetRequest>(nullptr, &info, 1, &registry);
    Pace::Threshold(Net::Pacing(*r)) = 400000;  // as Start leaves it
    Pace::Holding(Net::Pacing(*r)) = 1;
    // The rate window starts now, so an ordinary Feed does not close it; the rate test moves this
    // start back on purpose.
    Pace::WindowStart(Net::Pacing(*r)) = getMSec();
    // A closed request drops incoming bytes, so the state must be set before the first Feed.
    Req::State(*r) = kStreamTransferring;
    Net::HeaderStatus(*r) = 200;
    return r;
  }
  void Feed(StreamNetRequest& r, int bytes) {
    std::vector<unsigned char> data(bytes);
    // Byte n of everything fed is n * 7 modulo 256, which lets a test tell a position from its
    // value. The counter runs on across calls and across requests within one test.
    for (int i = 0; i < bytes; ++i) data[i] = static_cast<unsigned char>(fed++ * 7);
    ASSERT_TRUE(r.CopyData(data.data(), bytes));
  }
  // One fill of an engine buffer of `capacity`; the bytes it received.
  int Fill(StreamNetRequest& r, unsigned capacity) {
    memory.assign(capacity, 0);
    buffer = EI_NetworkBufferInfo{memory.data(), capacity, 0, 0};
    // Loading only hands the buffer over; ReadNext does the copying. If nothing could be delivered
    // the state is not filled, and the result is 0.
    r.LoadBuffer(&buffer);
    r.ReadNext();
    return r.BufferState() == kBufferFilled ? static_cast<int>(buffer.length) : 0;
  }

  StreamObject registry{nullptr};
  EI_URLStreamInfo info{};
  std::vector<unsigned char> memory;
  EI_NetworkBufferInfo buffer{};
  int fed = 0;
};

TEST_F(Delivery, NonMediaDeliversAsSoonAsABufferIsHeld) {
  auto r = Make(false);
  Feed(*r, 1000);
  EXPECT_EQ(Fill(*r, 600), 600);
  EXPECT_EQ(Fill(*r, 600), 400);
  EXPECT_EQ(Fill(*r, 600), 0);  // nothing waiting, transfer not over
  EXPECT_EQ(r->State(), kStreamTransferring);
  Net::Complete(*r) = 1;
  // This read finds no bytes left and the transfer over, and that is what moves the state to
  // complete.
  Fill(*r, 600);
  EXPECT_EQ(r->State(), kStreamComplete);
}

TEST_F(Delivery, MediaPrebuffersUntilThresholdOrCompletion) {
  auto r = Make(true);
  Feed(*r, 400000);
  EXPECT_EQ(Fill(*r, 65536), 0);  // exactly the threshold: still waiting
  Feed(*r, 1);
  // 400001 bytes now exceed the threshold of 400000, and one buffer of 65536 leaves 334465
  // waiting.
  EXPECT_EQ(Fill(*r, 65536), 65536);
  EXPECT_EQ(Pace::Holding(Net::Pacing(*r)), 0);  // bytes still waiting

  auto done = Make(true);
  Feed(*done, 1000);
  Net::Complete(*done) = 1;
  EXPECT_EQ(Fill(*done, 65536), 1000);  // a completed download is not held back
}

TEST_F(Delivery, UnderrunThresholdFollowsTheMeasuredRate) {
  struct Case {
    int factor;
    // The threshold is 40000 bytes for each unit of the factor: 10 gives 400000 and 5 gives
    // 200000.
    int threshold;
  } cases[] = {{10, 400000}, {5, 200000}, {0, 0}};
  for (const Case& c : cases) {
    auto r = Make(true);
    // Without this the 100 bytes would be held back, being far below the starting threshold, and
    // the buffer would never run dry.
    Pace::Holding(Net::Pacing(*r)) = 0;
    Pace::Factor(Net::Pacing(*r)) = c.factor;
    Feed(*r, 100);
    EXPECT_EQ(Fill(*r, 65536), 100);  // drained: prebuffering on again
    EXPECT_EQ(Pace::Holding(Net::Pacing(*r)), 1);
    EXPECT_EQ(Pace::Threshold(Net::Pacing(*r)), c.threshold);
  }
}

TEST_F(Delivery, RateWindowSetsThePrebufferFactor) {
  struct Case {
    unsigned bytes;
    int factor;
  } cases[] = {{6 * 39999, 10}, {6 * 40000, 5}, {6 * 400000, 5}};
  // The limit lies at 40000 bytes a second: 39999 still gives factor 10, while 40000 and anything
  // faster here give 5.
  for (const Case& c : cases) {
    auto r = Make(false);
    Pace::WindowStart(Net::Pacing(*r)) -= 6000;  // a window of six seconds has passed
    // One byte short, because the Feed below adds the last one and so triggers the measurement.
    // The window then starts again from zero bytes.
    Pace::WindowBytes(Net::Pacing(*r)) = c.bytes - 1;
    Feed(*r, 1);
    EXPECT_EQ(Pace::BytesPerSecond(Net::Pacing(*r)), static_cast<int>(c.bytes / 6));
    EXPECT_EQ(Pace::Factor(Net::Pacing(*r)), c.factor) << c.bytes;
    EXPECT_EQ(Pace::WindowBytes(Net::Pacing(*r)), 0u);
  }
}

TEST_F(Delivery, SeekWithinDownloadedBytes) {
  auto r = Make(false);
  Feed(*r, 5000);
  // Only 5000 bytes are stored, so position 5001 is refused.
  EXPECT_EQ(r->SeekBuffer(5001, nullptr), 0);
  std::vector<unsigned char> seekMemory(100);
  EI_NetworkBufferInfo seekBuffer{seekMemory.data(), 100, 0, 0};
  // An accepted seek also takes the given buffer for the next read, which finds 5000 - 4950 = 50
  // bytes.
  ASSERT_EQ(r->SeekBuffer(4950, &seekBuffer), 1);
  r->ReadNext();
  EXPECT_EQ(seekBuffer.length, 50u);
  EXPECT_EQ(seekMemory[0], static_cast<unsigned char>(4950 * 7));
  ASSERT_EQ(r->SeekBuffer(5000, &seekBuffer), 1);  // exactly the end: accepted, nothing yet
  EXPECT_EQ(Fill(*r, 100), 0);
  // Seeking moves the read position but leaves the count of downloaded bytes alone.
  EXPECT_EQ(r->GetBytesLoaded(), 5000u);
}

TEST_F(Delivery, SeekRevivesAStreamHeldForSeeking) {
  auto r = Make(false);
  Feed(*r, 300);
  // Closed with the close deferred is how a finished stream waits for a possible seek. The seek
  // must clear both, or the read below would deliver nothing.
  Req::State(*r) = kStreamClosed;
  Req::CloseDeferred(*r) = 1;
  std::vector<unsigned char> seekMemory(1000);
  EI_NetworkBufferInfo seekBuffer{seekMemory.data(), 1000, 0, 0};
  ASSERT_EQ(r->SeekBuffer(100, &seekBuffer), 1);
  EXPECT_EQ(Req::CloseDeferred(*r), 0);
  EXPECT_EQ(r->State(), kStreamTransferring);
  r->ReadNext();
  EXPECT_EQ(seekBuffer.length, 200u);
}

TEST_F(Delivery, CompletionByAnnouncedLength) {
  auto r = Make(false);
  Net::ContentLength(*r) = 1000;
  Feed(*r, 1500);  // more than announced
  EXPECT_EQ(Fill(*r, 999), 999);
  // Completion goes by bytes delivered, not stored: all 1500 are here, but 999 delivered is one
  // short of the announced 1000.
  EXPECT_EQ(r->CheckComplete(), 0);
  EXPECT_EQ(Fill(*r, 999), 501);
  EXPECT_EQ(r->CheckComplete(), 1);
  EXPECT_EQ(r->ResultCode(), 200);
  EXPECT_EQ(r->State(), kStreamComplete);

  auto error = Make(false);  // an error body is delivered but completes nothing
  Net::HeaderStatus(*error) = 404;
  Net::ContentLength(*error) = 10;
  Feed(*error, 10);
  EXPECT_EQ(Fill(*error, 100), 10);
  EXPECT_EQ(error->CheckComplete(), 0);
}

TEST_F(Delivery, BytesAfterCloseAreDroppedAndGrowthIsStepwise) {
  auto r = Make(false);
  Feed(*r, 16384);
  // Growth adds 10280 bytes beyond what is needed: 16384 + 10280 = 26664. The next Feed therefore
  // fits without growing.
  EXPECT_EQ(Net::Buffer(*r).Capacity(), 26664);
  Feed(*r, 10280);  // fits exactly
  EXPECT_EQ(Net::Buffer(*r).Capacity(), 26664);
  Req::State(*r) = kStreamClosed;
  // Feed asserts that CopyData succeeds, so dropping bytes after the close is not reported as a
  // failure.
  Feed(*r, 100);
  EXPECT_EQ(Net::Buffer(*r).Length(), 26664);
}

TEST_F(Delivery, BufferNeverGrowsPastInt32AndTheTransferStops) {
  auto r = Make(false);
  // With length equal to capacity any byte forces growth, and 20 more would pass the largest int.
  Buf::Length(Net::Buffer(*r)) = Buf::Capacity(Net::Buffer(*r)) = INT_MAX - 10;  // as if nearly 2 GiB were stored
  unsigned char bytes[20] = {};
  EXPECT_FALSE(r->CopyData(bytes, 20));
  EXPECT_EQ(Net::Buffer(*r).Length(), INT_MAX - 10);
  // The write callback then takes nothing, which makes libcurl fail the transfer.
  EXPECT_EQ(StreamNetRequest::StreamCallback(bytes, 1, 20, r.get()), 0u);
  // Without a request the callback claims all 20 bytes, so libcurl sees no write error.
  EXPECT_EQ(StreamNetRequest::StreamCallback(bytes, 1, 20, nullptr), 20u);
  // No such memory exists, so the invented sizes must be gone before the request is destroyed.
  Buf::Length(Net::Buffer(*r)) = Buf::Capacity(Net::Buffer(*r)) = 0;
}

TEST_F(Delivery, LargeBufferKeepsEveryByteAsItGrows) {
  // Far past the size where the buffer moves to memory of its own.
  auto r = Make(false);
  // The 48 pieces make about 50 MB, and the odd 7 bytes keep the piece boundaries off round sizes.
  for (int i = 0; i < 48; ++i) {
    Feed(*r, (1 << 20) + 7);
    ASSERT_LE(Net::Buffer(*r).Length(), Net::Buffer(*r).Capacity());
  }
  for (int i = 0; i < Net::Buffer(*r).Length(); ++i)
    ASSERT_EQ(Net::Buffer(*r).Data()[i], static_cast<unsigned char>(i * 7)) << i;
  // Moving the sent position to five bytes before the end lets one small Fill check the tail,
  // where memory[4] is the last byte stored.
  Buf::Sent(Net::Buffer(*r)) = Net::Buffer(*r).Length() - 5;
  EXPECT_EQ(Fill(*r, 100), 5);
  EXPECT_EQ(memory[4], static_cast<unsigned char>((Net::Buffer(*r).Length() - 1) * 7));
  Net::Buffer(*r).Clear();
  Feed(*r, 100);  // a fresh small buffer after a large one
  // Clear must give up the large capacity too; otherwise this would still be tens of megabytes.
  EXPECT_EQ(Net::Buffer(*r).Capacity(), 100 + 10280);
}

TEST_F(Delivery, BuffersWithoutMemoryAreIgnored) {
  auto r = Make(false);
  Feed(*r, 10);
  EI_NetworkBufferInfo empty{nullptr, 100, 0, 0};
  // Starting from no buffer makes a wrongly accepted one visible as a change of state.
  Req::BufferState(*r) = kBufferNone;
  r->LoadBuffer(&empty);
  r->LoadBuffer(nullptr);
  EXPECT_EQ(r->BufferState(), kBufferNone);
  // A null buffer does not make the seek fail; position 0 is valid, so the move itself is
  // accepted.
  EXPECT_EQ(r->SeekBuffer(0, nullptr), 1);
}

}  // namespace

}  // namespace vz
