/*
 * Builds, ticks and tears down the subsystems behind the engine's entry points, and leads from an
 * engine handle to the interface object that holds them. initialize must come before
 * initSoundObject and the first use of the storage handler, because both take the stored host.
 * registerWithTimer then hands the subsystems to the engine's timer. cleanup empties streams and
 * storage but keeps the objects, while release deletes them.
 */
#include "si/SIInterface.h"

#include <cstdio>
#include <new>

#include "image/ImageDecoder.h"
#include "socket/SocketHandler.h"
#include "net/StreamObject.h"
#include "sound/SoundObject.h"
#include "storage/PersistentStorageHandler.h"
#include "text/FontFreeType.h"

using namespace vz;

// Shared by all instances: each initialize with a host overwrites it with that host's value.
int SIInterface::secDiffFromUTC = 0;
void* SIInterface::m_SharedMemory = nullptr;
unsigned int SIInterface::m_ShmRefCnt = 0;
int SIInterface::m_fontCount = 0;
UnixFont* SIInterface::m_fontFallback = nullptr;

SIInterface::SIInterface()
    : m_selectedFont(nullptr),
      m_soundObject(nullptr),
      m_streamObject(nullptr),
      m_storageHandler(nullptr),
      m_host(nullptr),
      m_imageDecoder(nullptr),
      m_socketHandler(nullptr) {
  FontFreeType::Init();
}

SIInterface::~SIInterface() { release(); }

WMClientInterface* SIInterface::HostOf(VZ_Object* handle) {
  return handle != nullptr ? handle->host : nullptr;
}

SIInterface* SIInterface::From(VZ_Object* handle) {
  WMClientInterface* host = HostOf(handle);
  return host != nullptr ? host->getSIInterface() : nullptr;
}

// A null host changes nothing, so an earlier binding stays in force.
void SIInterface::initialize(WMClientInterface* host) {
  if (host == nullptr) return;
  m_host = host;
  secDiffFromUTC = host->getSecondsFromUTC();
  // The engine relies on this line on standard output.
  std::printf("sec diff :%d\n", secDiffFromUTC);
  m_socketHandler = new SocketHandler(m_host);
  delete m_imageDecoder;
  m_imageDecoder = new ImageDecoder(m_host);
  StreamObject::Destroy(m_streamObject);
  m_streamObject = new StreamObject(m_host);
  // An existing storage handler is kept and cleaned up, not replaced; on the first call there is
  // usually none, as it is made on first use.
  if (m_storageHandler != nullptr) m_storageHandler->cleanup();
  // Comes last so that From cannot reach this object through the host before its subsystems exist.
  m_host->setSIInterface(this);
}

void SIInterface::initSoundObject(int rateCode, int channels) {
  delete m_soundObject;
  m_soundObject = new (std::nothrow) SoundObject();
  if (m_soundObject != nullptr) m_soundObject->Initialize(m_host, rateCode, channels);
}

// Runs twice in the normal shutdown, once from CSILibrary::release and once from the destructor.
// Each pointer is therefore cleared after its deletion, which leaves the second run nothing to
// delete.
void SIInterface::release() {
  delete m_soundObject;
  m_soundObject = nullptr;
  delete m_socketHandler;
  m_socketHandler = nullptr;
  delete m_imageDecoder;
  m_imageDecoder = nullptr;
  if (m_storageHandler != nullptr) {
    m_storageHandler->HandlePersistentStorageRequests(1);
    delete m_storageHandler;
    m_storageHandler = nullptr;
  }
  StreamObject::Destroy(m_streamObject);  // Cleanup first, which waits for the workers
  m_streamObject = nullptr;
}

void SIInterface::cleanup() {
  if (m_streamObject != nullptr) m_streamObject->Cleanup();
  if (m_storageHandler != nullptr) {
    // Requests are handled before the reset, while the handler still has its state.
    m_storageHandler->HandlePersistentStorageRequests(1);
    m_storageHandler->reset();
  }
}

PersistentStorageHandler* SIInterface::getPersistentStorageHandler() {
  // A failed allocation leaves the member null, so the next call tries again.
  if (m_storageHandler == nullptr) m_storageHandler = new (std::nothrow) PersistentStorageHandler(m_host);
  return m_storageHandler;
}

int SIInterface::deletePersistentObjects() {
  PersistentStorageHandler* handler = getPersistentStorageHandler();
  return handler != nullptr ? handler->DeleteAllSharedObjects() : 0;
}

// Every insertion goes to the front, so the tick order ends up: storage
// handler, sound object, image decoder, socket handler, stream registry.
void SIInterface::registerWithTimer(GenTimer* timer) {
  if (timer == nullptr) return;
  timer->AddTimer(m_streamObject, 2);
  timer->AddTimer(m_socketHandler, 2);
  timer->AddTimer(m_imageDecoder, 2);
  timer->AddTimer(m_soundObject, 2);
  // Asking through the getter creates the handler if need be, so storage gets its ticks even when
  // it is first used later.
  if (getPersistentStorageHandler() != nullptr) timer->AddTimer(m_storageHandler, 2);
}

void SIInterface::unRegisterWithTimer(GenTimer* timer) {
  if (timer == nullptr) return;
  timer->RemoveTimer(m_streamObject);
  timer->RemoveTimer(m_socketHandler);
  timer->RemoveTimer(m_imageDecoder);
  timer->RemoveTimer(m_soundObject);
  // Uses the member directly, since the getter would create a handler just to remove it.
  timer->RemoveTimer(m_storageHandler);
}

void SIInterface::updateSoundInfo(int value, unsigned long* info) {
  if (m_soundObject != nullptr) m_soundObject->UpdateSoundInfo(value, info);
}
