/*
 * Checks what the library decodes against bounds computed by a Python script. `LoadReferences`
 * runs the script and turns its manifest and bounds files into `Reference` records; `CheckOne`
 * sends one file through the harness and picks its checks by the record's `expect` word, comparing
 * pixels only when a decode is due. `CheckAgainstPil` joins the two for images generated in
 * memory. The bounds are kept at full size, so the scale the library reports decides which
 * reference pixel an output pixel must match.
 */
#include "PillowReference.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "image/ImageFormats.h"

namespace vz {

namespace imagetest {

namespace {

std::string MakeScratchFolder() {
  char dirTemplate[] = "/tmp/vz-image-ref-XXXXXX";
  // `mkdtemp` writes the final name into the array, which is then copied into the returned string;
  // an empty string means failure.
  const char* dir = mkdtemp(dirTemplate);
  return dir != nullptr ? dir : "";
}

void RemoveFolder(const std::string& dir) { std::system(("rm -rf '" + dir + "'").c_str()); }

// Channel value `v` of an 8-bit channel kept to its top `bits` must lie
// within the bounds kept the same way.
bool Within(int v, int lo, int hi, int tolerance, int bits) {
  // Bounds widen by the tolerance before the low bits are dropped: 192..192 with tolerance 2 and 5
  // bits becomes 190 >> 3 = 23 to 194 >> 3 = 24.
  int shift = 8 - bits;
  return v >= std::max(0, lo - tolerance) >> shift && v <= std::min(255, hi + tolerance) >> shift;
}

// Destination pixel against the reference pixel it samples.
bool PixelMatches(int format, const uint8_t* px, const uint8_t* lo, const uint8_t* hi, int tol) {
  if (format == 3) {
    for (int c = 0; c < 4; ++c)
      if (!Within(px[c], lo[c], hi[c], tol, 8)) return false;
    return true;
  }
  uint16_t w = static_cast<uint16_t>(px[0] | px[1] << 8);
  struct Field {
    int shift, bits, channel;
  };  // channel index into B, G, R
  static const Field kFields[3][3] = {
      {{8, 4, 2}, {4, 4, 1}, {0, 4, 0}},
      {{10, 5, 2}, {5, 5, 1}, {0, 5, 0}},
      {{11, 5, 2}, {5, 6, 1}, {0, 5, 0}},
  };
  // Bits above the colour fields must be zero: the top four in format 0 and bit 15 in format 1.
  // Format 2 uses all 16.
  int top = format == 0 ? 12 : (format == 1 ? 15 : 16);
  if (top < 16 && (w >> top) != 0) return false;
  for (const Field& f : kFields[format]) {
    int v = w >> f.shift & ((1 << f.bits) - 1);
    if (!Within(v, lo[f.channel], hi[f.channel], tol, f.bits)) return false;
  }
  return true;
}

// Compares one decoded destination with the reference; "" when it matches.
std::string CompareDecoded(const Reference& r, const vzh::ImageOutcome& out, int format) {
  int scale = out.info.scale;
  uint32_t pixel = vzh::DestinationPixelBytes(format);
  for (int y = 0; y < out.info.height; ++y) {
    for (int x = 0; x < out.info.width; ++x) {
      const uint8_t* px = out.pixels.data() + size_t{out.rowBytes} * y + pixel * x;
      // An output pixel stands for one full-size pixel, not an average: at scale 3 and width 640,
      // (2, 1) reads from byte (3 * 640 + 6) * 4 = 7704.
      size_t at = (size_t{static_cast<size_t>(y) * scale} * r.width +
                   size_t{static_cast<size_t>(x)} * scale) *
                  4;
      if (!PixelMatches(format, px, &r.lo[at], &r.hi[at], r.tolerance)) {
        std::ostringstream why;
        why << "pixel (" << x << "," << y << ") format " << format << ": got";
        for (uint32_t i = 0; i < pixel; ++i) why << " " << int{px[i]};
        why << ", expected B,G,R,A between";
        for (int c = 0; c < 4; ++c) why << " " << int{r.lo[at + c]} << ".." << int{r.hi[at + c]};
        return why.str();
      }
    }
  }
  return "";
}

}  // namespace

// Runs reference.py over `files` into a fresh folder and reads its answers.
std::vector<Reference> LoadReferences(const std::string& kind,
                                      const std::vector<std::string>& files) {
  std::string dir = MakeScratchFolder();
  if (dir.empty()) return {};
  std::string command = std::string("/usr/bin/python3 ") +
                        VZ_TEST_SOURCE_DIR "/image/reference.py " + kind + " " + dir;
  for (const std::string& f : files) command += " '" + f + "'";
  std::vector<Reference> refs;
  if (std::system(command.c_str()) == 0) {
    std::ifstream manifest(dir + "/manifest.txt");
    std::string line;
    while (std::getline(manifest, line)) {
      std::istringstream in(line);
      Reference r;
      int index = 0;
      in >> index >> r.expect >> r.width >> r.height >> r.hasAlpha >> r.tolerance >> r.path;
      // Bounds files are named by the manifest's index, so index 4 reads `4.lo` and `4.hi`.
      std::string base = dir + "/" + std::to_string(index);
      vzh::ReadFile(base + ".lo", &r.lo);
      vzh::ReadFile(base + ".hi", &r.hi);
      refs.push_back(r);
    }
  }
  RemoveFolder(dir);
  return refs;
}

void CheckOne(vzh::Harness& h, const Reference& r, int format) {
  SCOPED_TRACE(r.path + " format " + std::to_string(format));
  vzh::Bytes image;
  ASSERT_TRUE(vzh::ReadFile(r.path, &image));
  const uint8_t fill = 0xA5;
  vzh::ImageOutcome out = vzh::RunImageRequest(h, image, format, 0, fill);
  ASSERT_GE(out.status, 0) << "no notifyImageDone";
  if (r.expect == "fail") {
    EXPECT_EQ(out.status, 1);
    return;
  }
  // Here a reported completion is enough, whether it says success or failure.
  if (r.expect == "either") return;
  ASSERT_TRUE(out.infoReported);
  int scale = out.info.scale;
  EXPECT_EQ(out.info.width, vz::image::Reduced(r.width, scale));
  EXPECT_EQ(out.info.height, vz::image::Reduced(r.height, scale));
  EXPECT_EQ(out.info.hasAlpha, r.hasAlpha);
  if (r.expect == "infoonly") {
    EXPECT_EQ(out.status, 1);
  } else if (r.expect == "untouched") {
    EXPECT_EQ(out.status, 0);
    EXPECT_TRUE(
        std::all_of(out.pixels.begin(), out.pixels.end(), [&](uint8_t b) { return b == fill; }));
  } else {
    ASSERT_EQ(out.status, 0);
    // `CompareDecoded` indexes the bounds without checking, so stop here unless `lo` holds 4 bytes
    // for each full-size pixel, 24 for a 3 x 2 image.
    ASSERT_EQ(r.lo.size(), size_t{static_cast<size_t>(r.width) * r.height * 4});
    EXPECT_EQ(CompareDecoded(r, out, format), "");
  }
}

void CheckAgainstPil(const std::string& kind,
                     const std::vector<std::pair<std::string, vzh::Bytes>>& images) {
  std::string dir = MakeScratchFolder();
  ASSERT_FALSE(dir.empty());
  std::vector<std::string> files;
  for (const auto& [name, bytes] : images) {
    files.push_back(dir + "/" + name);
    EXPECT_TRUE(vzh::WriteFile(files.back(), bytes)) << name;
  }
  std::vector<Reference> refs = LoadReferences(kind, files);
  EXPECT_EQ(refs.size(), files.size()) << "reference.py failed (is python3-pil installed?)";
  vzh::Harness h;
  // A plain `if` instead of a fatal assertion, so that a failed start still reaches
  // `RemoveFolder`.
  if (h.Start()) {
    for (const Reference& r : refs) {
      EXPECT_EQ(r.expect, "decode")
          << r.path << ": every generated image is compared pixel by pixel";
      for (int format : {0, 1, 2, 3}) CheckOne(h, r, format);
    }
    h.library.Stop();
  } else {
    ADD_FAILURE() << h.library.Error();
  }
  // `CheckOne` reads each image from disk again, so the folder must stay until the loop has ended.
  RemoveFolder(dir);
}

}  // namespace imagetest

}  // namespace vz
