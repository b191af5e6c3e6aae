#pragma once
// One queued size query, read or write of a shared object, carried out on a
// timer tick and answered through the engine's sharedObjectRequestDone.
#include <cstdint>

#include "util/DblLnkList.h"

class WMClientInterface;

namespace vz {

class PersistentStorage;

// Status values the engine receives.
enum PersistentStorageStatus {
  kSizeFailed = 0,
  kSizeDone = 1,
  kReadDone = 2,
  kReadFailed = 3,
  kWriteDone = 4,
  kWriteFailed = 5,
};

class PersistentStorageRequest : public DblLnkNode {
 public:
  enum Kind : uint16_t { kGetSize = 0, kGetData = 1, kSetData = 2 };

  PersistentStorageRequest(PersistentStorage* storage, unsigned short kind, unsigned long requestId,
                           const char* nameSpace, const char* name);
  ~PersistentStorageRequest() override;

  void SetReadDataBuffer(unsigned char* buffer, unsigned long length);
  // With data, keeps a copy; without, the request deletes the object. A copy
  // that cannot be made marks the request, which then reports a failed write
  // rather than passing for a delete.
  void SetWriteDataBuffer(const unsigned char* data, unsigned long length);
  // False when a copy of the namespace or name given could not be made.
  bool IsValid() const;

  void HandleRequest(WMClientInterface* host, int aborting);
  void HandleGetSizeRequest(WMClientInterface* host, int aborting);
  void HandleGetDataRequest(WMClientInterface* host, int aborting);
  void HandleSetDataRequest(WMClientInterface* host, int aborting);

  PersistentStorage* m_storage;
  uint16_t m_kind;
  unsigned long m_requestId;  // the engine's id at its full width
  char* m_nameSpace;            // owned; null when none was given
  char* m_objectName;           // owned; null when none was given
  unsigned char* m_writeData;   // owned; null for a delete
  unsigned char* m_readBuffer;  // the engine's, filled by a read
  uint32_t m_dataLength;        // write data length or read buffer size
  int m_checkQuota;             // the per-namespace limit applies to this write
  bool m_copyFailed;            // the write data could not be copied

 private:
  void Report(WMClientInterface* host, unsigned long value, int status);
  int WouldPassNameSpaceLimit(WMClientInterface* host, class PersistentStorageNode* node);
};

}  // namespace vz
