// Random shared-object operations through the built library: writes,
// deletes, size queries and reads, each queued or done at once, cancels of
// queued requests, ticks, resets, and evictions under a small total limit.
// A model says what every call must answer and what must be on disk; the
// size record must always hold the bytes actually stored. Two more legs use
// the store in forked processes: a writer killed with SIGKILL at random
// points, and two writers sharing one store.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "StoreModel.h"
#include "harness/ForkedChild.h"
#include "harness/Library.h"
#include "storage/PersistentStorage.h"
#include "vorazaduz/SIFunctionTables.h"

namespace vz {

namespace {

constexpr int kOperations = 12000;
constexpr unsigned long kTotalLimit = 48 * 1024;
constexpr unsigned long kNameSpaceLimit = 12 * 1024;
constexpr int kNameSpaces = 6, kNames = 6;
constexpr size_t kMaxObject = 3000;

enum Status { kSizeDone = 1, kReadDone = 2, kWriteDone = 4, kWriteFailed = 5 };

struct Result {
  unsigned long id, value;
  int status;
  bool operator==(const Result& o) const { return id == o.id && value == o.value && status == o.status; }
};

// A queued request and the engine memory it holds until its tick.
struct Queued {
  enum Kind { kSize, kRead, kWrite } kind;
  unsigned long id;
  std::string nameSpace, name;
  std::optional<std::string> data;    // a write without data deletes
  std::vector<unsigned char> buffer;  // a read's buffer, one byte more than it announces
  unsigned long bufferSize = 0;
};

class StoreSoak : public ::testing::Test {
 protected:
  void SetUp() override {
    // In memory where the system offers it: a disk file system may stall each
    // replacing rename on a journal flush, and the soak makes thousands.
    std::string pattern = access("/dev/shm", W_OK) == 0 ? "/dev/shm/vz-soak-XXXXXX" : "/tmp/vz-soak-XXXXXX";
    ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
    dataDir = pattern;
    root = dataDir + "/lumarin/sharedobjects";
    setenv("VZ_DATA_DIR", dataDir.c_str(), 1);
    setenv("VZ_LOG", "off", 1);
    h.host.storageTotalLimit = kTotalLimit;
    h.host.storageNameSpaceLimit = kNameSpaceLimit;
    h.engine.onSharedObjectDone = [this](unsigned long id, unsigned long value, int status) {
      results.push_back({id, value, status});
    };
    ASSERT_TRUE(h.Start()) << h.library.Error();
    t = &h.library.T().initDataAccessFncsTable;
    obj = h.Handle();
  }
  void TearDown() override {
    h.library.Stop();
    std::string command = "rm -rf '" + dataDir + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  std::string RandomNameSpace() { return "ns" + std::to_string(rng() % kNameSpaces); }
  std::string RandomName() { return "obj" + std::to_string(rng() % kNames); }
  std::string RandomBytes() {
    std::string bytes(1 + rng() % kMaxObject, '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    return bytes;
  }
  static const unsigned char* Bytes(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
  }

  // Bytes that queued writes may still add; a write beyond the room left
  // could start an eviction, which the model cannot foresee, so it runs
  // only as the last request of a tick.
  long Room() const {
    long pending = 0;
    for (const Queued& q : queue) pending += q.data ? static_cast<long>(q.data->size()) : 0;
    return static_cast<long>(kTotalLimit) - model.Total() - pending;
  }

  // The store's write of `bytes`: false when it must fail. An eviction it
  // starts is settled against the disk right after the write ran.
  bool ExpectSetData(const std::string& nameSpace, const std::string& name, const std::string& bytes) {
    uint32_t needed = static_cast<uint32_t>(bytes.size() - model.Size(nameSpace, name) + model.Total());
    if (needed > kTotalLimit) {
      if (model.evictionUsed) return false;
      model.evictionUsed = true;
      evictionPending = true;
    }
    if (!evictionPending) model.Put(nameSpace, name, bytes);
    return true;
  }
  bool ExpectDelete(const std::string& nameSpace, const std::string& name) {
    bool had = model.Has(nameSpace, name);
    model.Remove(nameSpace, name);
    return had;
  }

  // After an eviction: whole namespaces are gone, the rest is untouched,
  // enough was freed and no more namespaces than needed were taken.
  void SettleEviction(const std::string& nameSpace, const std::string& name, const std::string& bytes) {
    evictionPending = false;
    ++evictions;
    soak::Objects disk = soak::ReadDisk(root);
    soak::StoreModel after;
    // A namespace that held only the written object cannot tell whether it
    // was evicted; it counts as freed only where that weakens the check.
    long freed = 0, largest = 0, unknown = 0;
    for (const auto& [ns, names] : model.objects) {
      size_t present = 0;
      for (const auto& [n, b] : names) present += n != name || ns != nameSpace ? disk[ns].count(n) : 0;
      size_t others = names.size() - (ns == nameSpace && names.count(name) ? 1 : 0);
      if (others == 0) {
        unknown = model.NameSpaceSize(ns);
        continue;
      }
      if (present == 0) {
        long size = model.NameSpaceSize(ns);
        freed += size;
        largest = std::max(largest, size);
        continue;
      }
      ASSERT_EQ(present, others) << "namespace " << ns << " was evicted in part";
      after.objects[ns] = names;
    }
    after.Put(nameSpace, name, bytes);
    bool emptied = after.Total() == static_cast<long>(bytes.size());
    EXPECT_TRUE(freed + unknown >= static_cast<long>(kNameSpaceLimit) || emptied) << "freed " << freed;
    EXPECT_LT(freed - largest, static_cast<long>(kNameSpaceLimit)) << "more evicted than needed";
    after.evictionUsed = true;
    model = after;
  }

  // The queue as the tick carries it out, with or without reports.
  void Flush(bool aborting);
  void CheckQueued(const Queued& q, std::vector<Result>* expected, bool aborting);
  void CheckSizeRecord() {
    long record = soak::SizeRecord(root);
    long total = model.Total();
    ASSERT_TRUE(record == total || (record == -1 && total == 0))
        << "storage.dat " << record << ", stored " << total;
  }
  void CheckDisk() {
    soak::Objects disk = soak::ReadDisk(root);
    ASSERT_EQ(soak::Difference(model.objects, disk), "");
    ASSERT_EQ(soak::TotalOf(disk), std::max(0L, soak::SizeRecord(root)));
  }

  void SyncWrite();
  void SyncRead();
  void Enqueue(Queued::Kind kind);
  void Cancel();
  void Step(unsigned choice);

  std::string dataDir, root;
  vzh::Harness h;
  SI_DataAccessFncs* t = nullptr;
  VZ_Object* obj = nullptr;
  std::mt19937 rng{20261230};
  soak::StoreModel model;
  std::list<Queued> queue;
  std::vector<Result> results;
  // Reads of the tick being checked, and the bytes each must have received
  // (none: its buffer must be untouched).
  std::vector<std::pair<const Queued*, std::optional<std::string>>> readChecks;
  unsigned long nextId = 1;
  bool evictionPending = false;
  long evictions = 0, cancels = 0, resets = 0, failedWrites = 0;
};

void StoreSoak::CheckQueued(const Queued& q, std::vector<Result>* expected, bool aborting) {
  if (q.kind == Queued::kSize) {
    if (!aborting)
      expected->push_back({q.id, static_cast<unsigned long>(model.Size(q.nameSpace, q.name)), kSizeDone});
  } else if (q.kind == Queued::kRead) {
    if (aborting) return;
    unsigned long size = static_cast<unsigned long>(model.Size(q.nameSpace, q.name));
    expected->push_back({q.id, size, kReadDone});
    std::optional<std::string> copied;
    if (size == q.bufferSize) copied = size != 0 ? model.objects.at(q.nameSpace).at(q.name) : std::string();
    readChecks.push_back({&q, copied});
  } else if (!q.data) {
    bool done = ExpectDelete(q.nameSpace, q.name);
    failedWrites += done ? 0 : 1;
    if (!aborting) expected->push_back({q.id, 0, done ? kWriteDone : kWriteFailed});
  } else {
    long passing = static_cast<long>(q.data->size()) + model.NameSpaceSize(q.nameSpace) -
                   model.Size(q.nameSpace, q.name);
    if (passing > static_cast<long>(kNameSpaceLimit)) {
      ++failedWrites;
      expected->push_back({q.id, 0, kWriteFailed});  // reported even while aborting
      return;
    }
    bool done = ExpectSetData(q.nameSpace, q.name, *q.data);
    failedWrites += done ? 0 : 1;
    if (!aborting) expected->push_back({q.id, 0, done ? kWriteDone : kWriteFailed});
  }
}

constexpr unsigned char kUntouched = 0xA5;

void StoreSoak::Flush(bool aborting) {
  std::vector<Result> expected;
  const Queued* evicting = nullptr;
  readChecks.clear();
  for (const Queued& q : queue) {
    ASSERT_FALSE(evictionPending) << "an eviction before the last request of a tick";
    CheckQueued(q, &expected, aborting);
    if (evictionPending) evicting = &q;
  }
  results.clear();
  if (aborting)
    h.library.Reset();
  else
    h.Tick();
  EXPECT_EQ(results, expected);
  for (const auto& [q, bytes] : readChecks) {
    size_t copied = bytes ? bytes->size() : 0;
    ASSERT_EQ(std::string(q->buffer.begin(), q->buffer.begin() + copied), bytes.value_or(""));
    for (size_t i = copied; i < q->buffer.size(); ++i)
      ASSERT_EQ(q->buffer[i], kUntouched) << "read " << q->id;
  }
  if (evicting != nullptr) SettleEviction(evicting->nameSpace, evicting->name, *evicting->data);
  queue.clear();
  if (aborting) model.evictionUsed = false;
}

void StoreSoak::SyncWrite() {
  std::string ns = RandomNameSpace(), name = RandomName();
  if (rng() % 5 == 0) {
    bool had = model.Has(ns, name);
    ASSERT_EQ(t->SI_SetPersistentDataSync(obj, ns.c_str(), name.c_str(), nullptr, 0), had ? 1 : 0);
    model.Remove(ns, name);
    return;
  }
  std::string bytes = RandomBytes();
  if (static_cast<long>(bytes.size()) > Room()) Flush(false);  // an eviction must find no queue
  if (HasFatalFailure()) return;
  short done = t->SI_SetPersistentDataSync(obj, ns.c_str(), name.c_str(), Bytes(bytes), bytes.size());
  bool expected = ExpectSetData(ns, name, bytes);
  failedWrites += expected ? 0 : 1;
  ASSERT_EQ(done, expected ? 1 : 0);
  if (evictionPending) SettleEviction(ns, name, bytes);
}

void StoreSoak::SyncRead() {
  std::string ns = RandomNameSpace(), name = RandomName();
  unsigned long size = 12345;
  if (rng() % 2 == 0) {
    ASSERT_EQ(t->SI_GetPersistentDataSizeSync(obj, ns.c_str(), name.c_str(), &size), 1);
    ASSERT_EQ(size, static_cast<unsigned long>(model.Size(ns, name)));
    return;
  }
  std::vector<unsigned char> buffer(kMaxObject + 1, kUntouched);
  unsigned long length = buffer.size();
  ASSERT_EQ(t->SI_GetPersistentDataSync(obj, ns.c_str(), name.c_str(), buffer.data(), &length), 1);
  std::string stored = model.Has(ns, name) ? model.objects.at(ns).at(name) : std::string();
  ASSERT_EQ(length, stored.size());
  ASSERT_EQ(std::string(buffer.begin(), buffer.begin() + length), stored);
}

void StoreSoak::Enqueue(Queued::Kind kind) {
  Queued q{kind, nextId++, RandomNameSpace(), RandomName(), std::nullopt, {}, 0};
  int queued = 0;
  if (kind == Queued::kSize) {
    queued = t->SI_GetPersistentDataSize(obj, q.nameSpace.c_str(), q.name.c_str(), q.id);
  } else if (kind == Queued::kRead) {
    // Most reads ask with the size they expect; some with a wrong one.
    long size = model.Size(q.nameSpace, q.name);
    q.bufferSize = static_cast<unsigned long>(rng() % 4 != 0 ? size : size + 1 + rng() % 100);
    q.buffer.assign(q.bufferSize + 1, kUntouched);
    queue.push_back(std::move(q));
    Queued& held = queue.back();
    ASSERT_EQ(t->SI_GetPersistentData(obj, held.nameSpace.c_str(), held.name.c_str(), held.buffer.data(),
                                      held.bufferSize, held.id),
              1);
    return;
  } else if (rng() % 5 == 0) {
    queued = t->SI_SetPersistentData(obj, q.nameSpace.c_str(), q.name.c_str(), nullptr, 0, q.id);
  } else {
    q.data = RandomBytes();
    queued = t->SI_SetPersistentData(obj, q.nameSpace.c_str(), q.name.c_str(), Bytes(*q.data), q.data->size(),
                                     q.id);
  }
  ASSERT_EQ(queued, 1);
  bool mayEvict = q.data && static_cast<long>(q.data->size()) > Room();
  queue.push_back(std::move(q));
  if (mayEvict) Flush(false);
}

void StoreSoak::Cancel() {
  if (queue.empty() || rng() % 4 == 0) {
    t->SI_CancelSharedObjectRequest(obj, nextId + 1000);  // nothing has that id
    return;
  }
  auto victim = queue.begin();
  std::advance(victim, rng() % queue.size());
  t->SI_CancelSharedObjectRequest(obj, victim->id);
  queue.erase(victim);
  ++cancels;
}

void StoreSoak::Step(unsigned choice) {
  if (choice < 20) {
    SyncWrite();
  } else if (choice < 34) {
    SyncRead();
  } else if (choice < 52) {
    Enqueue(Queued::kWrite);
  } else if (choice < 60) {
    Enqueue(Queued::kSize);
  } else if (choice < 72) {
    Enqueue(Queued::kRead);
  } else if (choice < 77) {
    Cancel();
  } else if (choice < 99) {
    Flush(false);
  } else {
    Flush(true);  // the engine's reset: queued writes land unreported, reads are dropped
    ++resets;
  }
}

TEST_F(StoreSoak, RandomOperationsMatchTheModelAndTheSizeRecord) {
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kOperations; ++i) {
    Step(static_cast<unsigned>(rng() % 100));
    // The size record and the object files' sizes both equal the model's
    // total after every operation; every thousandth, every byte is compared.
    if (!HasFailure()) CheckSizeRecord();
    if (!HasFailure()) {
      ASSERT_EQ(soak::DiskTotal(root), model.Total()) << "after operation " << i;
    }
    if (!HasFailure() && i % 1000 == 999) CheckDisk();
    if (HasFailure()) {
      ADD_FAILURE() << "after operation " << i;
      return;
    }
    if (i % 1000 == 999) {
      h.host.ClearRecords();
      h.engine.ClearRecords();
    }
  }
  Flush(false);
  CheckDisk();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GT(evictions, 0);
  std::printf(
      "store soak: %d operations, %ld evictions, %ld cancels, %ld resets, %ld failed writes, "
      "%ld bytes stored at the end, %.2f s\n",
      kOperations, evictions, cancels, resets, failedWrites, model.Total(), seconds);
}

// One operation of a forked writer: a write of `bytes`, or a delete.
struct ChildOperation {
  bool write;
  std::string nameSpace, name, bytes;
};

// The same sequence for the writer and for the parent that checks it.
ChildOperation NextOperation(std::mt19937& rng, const std::string& namePrefix) {
  ChildOperation op{rng() % 10 < 7, "ns" + std::to_string(rng() % 4),
                    namePrefix + std::to_string(rng() % 4), std::string()};
  if (op.write) op.bytes.assign(1 + rng() % 3000, static_cast<char>('a' + rng() % 26));
  return op;
}

// Under a small limit, so that writes evict often (one eviction allowed
// before each, as after the engine's reset).
constexpr unsigned long kChildTotalLimit = 16 * 1024, kChildNameSpaceLimit = 4 * 1024;

int RunOperation(PersistentStorage& store, const ChildOperation& op) {
  std::unique_ptr<PersistentStorageNode> node(store.GetNode(op.nameSpace.c_str(), op.name.c_str()));
  store.ResetCleanup();
  if (!op.write) return store.RemoveNodeData(node.get());
  return store.SetData(node.get(), reinterpret_cast<const unsigned char*>(op.bytes.data()),
                       op.bytes.size(), nullptr);
}

// The objects of `model` no longer on disk (an eviction took them), as
// " ns/name" each, taken out of the model.
std::string TakeEvicted(soak::StoreModel& model, const std::string& root) {
  std::string gone;
  soak::Objects disk = soak::ReadDisk(root);
  soak::Objects kept = model.objects;
  for (const auto& [ns, names] : kept)
    for (const auto& [name, bytes] : names)
      if (disk[ns].count(name) == 0) {
        gone += " " + ns + "/" + name;
        model.Remove(ns, name);
      }
  return gone;
}

// Runs the operations for ever, announcing each on `report` before it
// starts ("B") and its outcome after ("E result evicted...").
[[noreturn]] void RunKilledWriter(int report, unsigned seed, const std::string& root) {
  PersistentStorage store(kChildTotalLimit, kChildNameSpaceLimit);
  soak::StoreModel model;
  std::mt19937 rng(seed);
  for (;;) {
    ChildOperation op = NextOperation(rng, "obj");
    if (write(report, "B\n", 2) != 2) _exit(2);
    int result = RunOperation(store, op);
    if (result == 1 && op.write) model.Put(op.nameSpace, op.name, op.bytes);
    if (result == 1 && !op.write) model.Remove(op.nameSpace, op.name);
    std::string line = "E " + std::to_string(result) + TakeEvicted(model, root) + "\n";
    if (write(report, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(2);
  }
}

// Applies one "E" line of the writer's report to the parent's model.
void ApplyOutcome(soak::StoreModel& model, const ChildOperation& op, const std::string& line) {
  std::istringstream words(line.substr(2));
  int result = 0;
  words >> result;
  if (result == 1 && op.write) model.Put(op.nameSpace, op.name, op.bytes);
  if (result == 1 && !op.write) model.Remove(op.nameSpace, op.name);
  for (std::string gone; words >> gone;) {
    size_t slash = gone.find('/');
    model.Remove(gone.substr(0, slash), gone.substr(slash + 1));
  }
}

// Every object of `model` is on disk with its bytes, but where the operation
// in flight at the kill may have changed it: its own object holds the old or
// the new value (or is gone, for a delete); a write in flight may have
// evicted other namespaces' objects, but never left one with other bytes.
void CheckAfterKill(const soak::StoreModel& model, const ChildOperation* inFlight,
                    const soak::Objects& disk) {
  for (const auto& [ns, names] : disk)
    for (const auto& [name, bytes] : names) {
      bool target = inFlight != nullptr && inFlight->nameSpace == ns && inFlight->name == name;
      bool old = model.Has(ns, name) && model.objects.at(ns).at(name) == bytes;
      bool fresh = target && inFlight->write && inFlight->bytes == bytes;
      EXPECT_TRUE(old || fresh) << ns << "/" << name << " holds neither its old nor its new value";
    }
  for (const auto& [ns, names] : model.objects)
    for (const auto& [name, bytes] : names) {
      bool present = disk.count(ns) != 0 && disk.at(ns).count(name) != 0;
      bool target = inFlight != nullptr && inFlight->nameSpace == ns && inFlight->name == name;
      bool mayBeGone = inFlight != nullptr && (inFlight->write ? !target : target);
      EXPECT_TRUE(present || mayBeGone) << ns << "/" << name << " was lost";
    }
}

TEST_F(StoreSoak, KilledWriterLeavesEachObjectOldOrNewAndTheRecordRight) {
  const int kRounds = 25;
  int midOperation = 0, repaired = 0;
  long operations = 0;
  for (int round = 0; round < kRounds && !HasFailure(); ++round) {
    SCOPED_TRACE(round);
    vzh::ForkedChild child(
        [&](int report) { RunKilledWriter(report, static_cast<unsigned>(round), root); });
    ASSERT_TRUE(child.Started());
    // Let it run a random number of operations and a random while more.
    FILE* report = fdopen(child.TakeReader(), "r");
    ASSERT_NE(report, nullptr);
    std::vector<std::string> lines;
    char buffer[4096];
    int wanted = 1 + static_cast<int>(rng() % 120);
    while (static_cast<int>(lines.size()) < 2 * wanted && std::fgets(buffer, sizeof buffer, report))
      lines.push_back(buffer);
    usleep(rng() % 3000);
    bool killed = child.Kill();
    while (std::fgets(buffer, sizeof buffer, report)) lines.push_back(buffer);
    std::fclose(report);
    ASSERT_TRUE(killed) << "the writer stopped by itself";

    soak::StoreModel expected;
    std::mt19937 replay(static_cast<unsigned>(round));
    std::optional<ChildOperation> inFlight;
    for (const std::string& line : lines) {
      if (line[0] == 'B') {
        inFlight = NextOperation(replay, "obj");
        ++operations;
      } else if (line[0] == 'E' && line.back() == '\n') {
        ApplyOutcome(expected, *inFlight, line);
        inFlight.reset();
      }
    }
    midOperation += inFlight ? 1 : 0;
    if (soak::SizeRecord(root) != soak::DiskTotal(root)) ++repaired;
    {
      PersistentStorage reopened(kChildTotalLimit, kChildNameSpaceLimit);
      EXPECT_EQ(soak::SizeRecord(root), soak::DiskTotal(root));
      EXPECT_EQ(reopened.GetTotalDataSize(), soak::DiskTotal(root));
    }
    CheckAfterKill(expected, inFlight ? &*inFlight : nullptr, soak::ReadDisk(root));
    std::string command = "rm -rf '" + root + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  std::printf("store crash leg: %d kills after %ld operations, %d in the middle of one, %d records repaired\n",
              kRounds, operations, midOperation, repaired);
  EXPECT_GT(midOperation, 0);
}

// Two processes write and delete their own objects in shared namespaces
// under a limit that makes them evict each other's. Afterwards the record
// holds the bytes stored without any repair, and every object left holds
// the last value its writer gave it.
TEST_F(StoreSoak, TwoProcessesShareOneStoreAndItsRecord) {
  const int kWriterOperations = 1500;
  pid_t writers[2];
  fflush(nullptr);
  for (int id = 0; id < 2; ++id) {
    writers[id] = fork();
    ASSERT_GE(writers[id], 0);
    if (writers[id] != 0) continue;
    // Each writer names what it last wrote in a file of its own.
    std::mt19937 rng(100 + id);
    std::map<std::string, std::string> last;
    std::unique_ptr<PersistentStorage> store;
    for (int i = 0; i < kWriterOperations; ++i) {
      if (i % 100 == 0) store.reset(new PersistentStorage(kChildTotalLimit * 4, kChildNameSpaceLimit));
      ChildOperation op = NextOperation(rng, "w" + std::to_string(id) + "_");
      if (RunOperation(*store, op) == 1) last[op.nameSpace + "/" + op.name] = op.write ? op.bytes : "";
    }
    std::string listing;
    for (const auto& [object, bytes] : last)
      listing += object + " " + std::to_string(bytes.size()) + " " + (bytes.empty() ? '-' : bytes[0]) + "\n";
    std::FILE* out = std::fopen((dataDir + "/writer" + std::to_string(id)).c_str(), "w");
    bool written = out != nullptr && std::fputs(listing.c_str(), out) >= 0 && std::fclose(out) == 0;
    _exit(written ? 0 : 1);
  }
  for (pid_t writer : writers) {
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  EXPECT_EQ(soak::SizeRecord(root), soak::DiskTotal(root));
  soak::Objects disk = soak::ReadDisk(root);
  long checked = 0;
  for (int id = 0; id < 2; ++id) {
    std::ifstream listing(dataDir + "/writer" + std::to_string(id));
    std::string object, fill;
    size_t size = 0;
    while (listing >> object >> size >> fill) {
      size_t slash = object.find('/');
      auto ns = disk.find(object.substr(0, slash));
      if (ns == disk.end() || ns->second.count(object.substr(slash + 1)) == 0) continue;  // evicted or deleted
      EXPECT_EQ(ns->second.at(object.substr(slash + 1)), std::string(size, fill[0])) << object;
      ++checked;
    }
  }
  EXPECT_GT(checked, 0);
  std::printf("store two-process leg: %d operations each, %ld objects checked, %ld bytes stored\n",
              kWriterOperations, checked, soak::DiskTotal(root));
}

}  // namespace

}  // namespace vz
