/*
 * Turns a queued request into store calls: a setter fills the buffer fields for a read or write,
 * and HandleRequest later picks the handler by kind. Each handler builds a fresh node from the
 * copied texts, and outcomes go back through Report. Two fields tell a write's three cases apart:
 * data held, a delete (no data) and a failed copy (no data, m_copyFailed set). A write's data must
 * be set before the request is handled, since one without data removes the object.
 */
#include "storage/PersistentStorageRequest.h"

#include <cstring>
#include <memory>
#include <new>

#include "si/EngineCallbacks.h"
#include "storage/PersistentStorage.h"
#include "util/StringHelpers.h"
#include "vorazaduz/Engine.h"
#include "vorazaduz/WMClientInterface.h"

namespace vz {

PersistentStorageRequest::PersistentStorageRequest(unsigned short kind, unsigned long requestId,
                                                   const char* nameSpace, const char* name)
    : m_kind(kind),
      m_requestId(requestId),
      m_nameSpace(CreateStr(nameSpace)),
      m_objectName(CreateStr(name)) {}

bool PersistentStorageRequest::IsValid() const {
  return m_nameSpace != nullptr && m_objectName != nullptr;
}

// The buffer is borrowed, not copied: it must stay alive until the request is handled or
// cancelled.
void PersistentStorageRequest::SetReadDataBuffer(unsigned char* buffer, unsigned long length) {
  m_readBuffer = buffer;
  m_dataLength = static_cast<uint32_t>(length);
}

void PersistentStorageRequest::SetWriteDataBuffer(const unsigned char* data, unsigned long length) {
  // Back to the delete state first, so a second call leaves nothing of the earlier data or failure
  // behind.
  m_writeData.reset();
  m_dataLength = 0;
  m_copyFailed = false;
  if (data == nullptr) return;
  // One byte at least, so a zero-length write stays a write (and fails as one).
  // The engine chooses the length, up to 4 GiB: a copy that cannot be made
  // fails this one write instead of the process, hence nothrow.
  if (length <= UINT32_MAX)
    m_writeData.reset(new (std::nothrow) unsigned char[length > 0 ? length : 1]);
  // Reached with null both when the allocation failed and when the length does not fit the 32-bit
  // m_dataLength.
  if (m_writeData == nullptr) {
    m_copyFailed = true;
    return;
  }
  m_dataLength = static_cast<uint32_t>(length);
  if (length > 0) std::memcpy(m_writeData.get(), data, length);
}

// The value is an object size for queries and reads, and 0 for writes. Without an engine callback
// the outcome is dropped silently.
void PersistentStorageRequest::Report(WMClientInterface* host, unsigned long value, int status) {
  auto callbacks = FindEngineCallbacks(host, &EI_EngineInstance::sharedObjectCallbacks);
  if (!callbacks || callbacks->sharedObjectRequestDone == nullptr) return;
  callbacks->sharedObjectRequestDone(callbacks.handle, m_requestId, value, status);
}

void PersistentStorageRequest::HandleRequest(PersistentStorage* storage, WMClientInterface* host,
                                             int aborting) {
  // Without a store the request ends unreported.
  if (storage == nullptr) return;
  switch (m_kind) {
    case kGetSize:
      HandleGetSizeRequest(*storage, host, aborting);
      break;
    case kGetData:
      HandleGetDataRequest(*storage, host, aborting);
      break;
    case kSetData:
      HandleSetDataRequest(*storage, host, aborting);
      break;
    default:
      break;
  }
}

void PersistentStorageRequest::HandleGetSizeRequest(PersistentStorage& storage,
                                                    WMClientInterface* host, int aborting) {
  if (aborting) return;
  std::unique_ptr<PersistentStorageNode> node =
      storage.GetNode(m_nameSpace.get(), m_objectName.get());
  unsigned long size = 0;
  if (storage.GetDataSize(node.get(), &size))
    Report(host, size, kSizeDone);
  else
    Report(host, 0, kSizeFailed);
}

void PersistentStorageRequest::HandleGetDataRequest(PersistentStorage& storage,
                                                    WMClientInterface* host, int aborting) {
  if (aborting) return;
  std::unique_ptr<PersistentStorageNode> node =
      storage.GetNode(m_nameSpace.get(), m_objectName.get());
  unsigned long size = 0;
  // Asked first because the answer decides whether the engine's buffer is touched at all.
  if (storage.GetDataSize(node.get(), &size) == 0) {
    Report(host, size, kReadFailed);
    return;
  }
  // A buffer of another size only learns the size; the engine asks again.
  if (size != m_dataLength || size == 0) {
    Report(host, size, kReadDone);
    return;
  }
  // Here the buffer's size equals the object's, and is not zero.
  unsigned long length = m_dataLength;
  int read = storage.GetData(node.get(), m_readBuffer, &length);
  Report(host, size, read ? kReadDone : kReadFailed);
}

// 1 when the write would take the namespace past the limit the host grants
// now (or its size cannot be measured).
int PersistentStorageRequest::WouldPassNameSpaceLimit(PersistentStorage& storage,
                                                      WMClientInterface* host,
                                                      PersistentStorageNode* node) {
  unsigned long totalLimit = 0, nameSpaceLimit = 0;
  host->getPersistentStorageLimits(&totalLimit, &nameSpaceLimit);
  unsigned long nameSpaceSize = 0, objectSize = 0;
  if (storage.GetNameSpaceDataSize(m_nameSpace.get(), &nameSpaceSize) == 0 ||
      storage.GetDataSize(node, &objectSize) == 0)
    return 1;
  // The old object's bytes are taken off because the write replaces them. With a limit of 100, a
  // namespace of 90 and an old object of 30, a write of 40 gives 100 and passes, while 41 gives
  // 101 and is refused. Signed 64-bit sums keep the subtraction from wrapping.
  long long after = static_cast<long long>(m_dataLength) + static_cast<long long>(nameSpaceSize) -
                    static_cast<long long>(objectSize);
  return static_cast<long long>(nameSpaceLimit) < after ? 1 : 0;
}

void PersistentStorageRequest::HandleSetDataRequest(PersistentStorage& storage,
                                                    WMClientInterface* host, int aborting) {
  std::unique_ptr<PersistentStorageNode> node =
      storage.GetNode(m_nameSpace.get(), m_objectName.get());
  int done = 0;
  // Tested before the null check: a failed copy also has no data and would otherwise delete the
  // object it meant to replace.
  if (m_copyFailed) {
    done = 0;
  } else if (m_writeData == nullptr) {
    done = storage.RemoveNodeData(node.get());
  } else {
    // Deletes never get here, so a namespace already past its limit can still be emptied.
    if (m_checkQuota && node.get() != nullptr && host != nullptr &&
        WouldPassNameSpaceLimit(storage, host, node.get())) {
      Report(host, 0, kWriteFailed);  // reported even while aborting
      return;
    }
    done = storage.SetData(node.get(), m_writeData.get(), m_dataLength, host);
  }
  if (!aborting) Report(host, 0, done ? kWriteDone : kWriteFailed);
}

}  // namespace vz
