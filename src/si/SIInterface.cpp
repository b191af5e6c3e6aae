#include "si/SIInterface.h"

#include <cstdio>
#include <memory>

#include "image/ImageDecoder.h"
#include "socket/SocketHandler.h"
#include "net/StreamObject.h"
#include "sound/SoundObject.h"
#include "storage/PersistentStorageHandler.h"
#include "text/FontFreeType.h"

using namespace vz;

int SIInterface::secDiffFromUTC = 0;
void* SIInterface::m_SharedMemory = nullptr;
unsigned int SIInterface::m_ShmRefCnt = 0;
int SIInterface::m_fontCount = 0;
UnixFont* SIInterface::m_fontFallback = nullptr;

SIInterface::SIInterface() : m_selectedFont(nullptr), m_host(nullptr) { FontFreeType::Init(); }

SIInterface::~SIInterface() { release(); }

void SIInterface::StreamRegistryRelease::operator()(StreamObject* registry) const {
  StreamObject::Destroy(registry);
}

WMClientInterface* SIInterface::HostOf(VZ_Object* handle) {
  return handle != nullptr ? handle->host : nullptr;
}

SIInterface* SIInterface::From(VZ_Object* handle) {
  WMClientInterface* host = HostOf(handle);
  return host != nullptr ? host->getSIInterface() : nullptr;
}

void SIInterface::initialize(WMClientInterface* host) {
  if (host == nullptr) return;
  m_host = host;
  secDiffFromUTC = host->getSecondsFromUTC();
  // The engine relies on this line on standard output.
  std::printf("sec diff :%d\n", secDiffFromUTC);
  m_socketHandler = std::make_unique<SocketHandler>(m_host);
  m_imageDecoder = std::make_unique<ImageDecoder>(m_host);
  m_streamObject.reset(new StreamObject(m_host));
  if (m_storageHandler != nullptr) m_storageHandler->cleanup();
  m_host->setSIInterface(this);
}

void SIInterface::initSoundObject(int rateCode, int channels) {
  m_soundObject = std::make_unique<SoundObject>();
  m_soundObject->Initialize(m_host, rateCode, channels);
}

void SIInterface::release() {
  m_soundObject.reset();
  m_socketHandler.reset();
  m_imageDecoder.reset();
  if (m_storageHandler != nullptr) {
    m_storageHandler->HandlePersistentStorageRequests(1);
    m_storageHandler.reset();
  }
  m_streamObject.reset();  // Cleanup first, which waits for the workers
}

void SIInterface::cleanup() {
  if (m_streamObject != nullptr) m_streamObject->Cleanup();
  if (m_storageHandler != nullptr) {
    m_storageHandler->HandlePersistentStorageRequests(1);
    m_storageHandler->reset();
  }
}

PersistentStorageHandler* SIInterface::getPersistentStorageHandler() {
  if (m_storageHandler == nullptr) m_storageHandler = std::make_unique<PersistentStorageHandler>(m_host);
  return m_storageHandler.get();
}

int SIInterface::deletePersistentObjects() {
  PersistentStorageHandler* handler = getPersistentStorageHandler();
  return handler != nullptr ? handler->DeleteAllSharedObjects() : 0;
}

// Every insertion goes to the front, so the tick order ends up: storage
// handler, sound object, image decoder, socket handler, stream registry.
void SIInterface::registerWithTimer(GenTimer* timer) {
  if (timer == nullptr) return;
  timer->AddTimer(m_streamObject.get(), 2);
  timer->AddTimer(m_socketHandler.get(), 2);
  timer->AddTimer(m_imageDecoder.get(), 2);
  timer->AddTimer(m_soundObject.get(), 2);
  if (getPersistentStorageHandler() != nullptr) timer->AddTimer(m_storageHandler.get(), 2);
}

void SIInterface::unRegisterWithTimer(GenTimer* timer) {
  if (timer == nullptr) return;
  timer->RemoveTimer(m_streamObject.get());
  timer->RemoveTimer(m_socketHandler.get());
  timer->RemoveTimer(m_imageDecoder.get());
  timer->RemoveTimer(m_soundObject.get());
  timer->RemoveTimer(m_storageHandler.get());
}

void SIInterface::updateSoundInfo(int value, unsigned long* info) {
  if (m_soundObject != nullptr) m_soundObject->UpdateSoundInfo(value, info);
}
