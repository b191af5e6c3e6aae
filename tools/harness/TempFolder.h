#pragma once
// Private folders for tests, benchmarks and vzhost, removed with all they hold.
#include <string>

namespace vzh {

// A fresh private directory under the system's temporary directory, or "".
std::string MakeTempDir(const std::string& prefix);
void RemoveTree(const std::string& dir);

// The whole content of the file at `path` ("" when it cannot be read), and
// `bytes` written as the whole content of `path`.
std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& bytes);

}  // namespace vzh
