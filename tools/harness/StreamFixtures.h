#pragma once
// The engine's side of URL streams for tests, benchmarks and vzhost: stream
// descriptions, and a sink per stream id that hands out engine buffers and
// keeps every byte, header and callback it is given.
#include <stdint.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "harness/Library.h"
#include "vorazaduz/Streams.h"

namespace vzh {

// Byte `i` of every body the loopback test servers send.
inline unsigned char PatternByte(uint64_t i) {
  unsigned j = static_cast<unsigned>(i & 0xFFFF);
  return static_cast<unsigned char>((((j * 31) ^ (j >> 8)) & 0xFF) ^ (((i >> 16) * 7) & 0xFF));
}
// Index of the first byte of `data` that differs from the pattern starting
// at `offset`, or -1 when all match.
long long FirstPatternMismatch(const std::vector<unsigned char>& data, uint64_t offset = 0);

// The nine header names of every stream's header set, in order.
extern const char* const kHeaderNames[kStreamHeaderCount];

// An EI_URLStreamInfo and the texts it points to.
struct UrlInfo {
  std::optional<std::string> scheme, host, path, contentType, playerVersion;
  std::optional<std::string> postData;
  unsigned port = 0;
  unsigned isAMF = 0, isMedia = 0;

  // Splits "scheme://host[:port]path"; false when there is no "://".
  static bool Parse(const std::string& url, UrlInfo* out);
  static UrlInfo FromURL(const std::string& url);  // an unparsable URL gives an empty info
  EI_URLStreamInfo* Get();  // the record, pointing into this object

 private:
  EI_URLStreamInfo m_record{};
};

enum class OpenReply { Accept, Decline, AcceptLater };

struct StreamSink {
  // How the engine answers.
  uint32_t capacity = 65536;
  int32_t type = 0;  // 4: seekable, held open after completion
  OpenReply reply = OpenReply::Accept;
  // Once this many bytes arrived, no further buffer is returned (the stream
  // then waits for SI_LoadURLStreamBuffer).
  size_t holdAfter = SIZE_MAX;
  // When set, delivered bytes go here instead of into `data`.
  std::function<void(const unsigned char* bytes, size_t count)> onData;

  // What arrived.
  bool opened = false;
  std::vector<std::optional<std::string>> headers;  // the nine values at open
  std::string finalURL;
  int urlClass = -1;
  std::vector<unsigned char> data;
  size_t received = 0;  // bytes delivered, kept or not
  int dataCalls = 0;
  bool closed = false;
  int success = -1, status = -1;

  EI_NetworkBufferInfo* FreshBuffer();  // the sink's buffer, emptied
  std::optional<std::string> Header(const std::string& name) const;

 private:
  std::vector<unsigned char> m_memory;
  EI_NetworkBufferInfo m_buffer{};
};

// Serves the stream callbacks of a RecordingEngine by id.
class StreamEngine {
 public:
  explicit StreamEngine(RecordingEngine& engine);
  StreamSink& Sink(unsigned short id) { return m_sinks[id]; }
  bool Has(unsigned short id) const { return m_sinks.count(id) != 0; }
  // Stream callbacks received so far, all ids together.
  long Events() const { return m_events; }

 private:
  std::map<unsigned short, StreamSink> m_sinks;
  long m_events = 0;
};

// The URL access entry points of a started harness.
short OpenStream(Harness& h, unsigned short id, UrlInfo& info);
int CancelStream(Harness& h, unsigned short id);
void LoadStreamBuffer(Harness& h, unsigned short id, EI_NetworkBufferInfo* buffer);
int SeekStream(Harness& h, unsigned short id, unsigned offset, EI_NetworkBufferInfo* buffer);
unsigned long StreamBytesLoaded(Harness& h, unsigned short id);

}  // namespace vzh
