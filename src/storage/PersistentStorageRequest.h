#pragma once
// One queued size query, read or write of a shared object, carried out on a
// timer tick and answered through the engine's sharedObjectRequestDone.
#include <cstdint>
#include <memory>

#include "util/DblLnkList.h"

class WMClientInterface;

namespace vz {

class PersistentStorage;
class PersistentStorageNode;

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

  PersistentStorageRequest(unsigned short kind, unsigned long requestId, const char* nameSpace,
                           const char* name);

  void SetReadDataBuffer(unsigned char* buffer, unsigned long length);
  // With data, keeps a copy; without, the request deletes the object. A copy
  // that cannot be made marks the request, which then reports a failed write
  // rather than passing for a delete.
  void SetWriteDataBuffer(const unsigned char* data, unsigned long length);
  // Whether the per-namespace limit applies to this write (it does unless cleared).
  void SetCheckQuota(bool check) { m_checkQuota = check; }
  // False when a copy of the namespace or name given could not be made.
  bool IsValid() const;
  unsigned long RequestId() const { return m_requestId; }

  // Carries the request out on `storage`, the handler's store of the moment
  // (null when there is none), and reports to the host's engine.
  void HandleRequest(PersistentStorage* storage, WMClientInterface* host, int aborting);

 private:
  void HandleGetSizeRequest(PersistentStorage& storage, WMClientInterface* host, int aborting);
  void HandleGetDataRequest(PersistentStorage& storage, WMClientInterface* host, int aborting);
  void HandleSetDataRequest(PersistentStorage& storage, WMClientInterface* host, int aborting);
  void Report(WMClientInterface* host, unsigned long value, int status);
  int WouldPassNameSpaceLimit(PersistentStorage& storage, WMClientInterface* host,
                              PersistentStorageNode* node);

  uint16_t m_kind;
  unsigned long m_requestId;                     // the engine's id at its full width
  std::unique_ptr<char[]> m_nameSpace;           // null when none was given
  std::unique_ptr<char[]> m_objectName;          // null when none was given
  std::unique_ptr<unsigned char[]> m_writeData;  // null for a delete
  unsigned char* m_readBuffer = nullptr;         // the engine's, filled by a read
  uint32_t m_dataLength = 0;                     // write data length or read buffer size
  bool m_checkQuota = true;
  bool m_copyFailed = false;  // the write data could not be copied
};

}  // namespace vz
