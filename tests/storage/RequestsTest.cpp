// Asynchronous store requests through the library's table: queued by the
// call, carried out and answered on the next tick.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "EntryFixture.h"

namespace vz {

namespace {

using Results = std::vector<std::string>;
using storetest::ReadAll;

class RequestsTest : public storetest::EntryTest {};

TEST_F(RequestsTest, StatusForEachOutcome) {
  // A name through a file makes size and read fail (ENOTDIR), not look absent.
  ASSERT_EQ(t->SI_SetPersistentDataSync(obj, "ns", "file", Bytes("f"), 1), 1);
  unsigned char small[2] = {0xEE, 0xEE};
  unsigned char exact[5] = {0};
  std::string big(1001, 'b');
  struct Step {
    const char* what;
    std::function<int()> call;
    const char* result;  // "id,value,status"
  };
  const Step steps[] = {
      {"size of a missing object",
       [&] { return t->SI_GetPersistentDataSize(obj, "fresh", "x", 1); }, "1,0,1"},
      {"read of a missing object",
       [&] { return t->SI_GetPersistentData(obj, "fresh", "y", small, 2, 1); }, "1,0,2"},
      {"write", [&] { return int(t->SI_SetPersistentData(obj, "ns", "x", Bytes("hello"), 5, 2)); },
       "2,0,4"},
      {"size", [&] { return t->SI_GetPersistentDataSize(obj, "ns", "x", 3); }, "3,5,1"},
      {"read, wrong size", [&] { return t->SI_GetPersistentData(obj, "ns", "x", small, 2, 4); },
       "4,5,2"},
      {"read", [&] { return t->SI_GetPersistentData(obj, "ns", "x", exact, 5, 5); }, "5,5,2"},
      {"size fails", [&] { return t->SI_GetPersistentDataSize(obj, "ns", "file/y", 6); }, "6,0,0"},
      {"read fails", [&] { return t->SI_GetPersistentData(obj, "ns", "file/y", exact, 5, 7); },
       "7,0,3"},
      {"over the namespace limit",
       [&] { return int(t->SI_SetPersistentData(obj, "ns", "big", Bytes(big), big.size(), 8)); },
       "8,0,5"},
      {"delete", [&] { return int(t->SI_SetPersistentData(obj, "ns", "x", nullptr, 0, 9)); },
       "9,0,4"},
      {"delete of a missing object",
       [&] { return int(t->SI_SetPersistentData(obj, "ns", "x", nullptr, 0, 10)); }, "10,0,5"},
      {"zero-length write",
       [&] { return int(t->SI_SetPersistentData(obj, "ns", "z", Bytes("z"), 0, 11)); }, "11,0,5"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    TakeResults();
    EXPECT_EQ(s.call(), 1);
    EXPECT_TRUE(TakeResults().empty());  // never inside the call
    h.Tick();
    EXPECT_EQ(TakeResults(), Results{s.result});
  }
  EXPECT_TRUE(storetest::IsDir(At("fresh")));
  EXPECT_EQ(small[0], 0xEE);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(exact), 5), "hello");
  EXPECT_FALSE(storetest::Exists(At("ns/x")));
  EXPECT_FALSE(storetest::Exists(At("ns/big")));
  EXPECT_FALSE(storetest::Exists(At("ns/z")));
  EXPECT_EQ(storetest::SizeRecord(Root()), 1);
}

TEST_F(RequestsTest, NamespaceLimitCountsTheObjectBeingReplaced) {
  std::string fill(600, 'a'), grow(900, 'b'), over(401, 'c');
  ASSERT_EQ(t->SI_SetPersistentData(obj, "ns", "a", Bytes(fill), fill.size(), 1), 1);
  ASSERT_EQ(t->SI_SetPersistentData(obj, "ns", "a", Bytes(grow), grow.size(), 2),
            1);  // 900 <= 1000
  ASSERT_EQ(t->SI_SetPersistentData(obj, "ns", "b", Bytes(over), over.size(), 3),
            1);  // 1301 > 1000
  ASSERT_EQ(t->SI_SetPersistentData(obj, "other", "b", Bytes(over), over.size(), 4), 1);
  h.Tick();
  EXPECT_EQ(TakeResults(), (Results{"1,0,4", "2,0,4", "3,0,5", "4,0,4"}));
  EXPECT_EQ(ReadAll(At("ns/a")), grow);
  EXPECT_FALSE(storetest::Exists(At("ns/b")));
  EXPECT_EQ(storetest::SizeRecord(Root()), 1301);
}

TEST_F(RequestsTest, AllQueuedRequestsAnswerInOrderInOneTick) {
  ASSERT_EQ(t->SI_SetPersistentData(obj, "ns", "a", Bytes("abc"), 3, 7), 1);
  ASSERT_EQ(t->SI_GetPersistentDataSize(obj, "ns", "a", 8), 1);
  ASSERT_EQ(t->SI_SetPersistentData(obj, "ns", "a", nullptr, 0, 9), 1);
  // A request made from inside a result callback joins the same pass; a
  // tick arriving from inside a callback does nothing.
  int depth = 0, deepest = 0;
  h.engine.onSharedObjectDone = [&](unsigned long id, unsigned long, int) {
    deepest = std::max(deepest, ++depth);
    if (id == 8) t->SI_GetPersistentDataSize(obj, "ns", "a", 10);
    h.Tick();
    --depth;
  };
  h.Tick();
  EXPECT_EQ(TakeResults(), (Results{"7,0,4", "8,3,1", "9,0,4", "10,0,1"}));
  EXPECT_EQ(deepest, 1);
  h.Tick();
  EXPECT_TRUE(TakeResults().empty());
}

TEST_F(RequestsTest, CancelRemovesOnlyTheOldestQueuedRequestWithTheId) {
  ASSERT_EQ(t->SI_SetPersistentData(obj, "ns", "first", Bytes("1"), 1, 5), 1);
  ASSERT_EQ(t->SI_SetPersistentData(obj, "ns", "second", Bytes("2"), 1, 5), 1);
  ASSERT_EQ(t->SI_GetPersistentDataSize(obj, "ns", "first", 6), 1);
  t->SI_CancelSharedObjectRequest(obj, 5);
  t->SI_CancelSharedObjectRequest(obj, 99);  // no such request
  h.Tick();
  EXPECT_EQ(TakeResults(), (Results{"5,0,4", "6,0,1"}));
  EXPECT_FALSE(storetest::Exists(At("ns/first")));
  EXPECT_EQ(ReadAll(At("ns/second")), "2");
  t->SI_CancelSharedObjectRequest(obj, 6);  // already carried out: nothing happens
  EXPECT_TRUE(TakeResults().empty());
}

TEST_F(RequestsTest, ResetFlushesWritesSilentlyAndDropsReads) {
  std::string over(1001, 'o');
  unsigned char buffer[4];
  ASSERT_EQ(t->SI_SetPersistentData(obj, "ns", "kept", Bytes("keep"), 4, 1), 1);
  ASSERT_EQ(t->SI_GetPersistentData(obj, "ns", "kept", buffer, 4, 2), 1);
  ASSERT_EQ(t->SI_GetPersistentDataSize(obj, "ns", "kept", 3), 1);
  ASSERT_EQ(t->SI_SetPersistentData(obj, "ns", "big", Bytes(over), over.size(), 4), 1);
  h.library.Reset();
  EXPECT_EQ(TakeResults(), Results{"4,0,5"});  // only the over-limit answer
  EXPECT_EQ(ReadAll(At("ns/kept")), "keep");
  h.Tick();
  EXPECT_TRUE(TakeResults().empty());
}

TEST_F(RequestsTest, ReleaseFlushesQueuedWrites) {
  ASSERT_EQ(t->SI_SetPersistentData(obj, "ns", "late", Bytes("late"), 4, 1), 1);
  h.library.Stop();
  EXPECT_TRUE(TakeResults().empty());
  EXPECT_EQ(ReadAll(At("ns/late")), "late");
}

TEST_F(RequestsTest, ResetAllowsTheNextEviction) {
  h.library.Stop();
  h.host.storageTotalLimit = 200;
  h.host.storageNameSpaceLimit = 100;
  ASSERT_TRUE(h.Start());
  t = &h.library.T().initDataAccessFncsTable;
  std::string v(100, 'v');
  const char* spaces[] = {"a", "b", "c", "d"};
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(t->SI_SetPersistentData(obj, spaces[i], "o", Bytes(v), v.size(), i), 1);
    h.Tick();
    storetest::SetAccessTime(At(std::string(spaces[i]) + "/o"), 1000 + i);
  }
  ASSERT_EQ(t->SI_SetPersistentData(obj, "c", "o", Bytes(v), v.size(), 2), 1);  // evicts a
  h.Tick();
  storetest::SetAccessTime(At("c/o"), 1002);
  ASSERT_EQ(t->SI_SetPersistentData(obj, "d", "o", Bytes(v), v.size(), 3),
            1);  // no second eviction
  h.Tick();
  h.library.Reset();
  ASSERT_EQ(t->SI_SetPersistentData(obj, "d", "o", Bytes(v), v.size(), 4), 1);  // evicts b
  h.Tick();
  EXPECT_EQ(TakeResults(), (Results{"0,0,4", "1,0,4", "2,0,4", "3,0,5", "4,0,4"}));
  EXPECT_EQ(storetest::Entries(Root()),
            (std::vector<std::string>{".lock", ".pending", "c", "d", "storage.dat"}));
}

TEST_F(RequestsTest, WriteWhoseDataCannotBeCopiedFailsAndKeepsTheObject) {
  ASSERT_EQ(t->SI_SetPersistentDataSync(obj, "ns", "save", Bytes("precious"), 8), 1);
  unsigned char byte = 'x';
  // A length no copy can hold; the data is never read past its first byte.
  unsigned long impossible = static_cast<unsigned long>(-1);
  ASSERT_EQ(t->SI_SetPersistentData(obj, "ns", "save", &byte, impossible, 1), 1);
  h.Tick();
  EXPECT_EQ(TakeResults(), Results{"1,0,5"});
  EXPECT_EQ(ReadAll(At("ns/save")), "precious");
}

TEST_F(RequestsTest, ObjectThatCannotBeOpenedFailsRatherThanReadingEmpty) {
  ASSERT_EQ(t->SI_SetPersistentDataSync(obj, "ns", "save", Bytes("precious"), 8), 1);
  // Without read permission the size (a stat) is known but the object cannot
  // be opened (EACCES): both reads must fail. Permission bits do not stop the
  // superuser, so a child drops to "nobody" first.
  ASSERT_EQ(chmod(m_dataDir.c_str(), 0755), 0);
  ASSERT_EQ(chmod(At("ns/save").c_str(), 0), 0);
  int status = storetest::RunInChild([&] {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 10;
    unsigned char buffer[8] = {0};
    unsigned long length = sizeof buffer;
    if (t->SI_GetPersistentDataSync(obj, "ns", "save", buffer, &length) != 0) return 11;
    TakeResults();
    if (t->SI_GetPersistentData(obj, "ns", "save", buffer, sizeof buffer, 1) != 1) return 12;
    h.Tick();
    return TakeResults() == Results{"1,8,3"} ? 0 : 13;
  });
  chmod(At("ns/save").c_str(), 0664);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadAll(At("ns/save")), "precious");
}

TEST_F(RequestsTest, StorageHandlerIsTickedFirst) {
  ASSERT_EQ(t->SI_GetPersistentDataSize(obj, "ns", "a", 1), 1);
  h.library.Timer().head->TimerTick(0);
  EXPECT_EQ(TakeResults(), Results{"1,0,1"});
}

TEST_F(RequestsTest, EngineWithoutResultCallbackIsNotCalled) {
  h.host.playerObject = nullptr;
  ASSERT_EQ(t->SI_SetPersistentData(obj, "ns", "a", Bytes("a"), 1, 1), 1);
  h.Tick();
  EXPECT_EQ(ReadAll(At("ns/a")), "a");
  EXPECT_TRUE(TakeResults().empty());
}

TEST_F(RequestsTest, EachCallTracesItsName) {
  unsigned char buffer[1];
  unsigned long limit = 0;
  h.host.ClearRecords();
  t->SI_GetPersistentDataSize(obj, "ns", "a", 1);
  t->SI_GetPersistentData(obj, "ns", "a", buffer, 1, 2);
  t->SI_SetPersistentData(obj, "ns", "a", Bytes("a"), 1, 3);
  t->SI_CancelSharedObjectRequest(obj, 3);
  t->SI_GetMaxPersistentStorage(obj, "ns", &limit);
  EXPECT_EQ(h.host.LogMessages(),
            (std::vector<std::string>{"SI_GetPersistentDataSize\r\n",
                                      "SI_GetPersistentDataSize\r\n", "SI_GetPersistentData\r\n",
                                      "SetPersistentData\r\n", "SI_CancelSharedObjectRequest\r\n",
                                      "SI_GetMaxPersistentStorage\r\n"}));
}

}  // namespace

}  // namespace vz
