// 10 000 objects of 1 KiB in 100 namespaces: writes, size queries and reads
// through the library's synchronous and asynchronous calls (one tick per
// namespace's batch of 100 requests), next to plain POSIX loops over the same
// number of files in the same layout.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "harness/Library.h"
#include "vorazaduz/SIFunctionTables.h"

namespace {

const int kNameSpaces = 100;
const int kObjectsPerNameSpace = 100;
const int kObjects = kNameSpaces * kObjectsPerNameSpace;
const std::string kValue(1024, 'v');
const unsigned char* Value() { return reinterpret_cast<const unsigned char*>(kValue.data()); }

std::string NameSpace(int i) { return "bench/ns" + std::to_string(i); }
std::string Name(int j) { return "obj" + std::to_string(j); }

// The library, a data directory for it, and one for the plain loops.
struct Fixture {
  Fixture() {
    const char* tmp = std::getenv("TMPDIR");
    dir = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/vz-bench-store-XXXXXX";
    if (mkdtemp(&dir[0]) == nullptr) std::abort();
    setenv("VZ_DATA_DIR", dir.c_str(), 1);
    h.host.storageTotalLimit = 64 << 20;
    h.host.storageNameSpaceLimit = 1 << 20;
    if (!h.Start()) std::abort();
    t = &h.library.T().initDataAccessFncsTable;
    plain = dir + "/plain";
    mkdir(plain.c_str(), 0777);
    for (int i = 0; i < kNameSpaces; ++i) mkdir((plain + "/ns" + std::to_string(i)).c_str(), 0777);
    // Both trees are filled before any measurement, so every benchmark finds
    // its files whatever the order, and writes on both sides replace files
    // that exist; sync() keeps this burst's writeback out of the figures.
    for (int i = 0; i < kNameSpaces; ++i)
      for (int j = 0; j < kObjectsPerNameSpace; ++j)
        if (!PlainWrite(i, Name(j)) || !SyncSet(i, Name(j))) std::abort();
    sync();
  }
  ~Fixture() {
    h.library.Stop();
    nftw(
        dir.c_str(),
        [](const char* p, const struct stat*, int, struct FTW*) { return std::remove(p); }, 16,
        FTW_DEPTH | FTW_PHYS);
  }
  std::string PlainPath(int i, int j) const { return PlainPath(i, Name(j)); }
  std::string PlainPath(int i, const std::string& name) const {
    return plain + "/ns" + std::to_string(i) + "/" + name;
  }
  bool PlainWrite(int i, const std::string& name) const {
    int fd = open(PlainPath(i, name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0664);
    bool written =
        fd >= 0 && write(fd, kValue.data(), kValue.size()) == static_cast<ssize_t>(kValue.size());
    if (fd >= 0) close(fd);
    return written;
  }
  // Removes a file of both trees, the object through the store.
  bool Remove(int i, const std::string& name) {
    return unlink(PlainPath(i, name).c_str()) == 0 &&
           t->SI_SetPersistentDataSync(h.Handle(), NameSpace(i).c_str(), name.c_str(), nullptr,
                                       0) == 1;
  }
  bool SyncSet(int i, const std::string& name) {
    return t->SI_SetPersistentDataSync(h.Handle(), NameSpace(i).c_str(), name.c_str(), Value(),
                                       kValue.size()) == 1;
  }

  std::string dir, plain;
  vzh::Harness h;
  SI_DataAccessFncs* t = nullptr;
};

Fixture& F() {
  static Fixture fixture;
  return fixture;
}

template <class Op>
void ForEachObject(benchmark::State& state, Op op) {
  for (auto _ : state) {
    for (int i = 0; i < kNameSpaces; ++i)
      for (int j = 0; j < kObjectsPerNameSpace; ++j) op(i, j);
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}

// Queues one namespace's batch of requests, then one tick carries it out.
template <class Queue>
void ForEachBatch(benchmark::State& state, Queue queue) {
  Fixture& f = F();
  int answered = 0;
  f.h.engine.onSharedObjectDone = [&](unsigned long, unsigned long, int status) {
    if (status == 1 || status == 2 || status == 4) ++answered;
  };
  for (auto _ : state) {
    for (int i = 0; i < kNameSpaces; ++i) {
      for (int j = 0; j < kObjectsPerNameSpace; ++j) queue(i, j);
      f.h.Tick();
    }
  }
  f.h.engine.onSharedObjectDone = nullptr;
  f.h.engine.ClearRecords();
  if (answered != state.iterations() * kObjects) state.SkipWithError("a request failed");
  state.SetItemsProcessed(state.iterations() * kObjects);
}

void BM_PlainWrite(benchmark::State& state) {
  ForEachObject(state, [&](int i, int j) {
    if (!F().PlainWrite(i, Name(j))) state.SkipWithError("plain write failed");
  });
}

// The same writes made safe against a crash the way the store makes them:
// a scratch file renamed over the object.
void BM_PlainAtomicWrite(benchmark::State& state) {
  Fixture& f = F();
  std::string scratch = f.plain + "/.scratch";
  ForEachObject(state, [&](int i, int j) {
    int fd = open(scratch.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0664);
    if (fd < 0 || write(fd, kValue.data(), kValue.size()) != static_cast<ssize_t>(kValue.size()))
      state.SkipWithError("plain write failed");
    close(fd);
    if (rename(scratch.c_str(), f.PlainPath(i, j).c_str()) != 0)
      state.SkipWithError("rename failed");
  });
}

void BM_PlainStat(benchmark::State& state) {
  Fixture& f = F();
  ForEachObject(state, [&](int i, int j) {
    struct stat st;
    if (stat(f.PlainPath(i, j).c_str(), &st) != 0) state.SkipWithError("plain stat failed");
  });
}

void BM_PlainRead(benchmark::State& state) {
  Fixture& f = F();
  char buffer[1024];
  ForEachObject(state, [&](int i, int j) {
    int fd = open(f.PlainPath(i, j).c_str(), O_RDONLY);
    if (fd < 0 || read(fd, buffer, sizeof buffer) != static_cast<ssize_t>(sizeof buffer))
      state.SkipWithError("plain read failed");
    close(fd);
  });
}

void BM_SyncSet(benchmark::State& state) {
  ForEachObject(state, [&](int i, int j) {
    if (!F().SyncSet(i, Name(j))) state.SkipWithError("set failed");
  });
}

// Seconds of wall time that `loop` takes.
template <class Loop>
double Timed(Loop loop) {
  auto start = std::chrono::steady_clock::now();
  loop();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The synchronous writes and the plain loop taken in turns, one namespace's
// 100 files at a time, alternating which goes first: on a shared machine the
// disk's load changes from second to second, and only turns this short see
// the same conditions. "ratio" is the store's time over the plain loop's.
// Argument 0 replaces the existing files; 1 writes new ones in every pass,
// where each store write also replaces the size record. New files are
// removed after each pass, untimed, so no other benchmark finds more files.
void BM_SyncSetAgainstPlainWrite(benchmark::State& state) {
  Fixture& f = F();
  double plain = 0, store = 0;
  bool failed = false;
  for (auto _ : state) {
    const std::string prefix = state.range(0) == 0 ? "" : "new_";
    for (int i = 0; i < kNameSpaces; ++i) {
      auto plainTurn = [&] {
        for (int j = 0; j < kObjectsPerNameSpace; ++j) failed |= !f.PlainWrite(i, prefix + Name(j));
      };
      auto storeTurn = [&] {
        for (int j = 0; j < kObjectsPerNameSpace; ++j) failed |= !f.SyncSet(i, prefix + Name(j));
      };
      if (i % 2 == 0) {
        plain += Timed(plainTurn);
        store += Timed(storeTurn);
      } else {
        store += Timed(storeTurn);
        plain += Timed(plainTurn);
      }
    }
    if (!prefix.empty()) {
      state.PauseTiming();
      for (int i = 0; i < kNameSpaces; ++i)
        for (int j = 0; j < kObjectsPerNameSpace; ++j) failed |= !f.Remove(i, prefix + Name(j));
      state.ResumeTiming();
    }
  }
  if (failed) state.SkipWithError("a write failed");
  double objects = static_cast<double>(state.iterations()) * kObjects;
  state.counters["plain_per_s"] = objects / plain;
  state.counters["sync_per_s"] = objects / store;
  state.counters["ratio"] = store / plain;
}

void BM_SyncSize(benchmark::State& state) {
  Fixture& f = F();
  ForEachObject(state, [&](int i, int j) {
    unsigned long size = 0;
    if (!f.t->SI_GetPersistentDataSizeSync(f.h.Handle(), NameSpace(i).c_str(), Name(j).c_str(),
                                           &size) ||
        size != kValue.size())
      state.SkipWithError("size failed");
  });
}

void BM_SyncGet(benchmark::State& state) {
  Fixture& f = F();
  unsigned char buffer[1024];
  ForEachObject(state, [&](int i, int j) {
    unsigned long length = sizeof buffer;
    if (!f.t->SI_GetPersistentDataSync(f.h.Handle(), NameSpace(i).c_str(), Name(j).c_str(), buffer,
                                       &length) ||
        length != sizeof buffer)
      state.SkipWithError("get failed");
  });
}

void BM_AsyncSet(benchmark::State& state) {
  Fixture& f = F();
  ForEachBatch(state, [&](int i, int j) {
    f.t->SI_SetPersistentData(f.h.Handle(), NameSpace(i).c_str(), Name(j).c_str(), Value(),
                              kValue.size(), j);
  });
}

void BM_AsyncSize(benchmark::State& state) {
  Fixture& f = F();
  ForEachBatch(state, [&](int i, int j) {
    f.t->SI_GetPersistentDataSize(f.h.Handle(), NameSpace(i).c_str(), Name(j).c_str(), j);
  });
}

void BM_AsyncGet(benchmark::State& state) {
  Fixture& f = F();
  static unsigned char buffers[kObjectsPerNameSpace][1024];
  ForEachBatch(state, [&](int i, int j) {
    f.t->SI_GetPersistentData(f.h.Handle(), NameSpace(i).c_str(), Name(j).c_str(), buffers[j],
                              sizeof buffers[j], j);
  });
}

// Rates are per second of wall time: the engine thread waits for the disk too.
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PlainAtomicWrite)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_SyncSet)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_SyncSetAgainstPlainWrite)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK(BM_AsyncSet)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PlainStat)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_SyncSize)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_AsyncSize)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_SyncGet)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_AsyncGet)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
