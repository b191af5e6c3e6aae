#include "storage/PersistentStorageRequest.h"

#include <cstring>
#include <memory>
#include <new>

#include "storage/PersistentStorage.h"
#include "util/StringHelpers.h"
#include "vorazaduz/Engine.h"
#include "vorazaduz/WMClientInterface.h"

namespace vz {

PersistentStorageRequest::PersistentStorageRequest(PersistentStorage* storage, unsigned short kind,
                                                   unsigned long requestId, const char* nameSpace,
                                                   const char* name)
    : m_storage(storage),
      m_kind(kind),
      m_requestId(requestId),
      m_nameSpace(CreateStr(nameSpace)),
      m_objectName(CreateStr(name)),
      m_writeData(nullptr),
      m_readBuffer(nullptr),
      m_dataLength(0),
      m_checkQuota(1),
      m_copyFailed(false) {}

PersistentStorageRequest::~PersistentStorageRequest() {
  delete[] m_nameSpace;
  delete[] m_objectName;
  delete[] m_writeData;
}

bool PersistentStorageRequest::IsValid() const {
  return m_nameSpace != nullptr && m_objectName != nullptr;
}

void PersistentStorageRequest::SetReadDataBuffer(unsigned char* buffer, unsigned long length) {
  m_readBuffer = buffer;
  m_dataLength = static_cast<uint32_t>(length);
}

void PersistentStorageRequest::SetWriteDataBuffer(const unsigned char* data, unsigned long length) {
  delete[] m_writeData;
  m_writeData = nullptr;
  m_dataLength = 0;
  m_copyFailed = false;
  if (data == nullptr) return;
  // One byte at least, so a zero-length write stays a write (and fails as one).
  if (length <= UINT32_MAX) m_writeData = new (std::nothrow) unsigned char[length > 0 ? length : 1];
  if (m_writeData == nullptr) {
    m_copyFailed = true;
    return;
  }
  m_dataLength = static_cast<uint32_t>(length);
  if (length > 0) std::memcpy(m_writeData, data, length);
}

void PersistentStorageRequest::Report(WMClientInterface* host, unsigned long value, int status) {
  VZ_Object* handle = host != nullptr ? host->getPlayerObject() : nullptr;
  if (handle == nullptr || handle->engine == nullptr) return;
  EI_SharedObjectCallbacks* callbacks = handle->engine->sharedObjectCallbacks;
  if (callbacks == nullptr || callbacks->sharedObjectRequestDone == nullptr) return;
  callbacks->sharedObjectRequestDone(handle, m_requestId, value, status);
}

void PersistentStorageRequest::HandleRequest(WMClientInterface* host, int aborting) {
  switch (m_kind) {
    case kGetSize:
      HandleGetSizeRequest(host, aborting);
      break;
    case kGetData:
      HandleGetDataRequest(host, aborting);
      break;
    case kSetData:
      HandleSetDataRequest(host, aborting);
      break;
    default:
      break;
  }
}

void PersistentStorageRequest::HandleGetSizeRequest(WMClientInterface* host, int aborting) {
  if (aborting || m_storage == nullptr) return;
  std::unique_ptr<PersistentStorageNode> node(m_storage->GetNode(m_nameSpace, m_objectName));
  unsigned long size = 0;
  if (m_storage->GetDataSize(node.get(), &size))
    Report(host, size, kSizeDone);
  else
    Report(host, 0, kSizeFailed);
}

void PersistentStorageRequest::HandleGetDataRequest(WMClientInterface* host, int aborting) {
  if (aborting || m_storage == nullptr) return;
  std::unique_ptr<PersistentStorageNode> node(m_storage->GetNode(m_nameSpace, m_objectName));
  unsigned long size = 0;
  if (m_storage->GetDataSize(node.get(), &size) == 0) {
    Report(host, size, kReadFailed);
    return;
  }
  // A buffer of another size only learns the size; the engine asks again.
  if (size != m_dataLength || size == 0) {
    Report(host, size, kReadDone);
    return;
  }
  unsigned long length = m_dataLength;
  int read = m_storage->GetData(node.get(), m_readBuffer, &length);
  Report(host, size, read ? kReadDone : kReadFailed);
}

// 1 when the write would take the namespace past the limit the host grants
// now (or its size cannot be measured).
int PersistentStorageRequest::WouldPassNameSpaceLimit(WMClientInterface* host,
                                                      PersistentStorageNode* node) {
  unsigned long totalLimit = 0, nameSpaceLimit = 0;
  host->getPersistentStorageLimits(&totalLimit, &nameSpaceLimit);
  unsigned long nameSpaceSize = 0, objectSize = 0;
  if (m_storage->GetNameSpaceDataSize(m_nameSpace, &nameSpaceSize) == 0 ||
      m_storage->GetDataSize(node, &objectSize) == 0)
    return 1;
  long long after = static_cast<long long>(m_dataLength) + static_cast<long long>(nameSpaceSize) -
                    static_cast<long long>(objectSize);
  return static_cast<long long>(nameSpaceLimit) < after ? 1 : 0;
}

void PersistentStorageRequest::HandleSetDataRequest(WMClientInterface* host, int aborting) {
  if (m_storage == nullptr) return;
  std::unique_ptr<PersistentStorageNode> node(m_storage->GetNode(m_nameSpace, m_objectName));
  int done = 0;
  if (m_copyFailed) {
    done = 0;
  } else if (m_writeData == nullptr) {
    done = m_storage->RemoveNodeData(node.get());
  } else {
    if (m_checkQuota && node.get() != nullptr && host != nullptr &&
        WouldPassNameSpaceLimit(host, node.get())) {
      Report(host, 0, kWriteFailed);  // reported even while aborting
      return;
    }
    done = m_storage->SetData(node.get(), m_writeData, m_dataLength, host);
  }
  if (!aborting) Report(host, 0, done ? kWriteDone : kWriteFailed);
}

}  // namespace vz
