// The store's bookkeeping against what the file system itself costs, for
// stores of 1k, 10k and 100k objects of 1 KiB (the object count and the
// objects per namespace are each benchmark's arguments):
//  - new objects written with the synchronous call, against a plain
//    create+write of as many files in the same layout;
//  - asynchronous sets into a namespace of 1000 objects, against the same
//    sets into a namespace of 10 (the namespace limit is checked for each);
//  - the write that evicts one namespace of P objects, against P unlinks;
//  - opening a store, whose scan of the tree verifies the size record.
// Each ratio comes from pairs of turns taken alternately, the order of each
// pair swapped every time, so that both sides meet the same load of a shared
// machine; counters give the median, min and max of the pairs' ratios and
// each side's rate. Place TMPDIR on the file system to be measured (a disk:
// a tmpfs hides the journal's cost).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "harness/Library.h"
#include "storage/PersistentStorage.h"
#include "vorazaduz/SIFunctionTables.h"

namespace vz {

namespace {

const std::string kValue(1024, 'v');
const unsigned char* Value() { return reinterpret_cast<const unsigned char*>(kValue.data()); }
const int kSmallNameSpace = 10, kLargeNameSpace = 1000;
const int kPairs = 9;  // turns per side, at least

std::string Name(int j) { return "obj" + std::to_string(j); }

// Seconds of wall time that `turn` takes.
template <class Turn>
double Timed(Turn turn) {
  auto start = std::chrono::steady_clock::now();
  turn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The ratios of pairs of turns (store over plain), and each side's seconds.
struct Pairs {
  template <class StoreTurn, class PlainTurn>
  void Take(StoreTurn storeTurn, PlainTurn plainTurn) {
    double store = 0, plain = 0;
    if (ratios.size() % 2 == 0) {
      store = Timed(storeTurn);
      plain = Timed(plainTurn);
    } else {
      plain = Timed(plainTurn);
      store = Timed(storeTurn);
    }
    storeSeconds += store;
    plainSeconds += plain;
    ratios.push_back(store / plain);
  }
  // Counters: "<name>_per_s" rates for `items` per side, the ratio's spread.
  void Report(benchmark::State& state, const char* storeName, const char* plainName,
              double items) {
    std::sort(ratios.begin(), ratios.end());
    state.counters[std::string(storeName) + "_per_s"] = items / storeSeconds;
    state.counters[std::string(plainName) + "_per_s"] = items / plainSeconds;
    state.counters["ratio"] = ratios[ratios.size() / 2];
    state.counters["ratio_min"] = ratios.front();
    state.counters["ratio_max"] = ratios.back();
  }
  std::vector<double> ratios;
  double storeSeconds = 0, plainSeconds = 0;
};

// The library over a data directory of its own, a plain tree beside it, and
// the store filled with `objects` objects in namespaces of `perNameSpace`.
// The total limit is the bytes filled: one more object makes room by
// evicting one namespace. With `probes`, one namespace of 10 and one of 1000
// objects more, and a namespace limit that lets every set into them pass.
class Store {
 public:
  Store(int objects, int perNameSpace, bool probes) : m_perNameSpace(perNameSpace) {
    const char* tmp = std::getenv("TMPDIR");
    m_dir = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/vz-bench-store-XXXXXX";
    if (mkdtemp(&m_dir[0]) == nullptr) std::abort();
    setenv("VZ_DATA_DIR", m_dir.c_str(), 1);
    setenv("VZ_LOG", "off", 1);
    int filled = objects + (probes ? kSmallNameSpace + kLargeNameSpace : 0);
    h.host.storageTotalLimit = objects == 0 ? 1ul << 30 : static_cast<unsigned long>(filled) * 1024;
    h.host.storageNameSpaceLimit =
        probes ? 1ul << 30 : static_cast<unsigned long>(perNameSpace) * 1024;
    if (!h.Start()) std::abort();
    t = &h.library.T().initDataAccessFncsTable;
    m_plain = m_dir + "/plain";
    mkdir(m_plain.c_str(), 0777);
    for (int i = 0; i * perNameSpace < objects; ++i) Fill(NameSpace(i), perNameSpace);
    if (probes) {
      Fill("probe/small", kSmallNameSpace);
      Fill("probe/large", kLargeNameSpace);
    }
    sync();  // the fill's writeback stays out of the figures
  }
  ~Store() {
    h.library.Stop();
    nftw(
        m_dir.c_str(),
        [](const char* p, const struct stat*, int, struct FTW*) { return std::remove(p); }, 64,
        FTW_DEPTH | FTW_PHYS);
  }

  std::string NameSpace(int i) const { return "bench/ns" + std::to_string(i); }
  void Fill(const std::string& nameSpace, int count) {
    for (int j = 0; j < count; ++j)
      if (!SyncSet(nameSpace, Name(j))) std::abort();
  }
  bool SyncSet(const std::string& nameSpace, const std::string& name) {
    return t->SI_SetPersistentDataSync(h.Handle(), nameSpace.c_str(), name.c_str(), Value(),
                                       kValue.size()) == 1;
  }
  bool SyncDelete(const std::string& nameSpace, const std::string& name) {
    return t->SI_SetPersistentDataSync(h.Handle(), nameSpace.c_str(), name.c_str(), nullptr, 0) ==
           1;
  }
  bool Exists(const std::string& nameSpace) const {
    struct stat st;
    return stat((m_dir + "/lumarin/sharedobjects/" + nameSpace).c_str(), &st) == 0;
  }
  // A plain folder of the plain tree, made when missing.
  std::string PlainFolder(const std::string& name) const {
    std::string folder = m_plain + "/" + name;
    mkdir(folder.c_str(), 0777);
    return folder;
  }
  static bool PlainWrite(const std::string& path) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0664);
    bool written =
        fd >= 0 && write(fd, kValue.data(), kValue.size()) == static_cast<ssize_t>(kValue.size());
    if (fd >= 0) close(fd);
    return written;
  }
  int PerNameSpace() const { return m_perNameSpace; }
  // The kind of file system the store lives on, for the benchmark's label:
  // figures from a tmpfs say nothing of a disk's.
  std::string FileSystem() const {
    struct statfs fs;
    if (statfs(m_dir.c_str(), &fs) != 0) return "unknown";
    switch (fs.f_type) {
      case 0xEF53: return "ext2/3/4";
      case 0x01021994: return "tmpfs";
      case 0x58465342: return "xfs";
      case 0x9123683E: return "btrfs";
      default: return "other";
    }
  }

  vzh::Harness h;
  SI_DataAccessFncs* t = nullptr;

 private:
  std::string m_dir, m_plain;
  int m_perNameSpace;
};

// One store at a time, kept while the arguments stay the same.
std::unique_ptr<Store> g_store;
std::vector<int> g_storeKey;

void DropStore() {
  g_store.reset();
  g_storeKey.clear();
}

Store& StoreFor(int objects, int perNameSpace, bool probes) {
  std::vector<int> wanted = {objects, perNameSpace, probes ? 1 : 0};
  if (!g_store || g_storeKey != wanted) {
    DropStore();
    g_store.reset(new Store(objects, perNameSpace, probes));
    g_storeKey = wanted;
  }
  return *g_store;
}

// Writes state.range(0) new objects into an empty store, namespaces of
// state.range(1), with the synchronous call; the plain side creates and
// writes as many files in folders of the same size. A pair is one
// namespace's worth, at most 100 objects.
void BM_NewObjectSyncWrite(benchmark::State& state) {
  const int objects = static_cast<int>(state.range(0)), perNameSpace = static_cast<int>(state.range(1));
  const int turn = std::min(perNameSpace, 100);
  DropStore();  // every object written is new
  Store& s = StoreFor(0, perNameSpace, false);
  Pairs pairs;
  bool failed = false;
  for (auto _ : state) {
    for (int first = 0; first < objects; first += turn) {
      int folder = first / perNameSpace;
      std::string nameSpace = s.NameSpace(folder), plain = s.PlainFolder("ns" + std::to_string(folder));
      pairs.Take(
          [&] {
            for (int j = first; j < first + turn; ++j) failed |= !s.SyncSet(nameSpace, Name(j));
          },
          [&] {
            for (int j = first; j < first + turn; ++j) failed |= !Store::PlainWrite(plain + "/" + Name(j));
          });
    }
  }
  if (failed) state.SkipWithError("a write failed");
  state.SetLabel(s.FileSystem());
  pairs.Report(state, "sync", "plain", static_cast<double>(state.iterations()) * objects);
}

// Asynchronous replacing sets of 100 objects, one tick each, into the
// namespace of 10 objects and into the one of 1000, in a store that holds
// state.range(0) objects besides.
void BM_AsyncSetByNameSpaceSize(benchmark::State& state) {
  Store& s = StoreFor(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), true);
  int answered = 0;
  s.h.engine.onSharedObjectDone = [&](unsigned long, unsigned long, int status) {
    answered += status == 4 ? 1 : 0;
  };
  auto sets = [&](const char* nameSpace, int objects) {
    return [&s, nameSpace, objects] {
      for (int j = 0; j < 100; ++j)
        s.t->SI_SetPersistentData(s.h.Handle(), nameSpace, Name(j % objects).c_str(), Value(),
                                  kValue.size(), j);
      s.h.Tick();
    };
  };
  Pairs pairs;
  for (auto _ : state)
    for (int pair = 0; pair < 2 * kPairs; ++pair)
      pairs.Take(sets("probe/large", kLargeNameSpace), sets("probe/small", kSmallNameSpace));
  s.h.engine.onSharedObjectDone = nullptr;
  s.h.engine.ClearRecords();
  if (answered != static_cast<int>(pairs.ratios.size()) * 200) state.SkipWithError("a set failed");
  pairs.Report(state, "set_in_1000", "set_in_10", static_cast<double>(pairs.ratios.size()) * 100);
}

// The write that finds the store full and evicts the least recently used
// namespace (state.range(1) objects), against unlinking as many plain files
// and their folder. The namespace and the plain folder are filled again
// between pairs, untimed, and the engine's reset allows the next eviction.
void BM_EvictingWriteAgainstUnlinks(benchmark::State& state) {
  const int objects = static_cast<int>(state.range(0)), perNameSpace = static_cast<int>(state.range(1));
  Store& s = StoreFor(objects, perNameSpace, false);
  bool failed = false;
  Pairs pairs;
  for (auto _ : state) {
    for (int pair = 0; pair < kPairs; ++pair) {
      std::string plain = s.PlainFolder("victim");
      for (int j = 0; j < perNameSpace; ++j) failed |= !Store::PlainWrite(plain + "/" + Name(j));
      // Files on disk cost more to remove than files still in the cache (a
      // disk mounted with discard trims their blocks): both sides' are on disk.
      sync();
      pairs.Take([&] { failed |= !s.SyncSet("incoming", "obj"); },
                 [&] {
                   for (int j = 0; j < perNameSpace; ++j) unlink((plain + "/" + Name(j)).c_str());
                   rmdir(plain.c_str());
                 });
      // Back to a full store: the incoming object goes, the victim comes back.
      failed |= !s.SyncDelete("incoming", "obj");
      int victims = 0;
      for (int i = 0; i * perNameSpace < objects; ++i) {
        if (s.Exists(s.NameSpace(i))) continue;
        s.Fill(s.NameSpace(i), perNameSpace);
        ++victims;
      }
      failed |= victims != 1;
      s.h.library.Reset();
    }
  }
  if (failed) state.SkipWithError("a write failed or evicted other than one namespace");
  pairs.Report(state, "evicting_write", "unlinks", static_cast<double>(pairs.ratios.size()));
}

// Opening the store of state.range(0) objects (its files in the page cache):
// the scan that verifies the record and learns every namespace's size.
void BM_OpenScan(benchmark::State& state) {
  const int objects = static_cast<int>(state.range(0));
  StoreFor(objects, static_cast<int>(state.range(1)), false);
  for (auto _ : state) {
    PersistentStorage store(1ul << 30, 1ul << 30);
    if (store.GetTotalDataSize() != objects * 1024) state.SkipWithError("the scan missed bytes");
  }
  state.SetItemsProcessed(state.iterations() * objects);
}

// Rates are per second of wall time: the engine thread waits for the disk
// too.
void Once(benchmark::internal::Benchmark* b) {
  b->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_NewObjectSyncWrite)->Args({1000, 100})->Args({10000, 100})->Args({100000, 100})->Apply(Once);
BENCHMARK(BM_AsyncSetByNameSpaceSize)->Args({1000, 100})->Args({10000, 100})->Args({100000, 100})->Apply(Once);
BENCHMARK(BM_EvictingWriteAgainstUnlinks)->Args({1000, 100})->Args({10000, 100})->Args({100000, 100})->Apply(Once);
BENCHMARK(BM_OpenScan)->Args({1000, 100})->Args({10000, 100})->Args({100000, 100})->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

}  // namespace vz

BENCHMARK_MAIN();
