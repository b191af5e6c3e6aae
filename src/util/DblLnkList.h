#pragma once

namespace vz {
// An intrusive doubly linked list with a heap-allocated sentinel node.
// Elements derive from DblLnkNode; deleting an element unlinks it.
class DblLnkList;
class MemoryAllocator;

class DblLnkNode {
 public:
  DblLnkNode() : m_next(nullptr), m_prev(nullptr), m_list(nullptr) {}
  virtual ~DblLnkNode();
  DblLnkNode(const DblLnkNode&) = delete;
  DblLnkNode& operator=(const DblLnkNode&) = delete;

  // Records `list` in every case; links only when both neighbours exist.
  bool Link(DblLnkList* list, DblLnkNode* prev, DblLnkNode* next);
  // Forgets the list in every case; unlinks only when both neighbours exist.
  bool Unlink();

  DblLnkNode* m_next;
  DblLnkNode* m_prev;
  DblLnkList* m_list;
};

class DblLnkList {
 public:
  explicit DblLnkList(MemoryAllocator* allocator = nullptr);
  virtual ~DblLnkList();
  DblLnkList(const DblLnkList&) = delete;
  DblLnkList& operator=(const DblLnkList&) = delete;

  virtual void Delete(DblLnkNode* node);

  DblLnkNode* Begin() const { return m_sentinel->m_next; }
  DblLnkNode* End() const { return m_sentinel->m_prev; }  // the last element, not past it
  DblLnkNode* Sentinel() const { return m_sentinel; }
  DblLnkNode* GetNextNode(DblLnkNode* node) const;
  void PushFront(DblLnkNode* node);
  void PushBack(DblLnkNode* node);
  bool InsertBefore(DblLnkNode* node, DblLnkNode* before);
  bool InsertAfter(DblLnkNode* node, DblLnkNode* after);
  bool Remove(DblLnkNode* node);
  void DeleteAll();
  int Count() const { return m_count; }

 private:
  DblLnkNode* m_sentinel;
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
  void Next() { m_node = m_node->m_next; }
};

}  // namespace vz
