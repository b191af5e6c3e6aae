// Response header text and request URL parts from the network: header
// extraction for the nine reported names, the transfer-coding check, and
// URL building.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "net/StreamRequest.h"
#include "net/StreamText.h"

using namespace vz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  for (const char* name : kStreamHeaderNames) std::unique_ptr<char[]> value(ExtractHeader(text.c_str(), name));
  // The same bytes as scheme, host and path of a URL.
  size_t third = size / 3;
  std::string scheme = text.substr(0, third), host = text.substr(third, third), path = text.substr(2 * third);
  char url[kStreamURLSize];
  BuildStreamURL(scheme.c_str(), host.c_str(), static_cast<unsigned short>(size), path.c_str(), url);
  std::unique_ptr<char[]> cut(CopyHeaderValue(text.c_str()));
  // Adding a coding never makes an unsupported list supported.
  bool plain = IsPlainTransferCoding(text.data(), text.size());
  std::string more = text + ", gzip";
  if (IsPlainTransferCoding(more.data(), more.size())) __builtin_trap();
  if (!plain) {
    std::string chunked = text + ",chunked";
    if (IsPlainTransferCoding(chunked.data(), chunked.size())) __builtin_trap();
  }
  return 0;
}
