#pragma once
// A URL stream over HTTP, HTTPS or FTP: one worker thread per stream runs the
// libcurl transfer and leaves headers and data in the request, where the
// registry's tick picks them up. The worker never calls the engine.
#include <curl/curl.h>
#include <pthread.h>

#include <string>

#include "net/CurlLibrary.h"
#include "net/DeliveryPacing.h"
#include "net/StreamBuffer.h"
#include "net/StreamRequest.h"
#include "net/TransferOptions.h"

namespace vz {

class StreamNetRequest : public StreamRequest {
 public:
  StreamNetRequest(VZ_Object* engine, EI_URLStreamInfo* info, unsigned short id,
                   RequestRegistry* registry);
  ~StreamNetRequest() override;

  int Start() override;
  int Terminate() override;
  bool IsWorkerRunning() override;
  void StopTransfer() override;

  // Delivery (engine thread, registry lock held by the caller).
  int SeekBuffer(int offset, EI_NetworkBufferInfo* buffer) override;
  unsigned long GetBytesLoaded() override;
  void ReadNext() override;
  int CheckComplete() override;

  // Appends downloaded bytes (worker thread, registry lock held). False when
  // the buffer cannot grow or would pass the stream ceiling: the stream then
  // fails.
  bool CopyData(const unsigned char* bytes, int count);
  // Starts collecting the response headers of a new attempt (lock held).
  void BeginHeaderBlock();
  // The header lines collected so far in this attempt (lock held).
  const char* HeaderText() const { return m_headerText.c_str(); }

  // Loads libcurl for the process; the worker does so at its first attempt,
  // and the callbacks below need it. False, with the stream's error line
  // logged, when it cannot be loaded.
  bool LoadLibcurl();

  // libcurl callbacks; `request` is the StreamNetRequest.
  static size_t WriteHeader(void* data, size_t size, size_t count, void* request);
  static size_t StreamCallback(void* data, size_t size, size_t count, void* request);
  static int ProgressCallback(void* request, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
  static int ConnectedCallback(void* request, char*, char*, int, int);

 private:
  friend class StreamNetRequestProbe;  // stages delivery states without a transfer

  struct RunCounters;
  enum class Next { Restart, End };

  static void* WorkerEntry(void* request);
  void Run();
  bool ShouldRun();
  void FinishRun();
  Next Attempt(RunCounters& counters);
  Next OnTransferDone(CURLcode result, RunCounters& counters, const char* url);
  Next OnResponseCode(long code, RunCounters& counters);
  Next OnTransferError(CURLcode result, RunCounters& counters, const char* url);
  bool RestartAfterTimeout(RunCounters& counters);
  void BuildURL(char* url);
  void EndHeaderBlock();
  // The stream fails with `code`, unless it was already delivered in full.
  void Fail(int code);
  // One error line with the stream's id and why its transfer failed.
  void LogFailure(CURLcode result);
  std::string CurrentFinalURL();  // a copy, taken under the lock
  void PrepareRestart();
  void ReleaseTransfer();
  void PauseBeforeRestart();

  // Header and body handling of the callbacks (lock held).
  bool AcceptsHeaderLine(const char* line, size_t length);
  // Records why the response is not taken; the callback that calls it then
  // stops the transfer. The first reason stays.
  void Refuse(int code, const std::string& why);
  // Builds the header set from the collected header text.
  void SetHeaderValues(long status);
  // FTP hands over control lines but never a header block: when body bytes
  // arrive or the transfer completes with no header set yet, it is built
  // from what was collected. Forbidden and redirect responses never open a
  // stream.
  void OpenWithoutHeaderBlock();
  // What a refused attempt left in the download buffer goes before the
  // accepted response is stored.
  void ClearAfterRefusedAttempt();
  size_t StoreBody(const unsigned char* bytes, size_t count);

  TransferOptions m_options;
  const bool m_isMedia;
  StreamBuffer m_download;  // guarded by the lock
  DeliveryPacing m_pacing;  // guarded by the lock
  pthread_t m_thread{};
  int m_contentLength = 0;  // guarded by the lock
  int m_complete = 0;  // guarded by the lock: the transfer ended with a success
  int m_terminate = 0;  // guarded by the lock
  // Guarded by the lock: set by Start before the thread exists and cleared by
  // the worker just before it gives back its reference.
  int m_running = 0;
  unsigned char m_clearOnData = 0;  // guarded by the lock
  // Guarded by the lock: body bytes of a restarted transfer that repeat what
  // the download buffer already holds, and are therefore not stored again.
  int m_skipBytes = 0;
  // Guarded by the lock: status of the response whose headers were reported
  // (0 when its protocol has none, as FTP).
  long m_headerStatus = 0;
  // Guarded by the lock: the libcurl code with which a callback refused the
  // response (an unasked transfer coding, a body past the ceiling), 0 when
  // none, and why, in words for the log.
  int m_refusal = 0;
  std::string m_refusalText;
  // Guarded by the lock: the raw header lines of this attempt, collected
  // while m_collectingHeaders is set.
  std::string m_headerText;
  bool m_collectingHeaders = false;
  const CurlLibrary* m_libcurl = nullptr;  // worker's own: set by LoadLibcurl
  CURL* m_curl = nullptr;  // worker's own
  bool m_connected = false;  // worker's own: this attempt's connection stands
  char m_errorText[CURL_ERROR_SIZE] = {};  // worker's own: libcurl's text of this attempt
};

}  // namespace vz
