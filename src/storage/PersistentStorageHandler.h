#pragma once
// Owns the shared-object store and the queue of asynchronous store requests;
// each timer tick carries out every queued request, oldest first.
#include <cstdint>

#include "vorazaduz/GenTimer.h"

class WMClientInterface;

namespace vz {

class DblLnkList;
class PersistentStorage;
class PersistentStorageRequest;

class PersistentStorageHandler : public GenTimerListener {
 public:
  explicit PersistentStorageHandler(WMClientInterface* host);
  ~PersistentStorageHandler() override;  // drops the store and any request left
  PersistentStorageHandler(const PersistentStorageHandler&) = delete;
  PersistentStorageHandler& operator=(const PersistentStorageHandler&) = delete;

  // The store, made on first use with the host's limits; null without a host.
  PersistentStorage* GetPersistentStorage();
  // Appends at the tail; false when the queue cannot be made.
  bool AddPersistentStorageRequest(PersistentStorageRequest* request);
  // With `aborting`, reads and size queries are dropped and writes carried
  // out without reports (except the over-limit answer).
  void HandlePersistentStorageRequests(int aborting);
  void TimerTick(unsigned long value) override;
  void CancelPersistentStorageRequest(unsigned long requestId);
  int DeleteAllSharedObjects();
  void reset();    // allows the next eviction
  void cleanup();  // drops the store; the next use makes a new one

  WMClientInterface* m_host;  // not owned
  PersistentStorage* m_storage;
  DblLnkList* m_queue;
  uint8_t m_busy;  // set while the queue is processed
};

}  // namespace vz
