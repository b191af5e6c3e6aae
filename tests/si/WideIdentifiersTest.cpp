// Identifiers the engine passes as unsigned long come back at their full
// width: on a 64-bit build an id above 32 bits is neither cut nor mistaken
// for the id of its low half.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TempDataDir.h"
#include "harness/Library.h"
#include "vorazaduz/Image.h"

namespace vz {

namespace {

const unsigned long kLow = 5;
// Only where unsigned long has 64 bits; a 32-bit build skips these tests.
const unsigned long kWide = static_cast<unsigned long>(1ull << 32 | kLow);

class WideIdentifiers : public ::testing::Test {
 protected:
  void SetUp() override {
    if (sizeof(unsigned long) < 8)
      GTEST_SKIP() << "64-bit only: no identifier above 32 bits fits a 32-bit unsigned long";
    ASSERT_TRUE(dataDir.Made());
    ASSERT_TRUE(h.Start()) << h.library.Error();
  }
  void TearDown() override { h.library.Stop(); }

  std::vector<std::string> EngineCalls(const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& call : h.engine.Calls())
      if (call.compare(0, prefix.size(), prefix) == 0) found.push_back(call);
    return found;
  }

  sitest::TempDataDir dataDir;
  vzh::Harness h;
};

TEST_F(WideIdentifiers, StoreRequestsAnswerAndCancelByTheFullId) {
  SI_DataAccessFncs& data = h.library.T().initDataAccessFncsTable;
  ASSERT_EQ(data.SI_GetPersistentDataSize(h.Handle(), "ns", "a", kWide), 1);
  ASSERT_EQ(data.SI_GetPersistentDataSize(h.Handle(), "ns", "b", kWide + 1), 1);
  data.SI_CancelSharedObjectRequest(h.Handle(), kLow);  // no request has this id
  data.SI_CancelSharedObjectRequest(h.Handle(), kWide + 1);
  h.Tick();
  EXPECT_EQ(EngineCalls("sharedObjectRequestDone("),
            std::vector<std::string>{"sharedObjectRequestDone(" + std::to_string(kWide) + ",0,1)"});
}

TEST_F(WideIdentifiers, ImageRequestsAnswerByTheFullId) {
  static const unsigned char kNotAnImage[] = {1, 2, 3, 4};
  EI_ImageData image{kNotAnImage, sizeof kNotAnImage};
  SI_ImageFncs& images = h.library.T().initImageFncsTable;
  ASSERT_EQ(images.SI_GetImageInfo(h.Handle(), kWide, &image), 1);
  ASSERT_EQ(images.SI_GetImageInfo(h.Handle(), kWide + 1, &image), 1);
  EXPECT_EQ(images.SI_CancelImageRequest(h.Handle(), kLow + 1), 0);
  EXPECT_EQ(images.SI_CancelImageRequest(h.Handle(), kWide + 1), 1);
  ASSERT_TRUE(h.TickUntil([&] { return !EngineCalls("notifyImageDone(").empty(); }, 50, 1));
  EXPECT_EQ(EngineCalls("notifyImageDone("),
            std::vector<std::string>{"notifyImageDone(" + std::to_string(kWide) + ",1)"});
}

}  // namespace

}  // namespace vz
