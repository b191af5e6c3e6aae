/*
 * Runs queued requests against a store that is made only when something first asks for it.
 * Ownership of a request passes from the caller to the intrusive queue, then to the pass that
 * takes it off the head and destroys it after handling. Dropping the store leaves the queue
 * intact, so later requests meet a new store.
 */
#include "storage/PersistentStorageHandler.h"

#include "vorazaduz/WMClientInterface.h"

namespace vz {

PersistentStorageHandler::PersistentStorageHandler(WMClientInterface* host) : m_host(host) {}

PersistentStorage* PersistentStorageHandler::GetPersistentStorage() {
  if (m_storage == nullptr && m_host != nullptr) {
    unsigned long totalLimit = 0, nameSpaceLimit = 0;
    m_host->getPersistentStorageLimits(&totalLimit, &nameSpaceLimit);
    // The limits are read once per store: a change by the host reaches the store only after
    // cleanup.
    m_storage = std::make_unique<PersistentStorage>(totalLimit, nameSpaceLimit);
  }
  return m_storage.get();
}

bool PersistentStorageHandler::AddPersistentStorageRequest(
    std::unique_ptr<PersistentStorageRequest> request) {
  if (request == nullptr) return false;
  m_queue.PushBack(request.release());  // the intrusive queue owns its nodes
  return true;
}

void PersistentStorageHandler::HandlePersistentStorageRequests(int aborting) {
  m_busy = true;
  // Requests queued from inside a result callback join this same pass.
  while (m_queue.Count() > 0) {
    std::unique_ptr<PersistentStorageRequest> request(
        static_cast<PersistentStorageRequest*>(m_queue.Begin()));
    // Unlinked before it runs, so a callback that cancels this id cannot delete the request being
    // handled.
    m_queue.Remove(request.get());
    // cleanup may have replaced the store since the request was queued.
    request->HandleRequest(GetPersistentStorage(), m_host, aborting);
  }
  m_busy = false;
}

void PersistentStorageHandler::TimerTick(unsigned long value) {
  // A tick arriving from inside a callback must not start a nested pass.
  if (!m_busy && m_queue.Count() > 0) HandlePersistentStorageRequests(0);
}

void PersistentStorageHandler::CancelPersistentStorageRequest(unsigned long requestId) {
  for (DblLnkIterator it(&m_queue); !it.AtEnd(); it.Next()) {
    auto* request = static_cast<PersistentStorageRequest*>(it.Current());
    if (request->RequestId() == requestId) {
      delete request;  // unlinks it from the queue that owned it
      // The iterator stands on the deleted node, so the walk must end here.
      return;
    }
  }
}

int PersistentStorageHandler::DeleteAllSharedObjects() {
  PersistentStorage* storage = GetPersistentStorage();
  return storage != nullptr ? storage->DeleteAll() : 0;
}

void PersistentStorageHandler::reset() {
  if (m_storage != nullptr) m_storage->ResetCleanup();
}

void PersistentStorageHandler::cleanup() { m_storage.reset(); }

}  // namespace vz
