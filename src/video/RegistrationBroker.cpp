#include "video/RegistrationBroker.h"

namespace vz {

namespace {

int BrokerCreateInstance(IRegistrationBroker* broker, int, int, CFFrameworkObject* framework,
                         IGenericComponent** out) {
  if (broker == nullptr || broker->m_factory == nullptr) return kComponentInvalid;
  void* scratch = nullptr;
  return broker->m_factory(framework, &scratch, out);
}

int BrokerRegister(IRegistrationBroker* broker, int, int, int, ComponentFactory factory) {
  if (broker == nullptr || broker->m_factory != nullptr) return kComponentInvalid;
  broker->m_factory = factory;
  return kComponentOk;
}

int BrokerUnregister(IRegistrationBroker* broker) {
  if (broker == nullptr || broker->m_factory == nullptr) return kComponentInvalid;
  broker->m_factory = nullptr;
  return kComponentOk;
}

}  // namespace

void InitRegistrationBroker(IRegistrationBroker* broker) {
  broker->table.createInstance = BrokerCreateInstance;
  broker->table.empty = nullptr;
  broker->table.registerFactory = BrokerRegister;
  broker->table.unregisterFactory = BrokerUnregister;
  broker->functions = &broker->table;
  broker->m_factory = nullptr;
}

}  // namespace vz
