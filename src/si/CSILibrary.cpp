#include "si/CSILibrary.h"

#include <new>

#include "si/SIInterface.h"

namespace vz {

#define VZ_EXPORT __attribute__((visibility("default")))

// The factory and the library object are handed to the engine, which ends
// them through release(). Allocation failure is reported in the results: no
// exception may leave through the engine's C entry.
extern "C" VZ_EXPORT int getSILibraryFactoryObject(ISILibraryFactory** out) {
  ISILibraryFactory* factory = new (std::nothrow) CSILibraryFactory();
  if (out != nullptr) *out = factory;
  return factory != nullptr ? 1 : 0;
}

int CSILibraryFactory::createSILibrary(ISILibrary** out) {
  ISILibrary* library = new (std::nothrow) CSILibrary();
  if (out != nullptr) *out = library;
  return 1;
}

int CSILibraryFactory::release() {
  delete this;
  return 1;
}

CSILibrary::CSILibrary() : m_host(nullptr) {}

CSILibrary::~CSILibrary() = default;

void CSILibrary::initialize(WMClientInterface* host) {
  m_host = host;
  m_interface.reset(new (std::nothrow) SIInterface());
  if (m_interface != nullptr && host != nullptr) {
    m_interface->initialize(host);
    m_interface->initSoundObject(0, 0);
  }
}

int CSILibrary::release() {
  if (m_interface != nullptr) m_interface->release();
  delete this;
  return 1;
}

void CSILibrary::reset() {
  if (m_interface != nullptr) m_interface->cleanup();
}

void CSILibrary::updateSoundInfo(int value, unsigned long* info) {
  if (m_interface != nullptr) m_interface->updateSoundInfo(value, info);
}

void CSILibrary::registerWithTimer(GenTimer* timer) {
  if (m_interface != nullptr) m_interface->registerWithTimer(timer);
}

void CSILibrary::unRegisterWithTimer(GenTimer* timer) {
  if (m_interface != nullptr) m_interface->unRegisterWithTimer(timer);
}

int CSILibrary::deleteAllSharedObjects() {
  return m_interface != nullptr ? m_interface->deletePersistentObjects() : 0;
}

}  // namespace vz
