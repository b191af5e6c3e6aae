#pragma once

namespace vz {
// A linked map from a handle to a pointer, in insertion order. Keys are kept
// at the full width of unsigned long: socket identifiers are object addresses.
// The map does not own its values; its entries go with it.
class Win32Map {
 public:
  struct Entry {
    unsigned long key;
    void* value;
    Entry* next;
  };

  Win32Map() : m_head(nullptr), m_tail(nullptr), m_count(0) {}
  ~Win32Map();
  Win32Map(const Win32Map&) = delete;
  Win32Map& operator=(const Win32Map&) = delete;

  void* Lookup(unsigned long key) const;
  // False when `key` is present with a non-null value, or on allocation
  // failure (nothrow on purpose: callers treat it as a refused insert).
  bool Insert(unsigned long key, void* value);
  void* Remove(unsigned long key);
  void* RemoveFirst();
  Entry* ReturnHeadNode() const { return m_head; }
  int Count() const { return m_count; }

 private:
  Entry* m_head;
  Entry* m_tail;
  int m_count;
};

}  // namespace vz
