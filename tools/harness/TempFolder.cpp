/*
 * Creates and removes temporary folders and moves whole files to and from strings, without
 * throwing on file system errors.
 */
#include "harness/TempFolder.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

namespace vzh {

std::string MakeTempDir(const std::string& prefix) {
  std::error_code error;
  std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) return "";
  std::string pattern = (base / (prefix + "-XXXXXX")).string();
  // mkdtemp replaces the X's in place, so it needs a writable, zero-terminated copy.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  return mkdtemp(buffer.data()) != nullptr ? std::string(buffer.data()) : std::string();
}

void RemoveTree(const std::string& dir) {
  std::error_code error;
  // MakeTempDir returns "" on failure, and that value is ignored here.
  if (!dir.empty()) std::filesystem::remove_all(dir, error);
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  // A file that cannot be opened gives "", the same as an empty one.
  content << in.rdbuf();
  return content.str();
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
  // The temporary stream closes at the end of this statement, which flushes the bytes.
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace vzh
