#include "net/StreamFileRequest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>

#include "util/StringHelpers.h"

namespace vz {

namespace {
// Status reported when a file that opened cannot be read.
const int kReadFailedStatus = 500;
}  // namespace

StreamFileRequest::StreamFileRequest(VZ_Object* engine, EI_URLStreamInfo* info, unsigned short id,
                                     RequestRegistry* registry)
    : StreamRequest(engine, info, id, registry) {}

StreamFileRequest::~StreamFileRequest() { CloseFile(); }

void StreamFileRequest::CloseFile() {
  if (m_fd >= 0) close(m_fd);
  m_fd = -1;
}

// The URL's path is used as written (percent escapes stay as they are). A
// file that opens but cannot be examined leaves the stream waiting in
// Created, and it is never offered to the engine.
int StreamFileRequest::Start() {
  std::string local = std::string("/") + (Path() != nullptr ? Path() : "");
  ReplacePath(local.c_str());
  ReplaceURL(Path());
  m_fd = open(URL(), O_RDONLY);
  if (m_fd < 0) {
    SetResultCode(404);
    SetState(kStreamClosed);
    return 0;
  }
  if (!QueryHeader()) return 1;
  SetState(kStreamHeaders);
  SetBufferState(kBufferFilled);
  ReplaceFinalURL(URL());
  if (FinalURL() != nullptr) MarkHeadersReady();
  return 1;
}

bool StreamFileRequest::QueryHeader() {
  struct stat info;
  if (stat(URL(), &info) != 0) {
    std::perror("StreamFileRequest :: QueryHeader .. Failed");
    return false;
  }
  StreamHeaderValues values;
  values[2].reset(CreateStr(std::to_string(static_cast<long long>(info.st_size)).c_str()));
  SetHeaderSet(std::move(values));
  return true;
}

// A read error ends the stream as failed; the engine never sees a negative
// length.
void StreamFileRequest::ReadNext() {
  EI_NetworkBufferInfo* buffer = EngineBuffer();
  if (buffer == nullptr || m_fd < 0) return;
  ssize_t count = read(m_fd, buffer->data, buffer->capacity);
  if (count < 0) {
    buffer->length = 0;
    SetResultCode(kReadFailedStatus);
    SetState(kStreamFailed);
    return;
  }
  buffer->length = static_cast<unsigned int>(count);
  if (count == 0) {
    SetResultCode(200);
    SetState(kStreamComplete);
    SetBufferState(kBufferWaiting);
    return;
  }
  SetBufferState(kBufferFilled);
  SetState(kStreamTransferring);
}

int StreamFileRequest::Terminate() {
  if (State() == kStreamClosed) return 0;
  CloseFile();
  SetState(kStreamClosed);
  MarkCancelled();
  return 1;
}

}  // namespace vz
