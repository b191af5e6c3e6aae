#pragma once
// A "file://" stream: no thread; the file is opened and its headers made up
// when the stream starts, and each tick reads the next piece of the file
// straight into the engine's buffer.
#include "net/StreamRequest.h"

namespace vz {

class StreamFileRequest : public StreamRequest {
 public:
  StreamFileRequest(VZ_Object* engine, EI_URLStreamInfo* info, unsigned short id,
                    RequestRegistry* registry);
  ~StreamFileRequest() override;

  int Start() override;
  int Terminate() override;
  void ReadNext() override;

 private:
  // The header set with the file's size as Content-Length; false when the
  // file cannot be examined.
  bool QueryHeader();
  void CloseFile();

  int m_fd = -1;
};

}  // namespace vz
