#include "storage/PersistentStorageHandler.h"

#include <new>

#include "storage/PersistentStorage.h"
#include "storage/PersistentStorageRequest.h"
#include "util/DblLnkList.h"
#include "vorazaduz/WMClientInterface.h"

namespace vz {

PersistentStorageHandler::PersistentStorageHandler(WMClientInterface* host)
    : m_host(host), m_storage(nullptr), m_queue(nullptr), m_busy(0) {}

PersistentStorageHandler::~PersistentStorageHandler() {
  delete m_storage;
  delete m_queue;  // deletes the requests still queued
}

PersistentStorage* PersistentStorageHandler::GetPersistentStorage() {
  if (m_storage == nullptr && m_host != nullptr) {
    unsigned long totalLimit = 0, nameSpaceLimit = 0;
    m_host->getPersistentStorageLimits(&totalLimit, &nameSpaceLimit);
    m_storage = new (std::nothrow) PersistentStorage(totalLimit, nameSpaceLimit);
  }
  return m_storage;
}

bool PersistentStorageHandler::AddPersistentStorageRequest(PersistentStorageRequest* request) {
  if (request == nullptr) return false;
  if (m_queue == nullptr) m_queue = new (std::nothrow) DblLnkList(nullptr);
  if (m_queue == nullptr) return false;
  m_queue->PushBack(request);
  return true;
}

void PersistentStorageHandler::HandlePersistentStorageRequests(int aborting) {
  if (m_queue == nullptr) return;
  m_busy = 1;
  // Requests queued from inside a result callback join this same pass.
  while (m_queue->Count() > 0) {
    auto* request = static_cast<PersistentStorageRequest*>(m_queue->Begin());
    m_queue->Remove(request);
    // cleanup may have replaced the store since the request was queued.
    request->m_storage = GetPersistentStorage();
    request->HandleRequest(m_host, aborting);
    delete request;
  }
  m_busy = 0;
}

void PersistentStorageHandler::TimerTick(unsigned long value) {
  if (!m_busy && m_queue != nullptr && m_queue->Count() > 0) HandlePersistentStorageRequests(0);
}

void PersistentStorageHandler::CancelPersistentStorageRequest(unsigned long requestId) {
  if (m_queue == nullptr) return;
  for (DblLnkIterator it(m_queue); !it.AtEnd(); it.Next()) {
    auto* request = static_cast<PersistentStorageRequest*>(it.Current());
    if (request->m_requestId == requestId) {
      delete request;  // unlinks it
      return;
    }
  }
}

int PersistentStorageHandler::DeleteAllSharedObjects() {
  PersistentStorage* storage = GetPersistentStorage();
  return storage != nullptr ? storage->DeleteAll() : 0;
}

void PersistentStorageHandler::reset() {
  if (m_storage != nullptr) m_storage->m_cleanupState = 0;
}

void PersistentStorageHandler::cleanup() {
  delete m_storage;
  m_storage = nullptr;
}

}  // namespace vz
