#pragma once
// What an independent decoder (PIL, driven by reference.py) says the
// library must report for an image, and the check of one request through
// the library's entry points against it.
#include <string>
#include <utility>
#include <vector>

#include "harness/ImageFixtures.h"

namespace vz {

namespace imagetest {

struct Reference {
  std::string expect;  // decode, fail, infoonly, untouched, either
  int width = 0, height = 0, hasAlpha = 0, tolerance = 0;
  std::string path;
  vzh::Bytes lo, hi;  // B, G, R, A bounds per full-size pixel
};

// Runs reference.py (`kind`: png, jpeg or bmp) over `files`; one answer per
// file, or none when the script fails.
std::vector<Reference> LoadReferences(const std::string& kind,
                                      const std::vector<std::string>& files);

// One request for the reference's file in destination `format`, checked
// against it: status, reported size and alpha, and every destination pixel.
void CheckOne(vzh::Harness& h, const Reference& r, int format);

// Generated images (name, bytes) written to a scratch folder and checked
// against PIL in every destination format.
void CheckAgainstPil(const std::string& kind,
                     const std::vector<std::pair<std::string, vzh::Bytes>>& images);

}  // namespace imagetest

}  // namespace vz
