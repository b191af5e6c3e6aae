#include "util/Win32Map.h"

#include <new>

namespace vz {

Win32Map::~Win32Map() {
  while (m_head != nullptr) RemoveFirst();
}

void* Win32Map::Lookup(unsigned long key) const {
  for (Entry* e = m_head; e != nullptr; e = e->next)
    if (e->key == key) return e->value;
  return nullptr;
}

bool Win32Map::Insert(unsigned long key, void* value) {
  if (Lookup(key) != nullptr) return false;
  Entry* entry = new (std::nothrow) Entry{key, value, nullptr};
  if (entry == nullptr) return false;
  if (m_tail != nullptr)
    m_tail->next = entry;
  else
    m_head = entry;
  m_tail = entry;
  ++m_count;
  return true;
}

void* Win32Map::Remove(unsigned long key) {
  Entry* previous = nullptr;
  for (Entry* e = m_head; e != nullptr; previous = e, e = e->next) {
    if (e->key != key) continue;
    if (previous != nullptr)
      previous->next = e->next;
    else
      m_head = e->next;
    if (m_tail == e) m_tail = previous;
    void* value = e->value;
    delete e;
    --m_count;
    return value;
  }
  return nullptr;
}

void* Win32Map::RemoveFirst() {
  if (m_count == 0 || m_head == nullptr) return nullptr;
  Entry* first = m_head;
  m_head = first->next;
  if (m_tail == first) m_tail = nullptr;
  void* value = first->value;
  delete first;
  --m_count;
  return value;
}

}  // namespace vz
