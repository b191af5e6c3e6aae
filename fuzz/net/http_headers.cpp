// libFuzzer target: a response header block as libcurl hands it over, line
// by line, to a network stream's header callback, which builds the stream's
// nine header values with ExtractHeader when the blank line ends the block;
// then ExtractHeader alone with a name taken from the input. A value found
// must be a non-empty text that the block holds as "name: value" ending at CR.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "net/StreamNetRequest.h"
#include "net/StreamObject.h"
#include "net/StreamText.h"

using namespace vz;

namespace {

void CheckValue(const std::string& block, const char* name, const char* value) {
  if (value == nullptr) return;
  size_t length = std::strlen(value);
  if (length == 0 || std::strchr(value, '\r') != nullptr) std::abort();
  std::string line = std::string("\n") + name + ": " + value + "\r";
  auto same = [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  };
  if (std::search(block.begin(), block.end(), line.begin(), line.end(), same) == block.end()) std::abort();
}

// The block as the callback collected it: each line, NUL bytes ending the
// text as they end the C string the callback keeps.
void FeedLines(StreamNetRequest& request, const std::string& block) {
  size_t start = 0;
  while (start < block.size()) {
    size_t end = block.find('\n', start);
    end = end == std::string::npos ? block.size() : end + 1;
    std::string line = block.substr(start, end - start);
    StreamNetRequest::WriteHeader(&line[0], 1, line.size(), &request);
    start = end;
  }
  char blank[] = "\r\n";
  StreamNetRequest::WriteHeader(blank, 1, 2, &request);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  std::string block(reinterpret_cast<const char*>(bytes), size);
  StreamObject registry(nullptr);
  EI_URLStreamInfo info{};
  info.scheme = "http://";
  info.host = "127.0.0.1";
  info.port = 80;
  info.path = "/";
  {
    StreamNetRequest request(nullptr, &info, 1, &registry);
    if (!request.LoadLibcurl()) std::abort();
    request.BeginHeaderBlock();
    FeedLines(request, block);
    if (request.Headers().count != kStreamHeaderCount) std::abort();
    std::string collected = request.HeaderText();
    for (int i = 0; i < kStreamHeaderCount; ++i)
      CheckValue(collected, kStreamHeaderNames[i], request.Headers().values[i]);
  }
  // Any name, even an empty one or one holding a colon or line break.
  std::string text(block.c_str());
  std::string name = text.substr(0, text.find(':') == std::string::npos ? 0 : text.find(':'));
  char* value = ExtractHeader(text.c_str(), name.c_str());
  CheckValue(text, name.c_str(), value);
  delete[] value;
  return 0;
}
