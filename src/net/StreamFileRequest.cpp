#include "net/StreamFileRequest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "util/StringHelpers.h"

namespace vz {

namespace {
// Status reported when a file that opened cannot be read.
const int kReadFailedStatus = 500;
}  // namespace

StreamFileRequest::StreamFileRequest(VZ_Object* engine, EI_URLStreamInfo* info, unsigned short id,
                                     StreamObject* owner)
    : StreamRequest(engine, info, id, owner), m_fd(-1) {}

StreamFileRequest::~StreamFileRequest() {
  m_state = kStreamClosed;
  if (m_fd >= 0) close(m_fd);
  m_fd = -1;
}

// The URL's path is used as written (percent escapes stay as they are).
int StreamFileRequest::Start() {
  std::string local = std::string("/") + (m_path != nullptr ? m_path : "");
  delete[] m_path;
  m_path = CreateStr(local.c_str());
  m_url = CreateStr(m_path);
  m_fd = open(m_url, O_RDONLY);
  if (m_fd < 0) {
    m_result_code = 404;
    m_state = kStreamClosed;
    return 0;
  }
  if (!QueryHeader()) return 1;
  m_state = kStreamHeaders;
  m_bufferState = kBufferFilled;
  m_finalURL = CreateStr(m_url);
  if (m_finalURL != nullptr) m_headersReady = 1;
  return 1;
}

int StreamFileRequest::QueryHeader() {
  struct stat info;
  if (stat(m_url, &info) != 0) {
    std::perror("StreamFileRequest :: QueryHeader .. Failed");
    return 0;
  }
  char** values = new char*[kStreamHeaderCount]();
  values[2] = CreateStr(std::to_string(static_cast<long long>(info.st_size)).c_str());
  SetHeaderSet(values);
  return 1;
}

// A stream the engine accepted without a first buffer waits in state 2; its
// first buffer starts the reading, as it does for a network stream.
void StreamFileRequest::LoadBuffer(EI_NetworkBufferInfo* buffer) {
  if (buffer == nullptr || buffer->data == nullptr) return;
  m_engineBuffer = buffer;
  buffer->length = 0;
  m_bufferState = kBufferWaiting;
  if (m_state == kStreamHeaders) m_state = kStreamTransferring;
}

// A read error ends the stream as failed; the engine never sees a negative
// length.
void StreamFileRequest::ReadNext() {
  if (m_engineBuffer == nullptr || m_fd < 0) return;
  ssize_t count = read(m_fd, m_engineBuffer->data, m_engineBuffer->capacity);
  if (count < 0) {
    m_engineBuffer->length = 0;
    m_result_code = kReadFailedStatus;
    m_state = kStreamFailed;
    return;
  }
  m_engineBuffer->length = static_cast<unsigned int>(count);
  if (count == 0) {
    m_result_code = 200;
    m_state = kStreamComplete;
    m_bufferState = kBufferWaiting;
    return;
  }
  m_bufferState = kBufferFilled;
  m_state = kStreamTransferring;
}

int StreamFileRequest::Terminate() {
  if (m_state == kStreamClosed) return 0;
  if (m_fd >= 0) close(m_fd);
  m_fd = -1;
  m_state = kStreamClosed;
  m_cancelled = 1;
  return 1;
}

void StreamFileRequest::DecodeURLToLocal(char* dst, const char* src) {
  while (*src != '\0') {
    if (src[0] == '%' && ParseHexChar(src[1]) >= 0 && ParseHexChar(src[2]) >= 0) {
      *dst++ = static_cast<char>(ParseHexChar(src[1]) * 16 + ParseHexChar(src[2]));
      src += 3;
    } else {
      *dst++ = *src++;
    }
  }
  *dst = '\0';
}

}  // namespace vz
