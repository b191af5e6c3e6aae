#pragma once

namespace vz {

class DblLnkNode;

// What a node is linked into: a node that is deleted leaves it through here.
class DblLnkOwner {
 public:
  virtual bool Remove(DblLnkNode* node) = 0;

 protected:
  ~DblLnkOwner() = default;
};

}  // namespace vz
