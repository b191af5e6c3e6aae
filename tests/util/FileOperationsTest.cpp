// Directory and file operations, on a temporary folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <string>

#include "harness/TempFolderTest.h"
#include "util/FileOperations.h"

namespace vz {

namespace {

using FileTest = vzh::TempFolderTest;

// Runs the file operations on real files under a temporary root and checks both the returned value
// and what is left on disk. IsDir follows links and is false for a missing path. The numbers
// returned separate an empty folder, 0, from a missing one, -1.
bool IsDir(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

TEST_F(FileTest, MakeDirNestedExistingAndTooLong) {
  std::string deep = root + "/a/b/c";
  EXPECT_EQ(FileOperations::MakeDir(deep.c_str()), 0);
  EXPECT_TRUE(IsDir(root + "/a/b"));
  EXPECT_TRUE(IsDir(deep));
  EXPECT_EQ(FileOperations::MakeDir(deep.c_str()), 0);  // already there
  EXPECT_EQ(FileOperations::MakeDir(""), 0);
  std::string tooLong = root + "/" + std::string(1100, 'x');
  EXPECT_EQ(FileOperations::MakeDir(tooLong.c_str()), -1);
  // A regular file in the middle of the path makes the creation fail.
  Write(root + "/plain", "x");
  EXPECT_EQ(FileOperations::MakeDir((root + "/plain/sub").c_str()), -1);
}

TEST_F(FileTest, RemoveDirEmptiesButKeepsTop) {
  FileOperations::MakeDir((root + "/t/x/y").c_str());
  Write(root + "/t/x/y/f", "1");
  Write(root + "/t/g", "22");
  // Only the two bytes of g count; the one byte of f lies in a subfolder and is not added.
  EXPECT_EQ(FileOperations::GetDirSize((root + "/t").c_str()), 2);
  EXPECT_EQ(FileOperations::GetFileSize((root + "/t/g").c_str()), 2);
  EXPECT_EQ(FileOperations::RemoveDir((root + "/t").c_str()), 0);
  EXPECT_TRUE(IsDir(root + "/t"));
  EXPECT_FALSE(IsDir(root + "/t/x"));
  EXPECT_EQ(FileOperations::GetDirSize((root + "/t").c_str()), 0);
  EXPECT_EQ(FileOperations::GetDirSize((root + "/none").c_str()), -1);
  EXPECT_EQ(FileOperations::GetFileSize(""), -1);
  EXPECT_EQ(FileOperations::RemoveDir(nullptr), 0);
}

// Two sparse files of 1.5 GiB: their sum is past what a 32-bit long holds,
// and there the size stops at the largest long instead of wrapping negative.
TEST_F(FileTest, DirSizeOfLargeFilesStopsAtTheLargestLong) {
  // This is 1,610,612,736 bytes; two files make 3,221,225,472, above the 32-bit limit of
  // 2,147,483,647.
  const off_t each = off_t{3} << 29;
  for (const char* name : {"/a", "/b"}) {
    int fd = open((root + name).c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, each), 0);
    close(fd);
  }
  // Computed in long long, so the sum itself cannot wrap before it is limited.
  EXPECT_EQ(FileOperations::GetDirSize(root.c_str()),
            static_cast<long>(std::min<long long>(2 * static_cast<long long>(each), LONG_MAX)));
}

}  // namespace

}  // namespace vz
