#pragma once
// A test with a private folder of its own.
#include <gtest/gtest.h>

#include <string>

#include "harness/TempFolder.h"

namespace vzh {

// A test with a folder of its own in `root`, removed after the test.
class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = MakeTempDir("vzfile");
    ASSERT_FALSE(root.empty());
  }
  void TearDown() override { RemoveTree(root); }
  static std::string Read(const std::string& path) { return ReadWholeFile(path); }
  static void Write(const std::string& path, const std::string& bytes) { WriteWholeFile(path, bytes); }

  std::string root;
};

}  // namespace vzh
