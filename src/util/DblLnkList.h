#pragma once
#include <memory>

#include "util/DblLnkNode.h"

namespace vz {
// An intrusive doubly linked list with a heap-allocated sentinel node.
// Elements derive from DblLnkNode; deleting an element unlinks it.
class MemoryAllocator;

class DblLnkList : public DblLnkOwner {
 public:
  explicit DblLnkList(MemoryAllocator* allocator = nullptr);
  virtual ~DblLnkList();
  DblLnkList(const DblLnkList&) = delete;
  DblLnkList& operator=(const DblLnkList&) = delete;

  virtual void Delete(DblLnkNode* node);

  DblLnkNode* Begin() const { return m_sentinel->Next(); }
  DblLnkNode* End() const { return m_sentinel->Prev(); }  // the last element, not past it
  DblLnkNode* Sentinel() const { return m_sentinel.get(); }
  DblLnkNode* GetNextNode(DblLnkNode* node) const;
  void PushFront(DblLnkNode* node);
  void PushBack(DblLnkNode* node);
  bool InsertBefore(DblLnkNode* node, DblLnkNode* before);
  bool InsertAfter(DblLnkNode* node, DblLnkNode* after);
  bool Remove(DblLnkNode* node) override;
  void DeleteAll();
  int Count() const { return m_count; }

 private:
  std::unique_ptr<DblLnkNode> m_sentinel;
  int m_count;
};

// Walks a list from Begin() until the sentinel.
struct DblLnkIterator {
  DblLnkList* m_list;
  DblLnkNode* m_node;

  explicit DblLnkIterator(DblLnkList* list)
      : m_list(list), m_node(list != nullptr ? list->Begin() : nullptr) {}
  bool AtEnd() const { return m_list == nullptr || m_node == m_list->Sentinel(); }
  DblLnkNode* Current() const { return m_node; }
  void Next() { m_node = m_node->Next(); }
};

}  // namespace vz
