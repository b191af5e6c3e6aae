/*
 * Builds the URL a transfer requests, cuts values out of header text, and answers small questions
 * about ports, URLs and transfer codings. The functions share no state; BuildStreamURL leans on
 * IsDefaultPort, and the rest stand alone. Strings handed back come from CreateStr and belong to
 * the caller.
 */
#include "net/StreamText.h"

#include <sys/time.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "util/Settings.h"
#include "util/StringHelpers.h"

namespace vz {

void BuildStreamURL(const char* scheme, const char* host, unsigned short port, const char* path,
                    char* url) {
  char text[kStreamURLSize];
  const char* s = scheme != nullptr ? scheme : "";
  const char* h = host != nullptr ? host : "";
  const char* p = path != nullptr ? path : "";
  if (IsDefaultPort(scheme, port))
    std::snprintf(text, sizeof text, "%s%s%s", s, h, p);
  else
    std::snprintf(text, sizeof text, "%s%s:%d%s", s, h, port, p);
  size_t length = std::strlen(text);
  while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\t' || text[length - 1] == '\b'))
    text[--length] = '\0';

  std::memset(url, 0, kStreamURLSize);
  size_t written = 0;
  // One step writes at most three bytes, so the text ends by 4088 and the zeros from memset
  // terminate it.
  for (size_t i = 0; i < length && written < 4086; ++i) {
    if (text[i] == ' ') {
      std::memcpy(url + written, "%20", 3);
      written += 3;
    } else if (text[i] != '\n') {
      url[written++] = text[i];
    }
  }
}

char* ExtractHeader(const char* headerText, const char* name) {
  if (headerText == nullptr || name == nullptr || std::strchr(headerText, ':') == nullptr)
    return nullptr;
  // The leading line feed ties the name to a line start, so the status line can't match and
  // neither can a name inside a value.
  std::string needle = std::string("\n") + name;
  const char* line = MorvaStrIStr(headerText, needle.c_str());
  if (line == nullptr) return nullptr;
  const char* after = line + needle.size();
  if (after[0] != ':' || after[1] != ' ') return nullptr;
  const char* value = after + 2;
  const char* end = std::strchr(value, '\r');
  if (end == nullptr || end == value) return nullptr;
  return CreateStr(value, static_cast<int>(end - value));
}

bool IsDefaultPort(const char* scheme, int port) {
  if (scheme == nullptr) return false;
  if (std::strcmp(scheme, "http://") == 0) return port == 80;
  if (std::strcmp(scheme, "https://") == 0) return port == 443;
  if (std::strcmp(scheme, "ftp://") == 0) return port == 21;
  return false;
}

int checkIfYoutubeVideo(const char* url) {
  if (url == nullptr) return 0;
  if (std::strstr(url, "videoplayback") != nullptr || std::strstr(url, "get_video_info") != nullptr)
    return 1;
  std::string base = vz::settings::Get("VZ_VIDEO_SERVICE_URL");
  // With an empty base the tests below would match "/apiplayer" on any host.
  if (base.empty()) return 0;
  if (std::strstr(url, (base + "/apiplayer").c_str()) != nullptr) return 1;
  return std::strstr(url, (base + "/swf/apiplayer.swf").c_str()) != nullptr ? 1 : 0;
}

unsigned int getMSec() {
  struct timeval now;
  gettimeofday(&now, nullptr);
  // Unsigned arithmetic wraps, so subtracting two readings still gives the elapsed time across a
  // wrap.
  return static_cast<unsigned int>(now.tv_sec) * 1000u + static_cast<unsigned int>(now.tv_usec / 1000);
}

char* CopyHeaderValue(const char* text) {
  if (text == nullptr) return nullptr;
  return CreateStr(text, static_cast<int>(std::strcspn(text, "\r\n")));
}

bool IsPlainTransferCoding(const char* value, size_t length) {
  const std::string blanks = " \t\r\n";
  std::string list(value, length);
  size_t start = 0;
  // Empty elements are skipped: "chunked, ,identity" passes, as does an empty value, while
  // "chunked, gzip" fails at its second element.
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    std::string coding = list.substr(start, end - start);
    size_t first = coding.find_first_not_of(blanks);
    if (first != std::string::npos) {
      coding = coding.substr(first, coding.find_last_not_of(blanks) - first + 1);
      if (!StrEqualNoCase(coding.c_str(), "chunked") && !StrEqualNoCase(coding.c_str(), "identity")) return false;
    }
    start = end + 1;
  }
  return true;
}

}  // namespace vz
