#include "util/DblLnkList.h"

namespace vz {

// Every list gets its sentinel, also one given an allocator: the allocator is
// accepted for the callers that pass one and not used, and a list without a
// sentinel could not even be destroyed.
DblLnkList::DblLnkList(MemoryAllocator* /*allocator*/)
    : m_sentinel(std::make_unique<DblLnkNode>()), m_count(0) {
  m_sentinel->Link(this, m_sentinel.get(), m_sentinel.get());
}

DblLnkList::~DblLnkList() {
  DeleteAll();
  // The sentinel is linked to itself; forget the list so its destructor does
  // not try to remove it.
  m_sentinel->m_list = nullptr;
}

void DblLnkList::Delete(DblLnkNode* node) { delete node; }

DblLnkNode* DblLnkList::GetNextNode(DblLnkNode* node) const {
  if (node == nullptr || node->m_next == m_sentinel.get()) return nullptr;
  return node->m_next;
}

void DblLnkList::PushFront(DblLnkNode* node) {
  if (node == nullptr) return;
  node->Link(this, m_sentinel.get(), Begin());
  ++m_count;
}

void DblLnkList::PushBack(DblLnkNode* node) {
  if (node == nullptr) return;
  node->Link(this, End(), m_sentinel.get());
  ++m_count;
}

bool DblLnkList::InsertBefore(DblLnkNode* node, DblLnkNode* before) {
  if (node == nullptr || before == nullptr || before->m_prev == nullptr) return false;
  node->Link(this, before->m_prev, before);
  ++m_count;
  return true;
}

bool DblLnkList::InsertAfter(DblLnkNode* node, DblLnkNode* after) {
  if (node == nullptr || after == nullptr || after->m_next == nullptr) return false;
  node->Link(this, after, after->m_next);
  ++m_count;
  return true;
}

bool DblLnkList::Remove(DblLnkNode* node) {
  if (node == nullptr || !node->Unlink()) return false;
  --m_count;
  return true;
}

void DblLnkList::DeleteAll() {
  while (m_sentinel->m_next != m_sentinel.get()) Delete(m_sentinel->m_next);
  m_count = 0;
}

}  // namespace vz
