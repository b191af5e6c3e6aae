#pragma once
// A URL stream over HTTP, HTTPS or FTP: one worker thread per stream runs the
// libcurl transfer and leaves headers and data in the request, where the
// registry's tick picks them up. The worker never calls the engine.
#include <curl/curl.h>

#include <string>

#include "net/StreamRequest.h"

namespace vz {

class StreamNetRequest : public StreamRequest {
 public:
  StreamNetRequest(VZ_Object* engine, EI_URLStreamInfo* info, unsigned short id, StreamObject* owner);
  ~StreamNetRequest() override;

  int Start() override;
  void Run() override;
  int Terminate() override;
  const char* GetURL() override;
  bool IsWorkerRunning() override;
  void StopTransfer() override;

  // Delivery (engine thread, registry lock held by the caller).
  void LoadBuffer(EI_NetworkBufferInfo* buffer) override;
  int SeekBuffer(int offset, EI_NetworkBufferInfo* buffer) override;
  unsigned long GetBytesLoaded() override;
  void ReadNext() override;
  int CheckComplete() override;

  // Appends downloaded bytes (worker thread, registry lock held). False when
  // the buffer cannot grow or would pass m_maxBytes: the stream then fails.
  bool CopyData(const unsigned char* bytes, int count);
  // Records why the response is not taken (lock held); the callback that
  // calls it then stops the transfer. The first reason stays.
  void Refuse(int code, const std::string& why);
  void ClearStreamBuffer();
  // Makes room for `capacity` bytes; false when no memory could be had.
  bool GrowBuffer(long long capacity);
  void ReleaseBufferMemory();
  void Prefault(long long needed);
  // Builds the header set from the collected header text (lock held).
  void SetHeaderValues(long status);
  // FTP hands over control lines but never a header block: when body bytes
  // arrive or the transfer completes with no header set yet, it is built
  // from what was collected (lock held). Forbidden and redirect responses
  // never open a stream.
  void OpenWithoutHeaderBlock();

  // libcurl callbacks; `request` is the StreamNetRequest.
  static size_t WriteHeader(void* data, size_t size, size_t count, void* request);
  static size_t StreamCallback(void* data, size_t size, size_t count, void* request);
  static int ProgressCallback(void* request, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
  // Called once the connection of an attempt stands, before its request.
  static int ConnectedCallback(void* request, char*, char*, int, int);

  char* m_scheme;
  char* m_host;
  unsigned short m_port;
  unsigned char* m_postData;
  unsigned int m_postDataLength;
  int m_contentLength;  // guarded by m_lock
  char* m_version;
  unsigned char* m_buffer;  // guarded by m_lock, as are the three counts
  int m_bufLen;
  int m_bufSent;
  int m_bufCapacity;
  int m_isAMF;
  CURL* m_curl;  // worker's own
  unsigned int m_windowBytes;  // guarded by m_lock, as is the rate window
  unsigned int m_windowStart;
  int m_bytesPerSecond;
  int m_prebufferFactor;
  char* m_contentType;
  int m_terminate;  // guarded by m_lock
  // Guarded by m_lock: set by Start before the thread exists and cleared by
  // the worker just before it gives back its reference.
  int m_running;
  int m_prebufferActive;  // guarded by m_lock
  int m_prebufferThreshold;  // guarded by m_lock
  int m_isMedia;
  unsigned char m_clearOnData;  // guarded by m_lock
  // Guarded by m_lock: body bytes of a restarted transfer that repeat what
  // the download buffer already holds, and are therefore not stored again.
  int m_skipBytes;
  struct curl_slist* m_requestHeaders = nullptr;  // worker's own, one attempt
  // Guarded by m_lock: status of the response whose headers were reported
  // (0 when its protocol has none, as FTP).
  long m_headerStatus = 0;
  int m_prefaulted = 0;  // guarded by m_lock: buffer bytes whose pages are in
  // Guarded by m_lock: m_buffer is a reserved mapping (GrowBuffer), not
  // malloc'd.
  int m_bufReserved = 0;
  // Largest body the download buffer may hold (VZ_STREAM_MAX_BYTES, at most
  // INT_MAX): a longer one fails the stream instead of growing the buffer.
  const long long m_maxBytes;
  // Guarded by m_lock: the libcurl code with which a callback refused the
  // response (an unasked transfer coding, a body past m_maxBytes), 0 when
  // none, and why, in words for the log.
  int m_refusal = 0;
  std::string m_refusalText;
  bool m_connected = false;  // worker's own: this attempt's connection stands
  char m_errorText[CURL_ERROR_SIZE] = {};  // worker's own: libcurl's text of this attempt

 private:
  struct RunCounters;
  enum class Next { Restart, End };

  Next Attempt(RunCounters& counters);
  Next OnTransferDone(CURLcode result, RunCounters& counters, const char* url);
  Next OnResponseCode(long code, RunCounters& counters);
  Next OnTransferError(CURLcode result, RunCounters& counters, const char* url);
  void BuildURL(char* url);
  struct curl_slist* BuildHeaderList() const;
  void SetOptions(const char* url);
  // The stream fails with `code`, unless it was already delivered in full.
  void Fail(int code);
  // One error line with the stream's id and why its transfer failed.
  void LogFailure(CURLcode result);
  std::string FinalURL();  // a copy, taken under the lock
  void PrepareRestart();
  void ReleaseTransfer();
  bool ShouldRun();
  void PauseBeforeRestart();
  void FinishRun();
};

}  // namespace vz
