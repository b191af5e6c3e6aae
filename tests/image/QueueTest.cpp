// The request queue through the library's entry points: one step of one
// request per tick, interleaving, cancellation, declined requests, scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "harness/ImageFixtures.h"

namespace vz {

namespace {

using vzh::Bytes;

// Puts image requests into the library through its function table and compares the callbacks the
// harness engine records with the order expected. Request queues an identifier and an image, each
// Tick advances the queue, and the engine's onImageInfo answer decides whether decoding follows.
// Tests set that answer before ticking, and all answers share one destination and pixel buffer.
// ImageEntries and ImageScale work without the fixture, so they start and stop the library
// themselves.
class ImageQueue : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(h.Start()) << h.library.Error(); }
  void TearDown() override { h.library.Stop(); }

  short Request(unsigned long id, const Bytes& image) {
    // The descriptor points into the caller's bytes, so those must outlive the ticks. It is
    // allocated on its own so that its address stays valid when the vector grows.
    images.push_back(new EI_ImageData{image.data(), static_cast<uint32_t>(image.size())});
    return h.library.T().initImageFncsTable.SI_GetImageInfo(h.Handle(), id, images.back());
  }
  short Cancel(unsigned long id) {
    return h.library.T().initImageFncsTable.SI_CancelImageRequest(h.Handle(), id);
  }
  // Every engine answer is a 1 x 1 format 3 destination.
  void AcceptEverything() {
    h.engine.onImageInfo = [this](unsigned long, EI_ImageInfo*) {
      // The destination is a member because the engine hands out its address, which must stay
      // valid after the lambda returns.
      dst = EI_DecodeImageInfo{4, pixel, 3};
      return &dst;
    };
  }
  std::vector<std::string> ImageCalls() const { return h.engine.Calls(); }

  vzh::Harness h;
  std::vector<EI_ImageData*> images;
  EI_DecodeImageInfo dst{};
  uint8_t pixel[64] = {};

 public:
  ~ImageQueue() override {
    // GoogleTest runs TearDown before this destructor, so the library has stopped by the time the
    // descriptors are freed.
    for (EI_ImageData* d : images) delete d;
  }
};

Bytes TinyPng() {
  vzh::PngFixture f;
  // Colour type 2 is RGB, so the single pixel takes three samples.
  f.width = 1, f.height = 1, f.colourType = 2, f.samples = {10, 20, 30};
  return vzh::EncodePng(f);
}

TEST_F(ImageQueue, CancelledRightAwayGivesNoCallback) {
  Bytes png = TinyPng();
  AcceptEverything();
  ASSERT_EQ(Request(7, png), 1);
  EXPECT_EQ(Cancel(7), 1);
  // An accepted request needs two ticks, one for its information and one for its decoding, so four
  // would show any that survived.
  h.Tick(4);
  EXPECT_TRUE(ImageCalls().empty());
  EXPECT_EQ(Cancel(7), 0);
  EXPECT_EQ(Cancel(99), 0);
}

TEST_F(ImageQueue, CancelRemovesOnlyTheFirstOfDuplicateIdentifiers) {
  Bytes png = TinyPng();
  AcceptEverything();
  Request(5, png);
  Request(5, png);
  EXPECT_EQ(Cancel(5), 1);
  h.Tick(4);
  // Left alone, the two requests would bring four calls in four ticks. One remaining pair shows
  // that the cancel took a single request.
  EXPECT_EQ(ImageCalls(), (std::vector<std::string>{"notifyImageInfo(5)", "notifyImageDone(5,0)"}));
}

TEST_F(ImageQueue, TwoRequestsInterleaveInQueueOrder) {
  Bytes png = TinyPng();
  AcceptEverything();
  Request(1, png);
  Request(2, png);
  std::vector<std::string> perTick;
  for (int i = 0; i < 4; ++i) {
    // Clearing before each tick leaves only that tick's calls, and the size check below guards the
    // access to element 0.
    h.engine.ClearRecords();
    h.Tick();
    ASSERT_EQ(ImageCalls().size(), 1u) << "tick " << i;
    perTick.push_back(ImageCalls()[0]);
  }
  // Both information steps come before either decoding: after its first step, request 1 waits
  // until request 2 has had its turn.
  EXPECT_EQ(perTick, (std::vector<std::string>{"notifyImageInfo(1)", "notifyImageInfo(2)",
                                               "notifyImageDone(1,0)", "notifyImageDone(2,0)"}));
}

TEST_F(ImageQueue, DeclinedRequestIsDroppedWithoutDone) {
  Bytes png = TinyPng();
  // A null answer declines the image. Request 4 fails before the engine is asked, so it still gets
  // a done call, with status 1.
  h.engine.onImageInfo = [](unsigned long, EI_ImageInfo*) -> EI_DecodeImageInfo* {
    return nullptr;
  };
  Bytes unknown = {'n', 'o', 'p', 'e', '!'};
  Request(3, png);
  Request(4, unknown);
  h.Tick(4);
  EXPECT_EQ(ImageCalls(), (std::vector<std::string>{"notifyImageInfo(3)", "notifyImageDone(4,1)"}));
}

TEST_F(ImageQueue, RequestsThatFailTheInformationStepReportStatusOne) {
  const std::vector<Bytes> failing = {
      {'G', 'I', 'F', '8', '9', 'a'},                 // no detector accepts it
      {0x89, 'p', 'n', 'g', '\r', '\n', 0x1A, '\n'},  // taken as PNG, refused by the signature
      {'B', 'M', 0, 0},                               // a BMP too short for its header
      {0xFF, 0xD8, 0xFF},                             // a JPEG without a header
  };
  for (const Bytes& image : failing) {
    h.engine.ClearRecords();
    Request(8, image);
    // One tick is enough because the failure is reported in the same tick as the information step.
    // The request is then gone, so identifier 8 can be used again.
    h.Tick();
    EXPECT_EQ(ImageCalls(), (std::vector<std::string>{"notifyImageDone(8,1)"}));
  }
}

TEST_F(ImageQueue, EngineMayCancelOrRequestFromInsideItsCallbacks) {
  Bytes png = TinyPng();
  short cancelled = -1;
  h.engine.onImageInfo = [&](unsigned long id, EI_ImageInfo*) {
    // The callback still returns a destination after cancelling, yet no done call for request 1
    // may follow.
    if (id == 1) cancelled = Cancel(1);
    dst = EI_DecodeImageInfo{4, pixel, 3};
    return &dst;
  };
  h.engine.onImageDone = [&](unsigned long id, int) {
    // This adds to the queue while the library is still reporting request 2, and the new request
    // must be served by later ticks.
    if (id == 2) Request(3, png);
  };
  Request(1, png);
  Request(2, png);
  h.Tick(6);
  EXPECT_EQ(cancelled, 1);
  EXPECT_EQ(ImageCalls(), (std::vector<std::string>{"notifyImageInfo(1)", "notifyImageInfo(2)",
                                                    "notifyImageDone(2,0)", "notifyImageInfo(3)",
                                                    "notifyImageDone(3,0)"}));
}

// The request cancelled from inside its own callback is gone for the engine:
// a second cancel of the same identifier takes the next request that has it.
TEST_F(ImageQueue, SecondCancelFromInsideACallbackTakesTheNextDuplicate) {
  Bytes png = TinyPng();
  std::vector<short> cancels;
  h.engine.onImageInfo = [&](unsigned long id, EI_ImageInfo*) {
    if (id == 5) {
      // The first cancel takes the request being reported, the second the duplicate still waiting,
      // and the third finds none, hence 1, 1, 0. Request 6 is untouched.
      cancels.push_back(Cancel(5));
      cancels.push_back(Cancel(5));
      cancels.push_back(Cancel(5));
    }
    dst = EI_DecodeImageInfo{4, pixel, 3};
    return &dst;
  };
  Request(5, png);
  Request(5, png);
  Request(6, png);
  h.Tick(6);
  EXPECT_EQ(cancels, (std::vector<short>{1, 1, 0}));
  EXPECT_EQ(ImageCalls(), (std::vector<std::string>{"notifyImageInfo(5)", "notifyImageInfo(6)",
                                                    "notifyImageDone(6,0)"}));
}

TEST_F(ImageQueue, PendingRequestsVanishWithTheLibrary) {
  Bytes png = TinyPng();
  AcceptEverything();
  Request(1, png);
  Request(2, png);
  h.Tick();
  // Request 1 still awaits decoding and request 2 its first step; neither may bring a call now.
  // TearDown stops the library again, so Stop has to bear a second call.
  h.library.Stop();
  EXPECT_EQ(ImageCalls(), (std::vector<std::string>{"notifyImageInfo(1)"}));
}

TEST(ImageEntries, NeedAHostAndLogTheirName) {
  vzh::Harness h;
  ASSERT_TRUE(h.Start()) << h.library.Error();
  // This handle shares the running engine but has a null second member, and both entries must
  // answer 0 for it.
  VZ_Object orphan{h.Handle()->engine, nullptr};
  Bytes png = TinyPng();
  EI_ImageData data{png.data(), static_cast<uint32_t>(png.size())};
  EXPECT_EQ(h.library.T().initImageFncsTable.SI_GetImageInfo(&orphan, 1, &data), 0);
  EXPECT_EQ(h.library.T().initImageFncsTable.SI_CancelImageRequest(&orphan, 1), 0);
  EXPECT_EQ(h.library.T().initImageFncsTable.SI_GetImageInfo(h.Handle(), 1, &data), 1);
  std::vector<std::string> log = h.host.LogMessages();
  // Two calls were made but one line is expected: the call through the orphan handle leaves none
  // in this host's log.
  EXPECT_EQ(std::count(log.begin(), log.end(), "SI_GetImageInfo\r\n"), 1);
  // Request 1 is still queued and points at locals that are destroyed before the harness, so the
  // library must stop first.
  h.library.Stop();
}

struct ScaleCase {
  const char* kind;
  uint32_t width, height;
  // The divisor for both sides: 1000 x 600 at scale 5 is reported as 200 x 120.
  int scale;
};

class ImageScale : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ImageScale, ReportsTheReducedSize) {
  const ScaleCase& c = GetParam();
  Bytes image;
  if (std::string(c.kind) == "jpeg") {
    image = vzh::EncodeJpeg(c.width, c.height, 1, Bytes(size_t{c.width} * c.height, 128), 50);
  } else {
    vzh::PngFixture f;
    f.width = c.width, f.height = c.height, f.colourType = 0, f.bitDepth = 1;
    // One-bit rows are padded to whole bytes: a width of 1000 takes 125 bytes, and 600 rows take
    // 75000.
    f.samples.assign((c.width + 7) / 8 * size_t{c.height}, 0);
    image = vzh::EncodePng(f);
  }
  vzh::Harness h;
  ASSERT_TRUE(h.Start()) << h.library.Error();
  vzh::ImageOutcome out = vzh::RunImageRequest(h, image, 2);
  ASSERT_TRUE(out.infoReported);
  EXPECT_EQ(out.info.scale, c.scale);
  // Integer division rounds down, so 240 x 321 at scale 2 must give 120 x 160.
  EXPECT_EQ(out.info.width, c.width / c.scale);
  EXPECT_EQ(out.info.height, c.height / c.scale);
  EXPECT_EQ(out.status, 0);
  h.library.Stop();
}

// The 1000 x 600 size appears in both formats: the JPEG is reduced by 5 while the PNG keeps its
// full size.
INSTANTIATE_TEST_SUITE_P(Cases, ImageScale,
                         ::testing::Values(ScaleCase{"jpeg", 1000, 600, 5},
                                           ScaleCase{"jpeg", 3200, 3200, 8},
                                           ScaleCase{"jpeg", 100, 100, 1},
                                           ScaleCase{"jpeg", 240, 321, 2},
                                           ScaleCase{"png", 1000, 600, 1}));

}  // namespace

}  // namespace vz
