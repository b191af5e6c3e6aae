#pragma once
// A recording host behind an engine handle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/RecordingHost.h"
#include "harness/ReturnStrings.h"
#include "si/SIInterface.h"
#include "vorazaduz/Text.h"

namespace vz {

namespace vzdev {

using vzh::CapturedString;
using vzh::Widened;

class DeviceTest : public ::testing::Test {
 protected:
  vzh::RecordingHost host;
  VZ_Object handle{nullptr, &host};
  VZ_Object noHost{nullptr, nullptr};
};

}  // namespace vzdev

}  // namespace vz
