#pragma once
// A "file://" stream: no thread; the file is opened and its headers made up
// when the stream starts, and each tick reads the next piece of the file
// straight into the engine's buffer.
#include "net/StreamRequest.h"

namespace vz {

class StreamFileRequest : public StreamRequest {
 public:
  StreamFileRequest(VZ_Object* engine, EI_URLStreamInfo* info, unsigned short id, StreamObject* owner);
  ~StreamFileRequest() override;

  int Start() override;
  void Run() override {}
  void LoadBuffer(EI_NetworkBufferInfo* buffer) override;
  int Terminate() override;
  void ReadNext() override;
  const char* GetURL() override { return m_url; }
  int QueryHeader();

  // Copies `src` to `dst` (at least strlen(src) + 1 bytes), turning each "%"
  // followed by two hex digits into the byte they denote.
  static void DecodeURLToLocal(char* dst, const char* src);

  int m_fd;
};

}  // namespace vz
