#pragma once
#include "util/DblLnkOwner.h"

namespace vz {
// An element of a DblLnkList: the list links and unlinks it; deleting an
// element removes it from the list it is in.
class DblLnkList;

class DblLnkNode {
 public:
  DblLnkNode() : m_next(nullptr), m_prev(nullptr), m_list(nullptr) {}
  virtual ~DblLnkNode();
  DblLnkNode(const DblLnkNode&) = delete;
  DblLnkNode& operator=(const DblLnkNode&) = delete;

  DblLnkNode* Next() const { return m_next; }
  DblLnkNode* Prev() const { return m_prev; }

 private:
  friend class DblLnkList;

  // Records `list` in every case; links only when both neighbours exist.
  bool Link(DblLnkOwner* list, DblLnkNode* prev, DblLnkNode* next);
  // Forgets the list in every case; unlinks only when both neighbours exist.
  bool Unlink();

  DblLnkNode* m_next;
  DblLnkNode* m_prev;
  DblLnkOwner* m_list;
};

}  // namespace vz
