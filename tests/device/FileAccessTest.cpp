// File access and test-automation entry points, on a temporary folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "harness/TempFolderTest.h"
#include "si/SIInterface.h"
#include "util/FileOperations.h"
#include "util/PlatformFile.h"

namespace vz {

namespace {

using FileTest = vzh::TempFolderTest;

TEST_F(FileTest, BackslashPathsAndModeTwoAppends) {
  FileOperations::MakeDir((root + "/dir/sub").c_str());
  std::string dosPath = root + "\\dir\\sub\\file";
  void* file = nullptr;
  ASSERT_EQ(SIInterface::SI_OpenFile(nullptr, dosPath.c_str(), 2, &file), 1);
  const unsigned char one[] = "one", two[] = "two";
  static_cast<PlatformFile*>(file)->WriteFile(one, 3);
  EXPECT_EQ(SIInterface::SI_SeekFile(nullptr, file, 0, 0), 1);
  static_cast<PlatformFile*>(file)->WriteFile(two, 3);  // still appends
  EXPECT_EQ(SIInterface::SI_GetFileSize(nullptr, file), 6);
  EXPECT_EQ(SIInterface::SI_SeekFile(nullptr, file, 0, 3), 0);  // unknown origin
  EXPECT_EQ(SIInterface::SI_SeekFile(nullptr, file, 1, 0), 1);
  unsigned char buf[8] = {0};
  EXPECT_EQ(SIInterface::SI_ReadFile(nullptr, file, buf, sizeof buf), 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 5), "netwo");
  SIInterface::SI_CloseFile(nullptr, file);
  EXPECT_EQ(Read(root + "/dir/sub/file"), "onetwo");
}

TEST_F(FileTest, MissingFileAndNullHandles) {
  void* file = reinterpret_cast<void*>(1);
  EXPECT_EQ(SIInterface::SI_OpenFile(nullptr, (root + "/none").c_str(), 0, &file), 0);
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(SIInterface::SI_OpenFile(nullptr, nullptr, 0, &file), 0);
  unsigned char b[1];
  EXPECT_EQ(SIInterface::SI_ReadFile(nullptr, nullptr, b, 1), 0);
  EXPECT_EQ(SIInterface::SI_GetFileSize(nullptr, nullptr), 0);
  EXPECT_EQ(SIInterface::SI_SeekFile(nullptr, nullptr, 0, 0), 0);
  SIInterface::SI_CloseFile(nullptr, nullptr);
}

TEST_F(FileTest, LeadingSlashRetry) {
  // A path relative to the working directory that exists only from the root.
  std::string relative = root.substr(1) + "/only";
  Write(root + "/only", "x");
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(root.c_str()), 0);
  void* file = nullptr;
  EXPECT_EQ(SIInterface::SI_OpenFile(nullptr, relative.c_str(), 0, &file), 1);
  if (file != nullptr) SIInterface::SI_CloseFile(nullptr, file);
  ASSERT_EQ(chdir(cwd), 0);
}

TEST_F(FileTest, WriteFileMakesItsDirectory) {
  std::string path = root + "/a/b/out.txt";
  char saved[256] = {0};
  EXPECT_EQ(SIInterface::SI_WriteFile(nullptr, path.c_str(), saved, sizeof saved, "hello", 1, 5), 0);
  EXPECT_EQ(Read(path), "hello");
  EXPECT_STREQ(saved, path.c_str());
  char shortSaved[4] = {'#', '#', '#', '#'};
  SIInterface::SI_WriteFile(nullptr, path.c_str(), shortSaved, 4, "!", 3, 1);
  EXPECT_EQ(std::string(shortSaved, 4), path.substr(0, 4));  // not terminated, like strncpy
  EXPECT_EQ(Read(path), "hello!");
  EXPECT_EQ(SIInterface::SI_WriteFile(nullptr, nullptr, saved, 1, "x", 1, 1), 0);
}

TEST_F(FileTest, AutomationConfiguration) {
  std::string cfg = root + "/ss.cfg";
  setenv("VZ_AUTOMATION_CONFIG", cfg.c_str(), 1);
  int size = 99;
  EXPECT_EQ(SIInterface::SI_GetAutomationConfigurationContent(nullptr, nullptr, &size, 1), 0);
  EXPECT_EQ(size, 0);  // missing file
  Write(cfg, "abcdef");
  size = 0;
  EXPECT_EQ(SIInterface::SI_GetAutomationConfigurationContent(nullptr, nullptr, &size, 1), 6);
  char buf[7];
  char* content = buf;
  size = 3;  // too small: nothing copied, size unchanged
  EXPECT_EQ(SIInterface::SI_GetAutomationConfigurationContent(nullptr, &content, &size, 1), 3);
  size = 6;
  EXPECT_EQ(SIInterface::SI_GetAutomationConfigurationContent(nullptr, &content, &size, 1), 6);
  EXPECT_STREQ(buf, "abcdef");
  size = 5;
  EXPECT_EQ(SIInterface::SI_GetAutomationConfigurationContent(nullptr, &content, &size, 0), 0);
  EXPECT_EQ(size, 0);
  size = 5;
  EXPECT_EQ(SIInterface::SI_GetAutomationConfigurationContent(nullptr, &content, &size, 7), 5);
  unsetenv("VZ_AUTOMATION_CONFIG");
}

}  // namespace

}  // namespace vz
