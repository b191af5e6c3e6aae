#pragma once
// Owns the shared-object store and the queue of asynchronous store requests;
// each timer tick carries out every queued request, oldest first.
#include <cstdint>
#include <memory>

#include "storage/PersistentStorage.h"
#include "storage/PersistentStorageRequest.h"
#include "util/DblLnkList.h"
#include "vorazaduz/GenTimer.h"

class WMClientInterface;

namespace vz {

class PersistentStorageHandler : public GenTimerListener {
 public:
  explicit PersistentStorageHandler(WMClientInterface* host);
  PersistentStorageHandler(const PersistentStorageHandler&) = delete;
  PersistentStorageHandler& operator=(const PersistentStorageHandler&) = delete;

  // The store, made on first use with the host's limits; null without a host.
  PersistentStorage* GetPersistentStorage();
  // The store if one is made, without making it.
  PersistentStorage* CurrentStore() const { return m_storage.get(); }
  // Appends at the tail; false without a request.
  bool AddPersistentStorageRequest(std::unique_ptr<PersistentStorageRequest> request);
  // With `aborting`, reads and size queries are dropped and writes carried
  // out without reports (except the over-limit answer).
  void HandlePersistentStorageRequests(int aborting);
  void TimerTick(unsigned long value) override;
  void CancelPersistentStorageRequest(unsigned long requestId);
  int DeleteAllSharedObjects();
  void reset();    // allows the next eviction
  void cleanup();  // drops the store; the next use makes a new one

 private:
  WMClientInterface* m_host;  // not owned
  std::unique_ptr<PersistentStorage> m_storage;
  DblLnkList m_queue;   // owns the requests still queued
  bool m_busy = false;  // set while the queue is processed
};

}  // namespace vz
