// Every file of the shared PNG, BMP and JPEG suites through the library's
// entry points, compared with what an independent decoder (PIL, driven by
// reference.py) says the destination must hold.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "PillowReference.h"

namespace vz {

namespace {

using imagetest::CheckOne;
using imagetest::LoadReferences;
using imagetest::Reference;

std::vector<std::string> FilesUnder(const std::string& dir, const std::string& suffix) {
  std::vector<std::string> files;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return files;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string path = dir + "/" + name;
    if (e->d_type == DT_DIR) {
      std::vector<std::string> sub = FilesUnder(path, suffix);
      files.insert(files.end(), sub.begin(), sub.end());
    } else if (name.size() > suffix.size() &&
               name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
      files.push_back(path);
    }
  }
  closedir(d);
  std::sort(files.begin(), files.end());
  return files;
}

void RunSuite(const std::string& kind, const std::string& folder, const std::string& suffix,
              const std::vector<int>& formats) {
  std::string dir = std::string(VZ_SHARED_CORPUS_DIR) + "/" + folder;
  std::vector<std::string> files = FilesUnder(dir, suffix);
  if (files.empty()) GTEST_SKIP() << "no " << suffix << " files under " << dir;
  std::vector<Reference> refs = LoadReferences(kind, files);
  ASSERT_EQ(refs.size(), files.size()) << "reference.py failed (is python3-pil installed?)";
  vzh::Harness h;
  ASSERT_TRUE(h.Start()) << h.library.Error();
  for (const Reference& r : refs)
    for (int format : formats) CheckOne(h, r, format);
  h.library.Stop();
}

TEST(ImageConformance, PngSuite) { RunSuite("png", "png", ".png", {0, 1, 2, 3}); }
TEST(ImageConformance, BmpSuite) { RunSuite("bmp", "bmp", ".bmp", {0, 1, 2, 3}); }
// JPEG lines take the same packing path as BMP pixels: two formats suffice.
TEST(ImageConformance, JpegFiles) { RunSuite("jpeg", "jpeg", ".jpg", {2, 3}); }

}  // namespace

}  // namespace vz
