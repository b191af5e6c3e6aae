// The intrusive list, the handle map and the recursive lock.
#include <gtest/gtest.h>

#include <string>
#include <future>
#include <thread>

#include "android/log.h"
#include "util/DblLnkList.h"
#include "util/MPCriticalSection.h"
#include "util/Win32Map.h"

namespace vz {

namespace {

// Checks the list, the map and the lock on their own, with no other part of the library running.
// List items carry a number to show their order and can count their own destruction through a
// shared counter, which is how the tests see what the list deletes. The list deletes whatever is
// still linked when it is destroyed, so items on the stack are taken out by hand first. The map's
// values are plain addresses of local variables and are only compared.
struct Item : DblLnkNode {
  explicit Item(int v, int* deaths = nullptr) : value(v), deaths(deaths) {}
  ~Item() override {
    if (deaths != nullptr) ++*deaths;
  }
  int value;
  int* deaths;
};

// Joins the values with nothing between them, so the order is readable only while each value is a
// single digit.
std::string Walk(DblLnkList& list) {
  std::string out;
  for (DblLnkIterator it(&list); !it.AtEnd(); it.Next()) out += std::to_string(static_cast<Item*>(it.Current())->value);
  return out;
}

TEST(DblLnkList, NewListIsItsSentinel) {
  DblLnkList list;
  EXPECT_EQ(list.Begin(), list.Sentinel());
  EXPECT_EQ(list.End(), list.Sentinel());
  Item a(1);
  list.PushBack(&a);
  // After the last element comes null here, whereas the links themselves lead on to the sentinel.
  EXPECT_EQ(list.GetNextNode(&a), nullptr);
  list.Remove(&a);
}

TEST(DblLnkList, AListGivenAnAllocatorWorksTheSame) {
  int notAnAllocator = 0;
  // The pointer leads to a plain int, so the list must do all of this without calling through it.
  DblLnkList list(reinterpret_cast<MemoryAllocator*>(&notAnAllocator));
  EXPECT_EQ(list.Begin(), list.Sentinel());
  int deaths = 0;
  list.PushBack(new Item(1, &deaths));
  list.PushFront(new Item(0, &deaths));
  EXPECT_EQ(Walk(list), "01");
  list.DeleteAll();
  EXPECT_EQ(deaths, 2);
  EXPECT_EQ(list.Count(), 0);
}

TEST(DblLnkList, InsertionOrderAndBackwardLinks) {
  DblLnkList list;
  Item a(1), b(2), c(3), d(4);
  list.PushBack(&b);
  list.PushFront(&a);
  // The new node is the first argument and the linked one the second: d goes behind b, giving 1 2
  // 4, and c then goes in front of d.
  EXPECT_TRUE(list.InsertAfter(&d, &b));
  EXPECT_TRUE(list.InsertBefore(&c, &d));
  EXPECT_EQ(Walk(list), "1234");
  EXPECT_EQ(list.Count(), 4);
  std::string back;
  for (DblLnkNode* n = list.End(); n != list.Sentinel(); n = n->Prev()) back += std::to_string(static_cast<Item*>(n)->value);
  EXPECT_EQ(back, "4321");
  Item loose(9);
  // A null on either side is refused and leaves the list as it was.
  EXPECT_FALSE(list.InsertAfter(&loose, nullptr));
  EXPECT_FALSE(list.InsertBefore(nullptr, &a));
  while (list.Count() > 0) list.Remove(list.Begin());
}

TEST(DblLnkList, DeletingAnElementUnlinksIt) {
  DblLnkList list;
  Item* a = new Item(1);
  Item b(2);
  list.PushBack(a);
  list.PushBack(&b);
  // The node's destructor takes it out of the list, so the count drops without a call to Remove.
  delete a;
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(Walk(list), "2");
  list.Remove(&b);
}

TEST(DblLnkList, RemoveOfUnlinkedNodeFails) {
  DblLnkList list;
  Item a(1);
  EXPECT_FALSE(list.Remove(&a));
  EXPECT_FALSE(list.Remove(nullptr));
  EXPECT_EQ(list.Count(), 0);
}

TEST(DblLnkList, DeleteAllDeletesEveryElement) {
  int deaths = 0;
  {
    DblLnkList list;
    for (int i = 0; i < 5; ++i) list.PushBack(new Item(i, &deaths));
    list.DeleteAll();
    EXPECT_EQ(deaths, 5);
    EXPECT_EQ(list.Begin(), list.Sentinel());
    // The list stays usable after DeleteAll; this sixth item is left for the destructor.
    list.PushBack(new Item(7, &deaths));
  }  // the destructor deletes what is left
  EXPECT_EQ(deaths, 6);
}

TEST(Win32Map, InsertLookupRemoveKeepOrderAndTail) {
  Win32Map map;
  int x = 1, y = 2, z = 3;
  EXPECT_TRUE(map.Insert(10, &x));
  EXPECT_TRUE(map.Insert(20, &y));
  EXPECT_FALSE(map.Insert(10, &z));  // present with a value
  EXPECT_EQ(map.Lookup(20), &y);
  EXPECT_EQ(map.Remove(20), &y);  // the last entry: the tail moves back
  // If removing 20 had left the tail on the removed entry, this one would not be reached from the
  // head.
  EXPECT_TRUE(map.Insert(30, &z));
  EXPECT_EQ(map.ReturnHeadNode()->value, &x);
  EXPECT_EQ(map.ReturnHeadNode()->next->value, &z);
  EXPECT_EQ(map.Remove(99), nullptr);
  EXPECT_EQ(map.RemoveFirst(), &x);
  EXPECT_EQ(map.RemoveFirst(), &z);
  EXPECT_EQ(map.RemoveFirst(), nullptr);
  EXPECT_EQ(map.Count(), 0);
}

TEST(Win32Map, NullValueLooksAbsent) {
  Win32Map map;
  // Insert judges presence by the stored value, so a key held with null does not block a second
  // entry for the same key.
  EXPECT_TRUE(map.Insert(5, nullptr));
  EXPECT_TRUE(map.Insert(5, nullptr));  // looks absent: a second entry
  EXPECT_EQ(map.Count(), 2);
  while (map.Count() > 0) map.RemoveFirst();
}

TEST(Win32Map, KeysKeepFullWidth) {
  if (sizeof(unsigned long) < 8)
    GTEST_SKIP() << "64-bit only: no key above 32 bits fits a 32-bit unsigned long";
  Win32Map map;
  int a = 0, b = 0;
  // Differs from 5 only above 32 bits.
  const unsigned long high = static_cast<unsigned long>(0x100000005ull);
  EXPECT_TRUE(map.Insert(high, &a));
  EXPECT_TRUE(map.Insert(high + 1, &b));
  EXPECT_EQ(map.Lookup(high), &a);
  EXPECT_EQ(map.Lookup(5), nullptr);
  while (map.Count() > 0) map.RemoveFirst();
}

TEST(MPCriticalSection, RecursiveAndLogsWhenHeldElsewhereAtDestruction) {
  std::vector<std::string> lines;
  vz::androidlog::SetCapture([&](int, const std::string& tag, const std::string& text) {
    lines.push_back(tag + ":" + text);
  });
  auto* section = new MPCriticalSection(false);
  section->Lock();
  section->Lock();  // the same thread may lock again
  section->Unlock();
  section->Unlock();
  // The two promises fix the order: the other thread locks, this one runs the destructor, and only
  // then does the other unlock.
  std::promise<void> locked, destroyed;
  std::thread holder([&] {
    section->Lock();
    locked.set_value();
    destroyed.get_future().wait();
    section->Unlock();  // still valid: the destructor left the mutex alone
  });
  locked.get_future().wait();
  // The destructor is called by hand so that the memory outlives it; the other thread still has to
  // unlock the mutex inside.
  section->~MPCriticalSection();
  destroyed.set_value();
  holder.join();
  // The capture refers to the local vector, so it is taken off before that goes away.
  vz::androidlog::SetCapture(nullptr);
  ASSERT_EQ(lines.size(), 1u);
  // On Linux error 16 is EBUSY, the answer for a mutex that is still locked.
  EXPECT_EQ(lines[0], "lumarin##:MPCriticalSection::~MPCriticalSection() error 16\n");
  ::operator delete(section);
}

}  // namespace

}  // namespace vz
