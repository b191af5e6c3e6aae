#pragma once
// One object of the store (namespace and name) or, with a null name, a path
// named by its namespace alone. Nodes listed from disk carry namespaces
// beginning with "./".
#include <memory>

#include "util/DblLnkList.h"

namespace vz {

class PersistentStorageNode : public DblLnkNode {
 public:
  PersistentStorageNode(const char* nameSpace, const char* objectName);

  // New text, owned by the caller (delete[]): namespace "/" name, or the
  // namespace alone when there is no name.
  char* GetLocation() const;
  bool IsValid() const;  // false when a copy of the texts could not be made

  const char* NameSpace() const { return m_nameSpace.get(); }
  const char* ObjectName() const { return m_objectName.get(); }  // null for a namespace-only node

 private:
  std::unique_ptr<char[]> m_nameSpace;
  std::unique_ptr<char[]> m_objectName;
};

}  // namespace vz
