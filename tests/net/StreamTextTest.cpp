// URL building, header extraction and the small text rules of network streams.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "net/StreamText.h"

namespace vz {

namespace {

// No size is passed to BuildStreamURL, so the buffer must have kStreamURLSize characters. The
// result must be terminated, as the conversion to std::string reads up to the zero.
std::string Url(const char* scheme, const char* host, unsigned short port, const char* path) {
  char url[kStreamURLSize];
  BuildStreamURL(scheme, host, port, path, url);
  return url;
}

TEST(StreamURL, PortIsWrittenUnlessItIsTheSchemesDefault) {
  struct Case {
    const char* scheme;
    unsigned short port;
    const char* expected;
  } cases[] = {
      {"http://", 80, "http://h/p"},      {"HTTP://", 80, "HTTP://h:80/p"},
      {"https://", 443, "https://h/p"},   {"https://", 80, "https://h:80/p"},
      {"ftp://", 21, "ftp://h/p"},        {"http://", 8080, "http://h:8080/p"},
  };
  for (const Case& c : cases) EXPECT_EQ(Url(c.scheme, "h", c.port, "/p"), c.expected) << c.scheme << c.port;
}

// In the first URL the inner space becomes "%20", the line feed vanishes so that "b" and "c" join,
// and the blank, tab and backspace at the end are cut and not escaped. With neither host nor path
// only the scheme is left, without a port.
TEST(StreamURL, SpacesAreEscapedLineFeedsDroppedTrailingBlanksCut) {
  EXPECT_EQ(Url("http://", "h", 80, "/a b\nc \t\b"), "http://h/a%20bc");
  EXPECT_EQ(Url("http://", nullptr, 80, nullptr), "http://");
}

// Uncut, the first URL would have 8 + 6001 = 6009 characters. In the second each blank grows to
// three characters, so the cut can fall beside an escape, and the length is checked as a range and
// not as one number.
TEST(StreamURL, OverlongURLIsCutInsideTheBuffer) {
  std::string path = "/" + std::string(6000, 'x');
  std::string url = Url("http://", "h", 80, path.c_str());
  EXPECT_EQ(url.size(), 4086u);
  std::string spaced = "/";
  for (int i = 0; i < 3000; ++i) spaced += "a ";
  url = Url("http://", "h", 80, spaced.c_str());
  EXPECT_LT(url.size(), static_cast<size_t>(kStreamURLSize));
  EXPECT_GE(url.size(), 4086u);
  EXPECT_EQ(url.find(' '), std::string::npos);
}

// The name matches in either case and the first of several equal headers wins. A value needs a
// blank after the colon, at least one character, and a line end behind it; "X-Open: tail" lacks
// the last and gives null.
TEST(StreamHeaders, ExtractHeaderFollowsTheLineRules) {
  const char* text =
      "HTTP/1.1 200 OK\r\ncontent-length: 1234\r\nSet-Cookie: a=1\r\nSet-Cookie: b=2\r\n"
      "Content-Type:text/html\r\nX-Empty: \r\nX-Open: tail";
  struct Case {
    const char* name;
    const char* expected;  // null: no value
  } cases[] = {
      {"Content-Length", "1234"}, {"Set-Cookie", "a=1"}, {"Content-Type", nullptr},
      {"X-Empty", nullptr},       {"X-Open", nullptr},   {"Missing", nullptr},
  };
  for (const Case& c : cases) {
    // The caller owns the returned array, and unique_ptr<char[]> frees it with delete[].
    std::unique_ptr<char[]> value(ExtractHeader(text, c.name));
    if (c.expected == nullptr)
      EXPECT_EQ(value, nullptr) << c.name;
    else
      EXPECT_STREQ(value.get(), c.expected) << c.name;
  }
  EXPECT_EQ(ExtractHeader("no colon anywhere\r\n", "no"), nullptr);
  EXPECT_EQ(ExtractHeader(nullptr, "a"), nullptr);
}

// A lone "\n" ends the value just as "\r\n" does, so a value copied into a request cannot bring a
// second header line with it.
TEST(StreamHeaders, HeaderValuesAreCutAtTheFirstLineBreak) {
  std::unique_ptr<char[]> a(CopyHeaderValue("text/plain\r\nX-Evil: 1"));
  std::unique_ptr<char[]> b(CopyHeaderValue("10,1\nX-Evil: 2"));
  std::unique_ptr<char[]> c(CopyHeaderValue("plain"));
  EXPECT_STREQ(a.get(), "text/plain");
  EXPECT_STREQ(b.get(), "10,1");
  EXPECT_STREQ(c.get(), "plain");
  EXPECT_EQ(CopyHeaderValue(nullptr), nullptr);
}

TEST(StreamHeaders, OnlyChunkedAndIdentityAreTakenAsTransferCodings) {
  struct Case {
    const char* value;
    bool plain;
  } cases[] = {
      {" chunked\r\n", true},   {" Chunked", true},       {" identity, chunked", true},
      {"", true},                {" gzip, chunked", false}, {" chunked, gzip", false},
      {" x-gzip", false},        {" chunked;ext=1", false}, {" chunked chunked", false},
  };
  // The value is what follows the colon, with its leading blank and perhaps its line end, and the
  // length is passed apart. Every coding in the comma-separated list must be known, so one gzip
  // before or after chunked is enough to refuse it.
  for (const Case& c : cases)
    EXPECT_EQ(IsPlainTransferCoding(c.value, std::strlen(c.value)), c.plain) << "'" << c.value << "'";
}

TEST(StreamText, VideoServiceURLs) {
  EXPECT_EQ(checkIfYoutubeVideo(nullptr), 0);
  EXPECT_EQ(checkIfYoutubeVideo("http://cache.example/videoplayback?id=1"), 1);
  EXPECT_EQ(checkIfYoutubeVideo("http://x/get_video_info?v=2"), 1);
  // The macro must expand to a string literal, since it is joined with the path at compile time.
  // The two URLs above match by their path on any host.
  EXPECT_EQ(checkIfYoutubeVideo(VZ_DEFAULT_VIDEO_SERVICE_URL "/apiplayer?x"), 1);
  EXPECT_EQ(checkIfYoutubeVideo(VZ_DEFAULT_VIDEO_SERVICE_URL "/swf/apiplayer.swf"), 1);
  EXPECT_EQ(checkIfYoutubeVideo("http://127.0.0.1/data"), 0);
}

}  // namespace

}  // namespace vz
