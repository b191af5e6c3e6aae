#include "util/DblLnkNode.h"

namespace vz {

DblLnkNode::~DblLnkNode() {
  if (m_list != nullptr) m_list->Remove(this);
}

bool DblLnkNode::Link(DblLnkOwner* list, DblLnkNode* prev, DblLnkNode* next) {
  m_list = list;
  if (prev == nullptr || next == nullptr) return false;
  m_prev = prev;
  m_next = next;
  prev->m_next = this;
  next->m_prev = this;
  return true;
}

bool DblLnkNode::Unlink() {
  m_list = nullptr;
  if (m_prev == nullptr || m_next == nullptr) return false;
  m_prev->m_next = m_next;
  m_next->m_prev = m_prev;
  m_prev = nullptr;
  m_next = nullptr;
  return true;
}

}  // namespace vz
