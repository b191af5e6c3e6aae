/*
 * Plays the engine's part in URL streams. A UrlInfo turns a URL into the record the library takes,
 * and the wrappers at the end call the library's stream entry points with it. The library's
 * callbacks then reach the handlers StreamEngine installs, which look up the sink for the stream
 * id, record what arrived and answer as that sink is configured. The handlers capture the
 * StreamEngine, so it must outlive their use by the RecordingEngine.
 */
#include "harness/StreamFixtures.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace vzh {

long long FirstPatternMismatch(const std::vector<unsigned char>& data, uint64_t offset) {
  for (size_t i = 0; i < data.size(); ++i)
    if (data[i] != PatternByte(offset + i)) return static_cast<long long>(i);
  return -1;
}

bool UrlInfo::Parse(const std::string& url, UrlInfo* out) {
  size_t mark = url.find("://");
  // `out` is left untouched here, which is why FromURL returns a default record for such a URL.
  if (mark == std::string::npos) return false;
  *out = UrlInfo();
  out->scheme = url.substr(0, mark + 3);
  size_t hostStart = mark + 3;
  size_t pathStart = url.find('/', hostStart);
  if (pathStart == std::string::npos) pathStart = url.size();
  std::string authority = url.substr(hostStart, pathStart - hostStart);
  size_t colon = authority.rfind(':');
  std::string lower;
  for (char c : *out->scheme) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The scheme is compared in lower case but stored as written. Unknown schemes get port 0, and an
  // explicit port below replaces the default.
  out->port = lower == "https://" ? 443 : lower == "ftp://" ? 21 : lower == "http://" ? 80 : 0;
  if (colon != std::string::npos) {
    out->port = static_cast<unsigned>(std::atoi(authority.c_str() + colon + 1));
    authority.resize(colon);
  }
  out->host = authority;
  // A file request puts the "/" back in front of its path.
  if (lower == "file://" && pathStart < url.size()) ++pathStart;
  out->path = url.substr(pathStart);
  return true;
}

UrlInfo UrlInfo::FromURL(const std::string& url) {
  UrlInfo info;
  Parse(url, &info);
  return info;
}

// The record points into this object's strings, so changing a text, or moving or destroying the
// object, can leave it stale. Each call rebuilds the same record; call again after a change.
EI_URLStreamInfo* UrlInfo::Get() {
  auto text = [](const std::optional<std::string>& s) { return s ? s->c_str() : nullptr; };
  m_record = EI_URLStreamInfo{};
  m_record.scheme = text(scheme);
  m_record.host = text(host);
  m_record.port = port;
  m_record.path = text(path);
  m_record.postData = postData ? reinterpret_cast<const unsigned char*>(postData->data()) : nullptr;
  m_record.postDataLength = postData ? static_cast<uint32_t>(postData->size()) : 0;
  m_record.contentType = text(contentType);
  m_record.isAMF = isAMF;
  m_record.isMedia = isMedia;
  m_record.playerVersion = text(playerVersion);
  return &m_record;
}

// The memory is kept from one buffer to the next; only its length says
// what the library filled.
EI_NetworkBufferInfo* StreamSink::FreshBuffer() {
  // A sink has a single buffer, so each call empties the record handed out before. Changing
  // `capacity` between calls can move the memory and invalidate the earlier data pointer.
  if (m_memory.size() != capacity) m_memory.assign(capacity, 0);
  m_buffer.data = m_memory.data();
  m_buffer.capacity = capacity;
  m_buffer.length = 0;
  m_buffer.type = type;
  return &m_buffer;
}

// Names are matched exactly, including case. A listed header that came with a null value gives
// nullopt, just like an unknown name.
std::optional<std::string> StreamSink::Header(const std::string& name) const {
  for (size_t i = 0; i < headers.size(); ++i)
    if (name == kHeaderNames[i]) return headers[i];
  return std::nullopt;
}

// The order must match the positions in the library's header set, because Header pairs names and
// values by index.
const char* const kHeaderNames[kStreamHeaderCount] = {
    "Content-Type",      "Content-size",        "Content-Length",
    "Content-Encoding",  "Content-Disposition", "Set-Cookie",
    "Transfer-Encoding", "x-permitted-cross-domain-policies",
    "permitted-cross-domain-policies"};

StreamEngine::StreamEngine(RecordingEngine& engine) {
  engine.onUrlStreamOpened = [this](unsigned short id, StreamHeaderSet* set,
                                    short* reply) -> EI_NetworkBufferInfo* {
    // Sink creates a default entry for a new id, so a test that wants another answer must
    // configure the sink before opening the stream. Map references stay valid when other ids are
    // added.
    StreamSink& s = Sink(id);
    ++m_events;
    s.opened = true;
    s.headers.clear();
    for (uint32_t i = 0; set != nullptr && set->values != nullptr && i < set->count; ++i)
      s.headers.push_back(set->values[i] != nullptr ? std::optional<std::string>(set->values[i])
                                                    : std::nullopt);
    *reply = s.reply == OpenReply::AcceptLater ? 1 : 0;
    // Decline and AcceptLater both return no buffer; only `reply` tells them apart, 0 against 1.
    return s.reply == OpenReply::Accept ? s.FreshBuffer() : nullptr;
  };
  engine.onUrlStreamFinalURL = [this](unsigned short id, const char* url, int urlClass) {
    StreamSink& s = Sink(id);
    ++m_events;
    s.finalURL = url != nullptr ? url : "";
    s.urlClass = urlClass;
  };
  engine.onUrlStreamDataLoaded = [this](unsigned short id,
                                        EI_NetworkBufferInfo* filled) -> EI_NetworkBufferInfo* {
    StreamSink& s = Sink(id);
    ++m_events;
    ++s.dataCalls;
    // A call without a buffer still counts in dataCalls but adds no bytes.
    if (filled != nullptr && filled->data != nullptr) {
      s.received += filled->length;
      if (s.onData)
        s.onData(filled->data, filled->length);
      else
        s.data.insert(s.data.end(), filled->data, filled->data + filled->length);
    }
    // `received` also grows when onData takes the bytes. With holdAfter at 100000 and fills of
    // 65536, the first call returns a buffer and the second, at 131072, returns null.
    return s.received >= s.holdAfter ? nullptr : s.FreshBuffer();
  };
  engine.onUrlStreamClosed = [this](unsigned short id, int success, int status) {
    StreamSink& s = Sink(id);
    ++m_events;
    s.closed = true;
    s.success = success;
    s.status = status;
  };
}

short OpenStream(Harness& h, unsigned short id, UrlInfo& info) {
  return h.library.T().initURLAccessFncsTable.SI_OpenURLStream(h.Handle(), info.Get(), id);
}
int CancelStream(Harness& h, unsigned short id) {
  return h.library.T().initURLAccessFncsTable.SI_CancelURLStream(h.Handle(), id);
}
void LoadStreamBuffer(Harness& h, unsigned short id, EI_NetworkBufferInfo* buffer) {
  h.library.T().initURLAccessFncsTable.SI_LoadURLStreamBuffer(h.Handle(), id, buffer);
}
int SeekStream(Harness& h, unsigned short id, unsigned offset, EI_NetworkBufferInfo* buffer) {
  return h.library.T().initURLAccessFncsTable.SI_SeekURLStreamFLV(h.Handle(), id, offset, buffer);
}
unsigned long StreamBytesLoaded(Harness& h, unsigned short id) {
  return h.library.T().initURLAccessFncsTable.SI_FLVGetBytesLoaded(h.Handle(), id);
}

}  // namespace vzh
