// The data-access entry points: shared-object reads, size queries and writes,
// queued for the next tick or done at once, the limit query and cancellation;
// and the one process-wide shared memory block, created by the first user and
// freed when the last one leaves. Engine thread only, like every entry point.
#include <cstdlib>
#include <memory>
#include <utility>

#include "si/SIInterface.h"
#include "storage/PersistentStorage.h"
#include "storage/PersistentStorageHandler.h"
#include "storage/PersistentStorageRequest.h"
#include "util/Trace.h"

using namespace vz;

namespace {

// The host behind a storage call whose handle, namespace and name are all given.
WMClientInterface* HostFor(VZ_Object* obj, const char* nameSpace, const char* name) {
  if (nameSpace == nullptr || name == nullptr) return nullptr;
  return SIInterface::HostOf(obj);
}

// The interface's handler when the host allows storage and a store exists.
PersistentStorageHandler* HandlerFor(WMClientInterface* host) {
  if (host == nullptr || !host->isPersistentStorageEnabled()) return nullptr;
  SIInterface* si = host->getSIInterface();
  PersistentStorageHandler* handler = si != nullptr ? si->getPersistentStorageHandler() : nullptr;
  return handler != nullptr && handler->GetPersistentStorage() != nullptr ? handler : nullptr;
}

PersistentStorage* StoreFor(WMClientInterface* host) {
  PersistentStorageHandler* handler = HandlerFor(host);
  return handler != nullptr ? handler->CurrentStore() : nullptr;
}

// A new request; null without a handler, or when a copy of its texts failed.
std::unique_ptr<PersistentStorageRequest> MakeRequest(PersistentStorageHandler* handler,
                                                      unsigned short kind, unsigned long requestId,
                                                      const char* nameSpace, const char* name) {
  if (handler == nullptr) return nullptr;
  auto request = std::make_unique<PersistentStorageRequest>(kind, requestId, nameSpace, name);
  if (!request->IsValid()) return nullptr;
  return request;
}

// Queues the request; false without one.
bool Enqueue(PersistentStorageHandler* handler, std::unique_ptr<PersistentStorageRequest> request) {
  return request != nullptr && handler->AddPersistentStorageRequest(std::move(request));
}

short SetPersistentData(VZ_Object* obj, const char* nameSpace, const char* name,
                        const unsigned char* data, unsigned long length, unsigned long requestId,
                        int checkQuota) {
  WMClientInterface* host = HostFor(obj, nameSpace, name);
  PersistentStorageHandler* handler = HandlerFor(host);
  std::unique_ptr<PersistentStorageRequest> request =
      MakeRequest(handler, PersistentStorageRequest::kSetData, requestId, nameSpace, name);
  if (request == nullptr) return 0;
  request->SetWriteDataBuffer(data, length);
  if (checkQuota == 0) request->SetCheckQuota(false);
  if (!Enqueue(handler, std::move(request))) return 0;
  Trace(host, "SetPersistentData\r\n");
  return 1;
}

// The block's size, so a later user asking for more is refused instead of
// writing past its end.
unsigned long s_sharedMemorySize = 0;

bool HasInterface(VZ_Object* obj) { return SIInterface::From(obj) != nullptr; }

}  // namespace

short SIInterface::SI_SetPersistentData(VZ_Object* obj, const char* nameSpace, const char* name,
                                        const unsigned char* data, unsigned long length,
                                        unsigned long requestId) {
  return SetPersistentData(obj, nameSpace, name, data, length, requestId, 1);
}

int SIInterface::SI_GetPersistentDataSize(VZ_Object* obj, const char* nameSpace, const char* name,
                                          unsigned long requestId) {
  WMClientInterface* host = HostFor(obj, nameSpace, name);
  if (host == nullptr) return 0;
  // Written again once queued: the engine relies on both lines.
  Trace(host, "SI_GetPersistentDataSize\r\n");
  PersistentStorageHandler* handler = HandlerFor(host);
  if (!Enqueue(handler, MakeRequest(handler, PersistentStorageRequest::kGetSize, requestId,
                                    nameSpace, name)))
    return 0;
  Trace(host, "SI_GetPersistentDataSize\r\n");
  return 1;
}

// The engine's buffer must stay valid until the result arrives.
int SIInterface::SI_GetPersistentData(VZ_Object* obj, const char* nameSpace, const char* name,
                                      unsigned char* buffer, unsigned long bufferSize,
                                      unsigned long requestId) {
  WMClientInterface* host = HostFor(obj, nameSpace, name);
  PersistentStorageHandler* handler = HandlerFor(host);
  std::unique_ptr<PersistentStorageRequest> request =
      MakeRequest(handler, PersistentStorageRequest::kGetData, requestId, nameSpace, name);
  if (request == nullptr) return 0;
  request->SetReadDataBuffer(buffer, bufferSize);
  if (!Enqueue(handler, std::move(request))) return 0;
  Trace(host, "SI_GetPersistentData\r\n");
  return 1;
}

short SIInterface::SI_SetPersistentDataSync(VZ_Object* obj, const char* nameSpace, const char* name,
                                            const unsigned char* data, unsigned long length) {
  WMClientInterface* host = HostFor(obj, nameSpace, name);
  PersistentStorage* storage = StoreFor(host);
  if (storage == nullptr) return 0;
  Trace(host, "SI_SetPersistentDataSync\r\n");
  std::unique_ptr<PersistentStorageNode> node = storage->GetNode(nameSpace, name);
  // Only the total limit applies here, not the per-namespace one.
  if (data == nullptr) return static_cast<short>(storage->RemoveNodeData(node.get()));
  return static_cast<short>(storage->SetData(node.get(), data, length, host));
}

short SIInterface::SI_GetPersistentDataSizeSync(VZ_Object* obj, const char* nameSpace,
                                                const char* name, unsigned long* size) {
  WMClientInterface* host = HostFor(obj, nameSpace, name);
  if (host == nullptr || size == nullptr) return 0;
  // The asynchronous call's line, then its own: the engine relies on both.
  Trace(host, "SI_GetPersistentDataSize\r\n");
  PersistentStorage* storage = StoreFor(host);
  if (storage == nullptr) return 0;
  std::unique_ptr<PersistentStorageNode> node = storage->GetNode(nameSpace, name);
  Trace(host, "SI_GetPersistentDataSizeSync\r\n");
  return static_cast<short>(storage->GetDataSize(node.get(), size));
}

// *length bounds the copy: an object larger than the buffer is not copied,
// *length then tells its size and the result is 0.
short SIInterface::SI_GetPersistentDataSync(VZ_Object* obj, const char* nameSpace, const char* name,
                                            unsigned char* buffer, unsigned long* length) {
  WMClientInterface* host = HostFor(obj, nameSpace, name);
  if (buffer == nullptr || length == nullptr) return 0;
  PersistentStorage* storage = StoreFor(host);
  if (storage == nullptr) return 0;
  return static_cast<short>(
      storage->GetData(storage->GetNode(nameSpace, name).get(), buffer, length));
}

int SIInterface::SI_GetMaxPersistentStorage(VZ_Object* obj, const char* nameSpace,
                                            unsigned long* maxSize) {
  WMClientInterface* host = HostOf(obj);
  unsigned long totalLimit = 0, nameSpaceLimit = 0;
  if (host != nullptr && host->isPersistentStorageEnabled())
    host->getPersistentStorageLimits(&totalLimit, &nameSpaceLimit);
  if (maxSize != nullptr) *maxSize = nameSpaceLimit;
  if (host != nullptr) Trace(host, "SI_GetMaxPersistentStorage\r\n");
  return 1;
}

void SIInterface::SI_CancelSharedObjectRequest(VZ_Object* obj, unsigned long requestId) {
  WMClientInterface* host = HostOf(obj);
  SIInterface* si = host != nullptr ? host->getSIInterface() : nullptr;
  if (si == nullptr) return;
  if (si->m_storageHandler != nullptr)
    si->m_storageHandler->CancelPersistentStorageRequest(requestId);
  Trace(host, "SI_CancelSharedObjectRequest\r\n");
}

void* SIInterface::SI_CreateSharedMemory(VZ_Object* obj, const char* name, const char* type,
                                         unsigned long size, unsigned long* result) {
  if (!HasInterface(obj) || size == 0) return nullptr;
  if (m_SharedMemory == nullptr) {
    // The engine chooses the size and is answered null when it cannot be had.
    void* block = std::malloc(size);
    if (block == nullptr) return nullptr;
    static_cast<unsigned char*>(block)[0] = 0;
    m_SharedMemory = block;
    s_sharedMemorySize = size;
  } else if (size > s_sharedMemorySize) {
    return nullptr;
  }
  ++m_ShmRefCnt;
  return m_SharedMemory;
}

void SIInterface::SI_DestroySharedMemory(VZ_Object* obj, unsigned long block) {
  if (!HasInterface(obj) || m_ShmRefCnt == 0) return;
  if (--m_ShmRefCnt > 0) return;
  std::free(m_SharedMemory);
  m_SharedMemory = nullptr;
  s_sharedMemorySize = 0;
}

int SIInterface::SI_LockSharedMemory(VZ_Object* obj, unsigned long block) {
  return HasInterface(obj) && m_SharedMemory != nullptr ? 1 : 0;
}

int SIInterface::SI_UnlockSharedMemory(VZ_Object* obj, unsigned long block) {
  return HasInterface(obj) && m_SharedMemory != nullptr ? 1 : 0;
}
