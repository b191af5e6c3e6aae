#include "video/ReferenceCountedObject.h"

namespace vz {

bool LX_ReferenceCountedObject::Release() {
  if (m_refCount > 0) --m_refCount;
  if (m_refCount != 0) return false;
  Destroy();
  return true;
}

}  // namespace vz
