/*
 * Keeps copies of a node's two texts and joins them on request.
 */
#include "storage/PersistentStorageNode.h"

#include <string>

#include "util/StringHelpers.h"

namespace vz {

PersistentStorageNode::PersistentStorageNode(const char* nameSpace, const char* objectName)
    : m_nameSpace(CreateStr(nameSpace)), m_objectName(CreateStr(objectName)) {}

// A null name passes, as it marks a namespace-only node.
bool PersistentStorageNode::IsValid() const { return m_nameSpace != nullptr; }

// Namespace "a/b" with name "c" gives "a/b/c".
char* PersistentStorageNode::GetLocation() const {
  if (m_nameSpace == nullptr) return nullptr;
  if (m_objectName == nullptr) return CreateStr(m_nameSpace.get());
  std::string location = std::string(m_nameSpace.get()) + "/" + m_objectName.get();
  return CreateStr(location.c_str());
}

}  // namespace vz
