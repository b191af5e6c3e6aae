// Fifty HTTP streams at once through the built library against the loopback
// server, a third of them dropped mid-body, a third trickled, a third served
// whole, with cancels and seeks from the engine, a reset in the middle of a
// first wave and the release in the middle of a second. Every stream must
// end in a state the stream rules allow, each delivered byte must be the
// resource's byte at that position, and no thread may outlive the release.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "harness/Library.h"
#include "harness/ServerProcess.h"
#include "harness/StreamFixtures.h"

namespace vz {

namespace {

constexpr int kStreams = 50;
constexpr int kCurlPartialFile = 18;  // the server closed before the announced length
constexpr auto kBudget = std::chrono::seconds(40);

enum class Kind { Normal, Drop, Trickle, SlowTrickle };

// One stream as the engine sees it: what it asked for and what it got.
struct Load {
  unsigned short id = 0;
  Kind kind = Kind::Normal;
  unsigned size = 0;
  unsigned dropAt = 0;
  bool seekable = false;
  bool cancelled = false;  // a cancel returned 1: nothing may follow
  // The engine cancels once this many bytes arrived (0: at once, before
  // any response; -1: never).
  long cancelAfter = -1;
  // Where the next delivered byte belongs; a seek moves it.
  unsigned long position = 0;
  unsigned long bytes = 0;
  long mismatches = 0;
  int seeks = 0;
  // Engine callbacks seen when the stream was let go (cancel, reset, release),
  // and whether it had been reported closed by then.
  long eventsWhenLetGo = -1;
  bool closedWhenLetGo = false;
};

// The names of the process's threads, sorted.
std::vector<std::string> Threads() {
  std::vector<std::string> names;
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return names;
  while (dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
    std::string name;
    std::getline(comm, name);
    names.push_back(name);
  }
  closedir(tasks);
  std::sort(names.begin(), names.end());
  return names;
}

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
  return text;
}

class StreamLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("VZ_LOG", "off", 1);  // fifty workers' restart and failure lines
    // A sanitizer runtime may start a thread of its own at the first thread
    // creation; one thread made and joined here puts it in the baseline.
    std::thread([] {}).join();
    threadsBefore = Threads();
    ASSERT_TRUE(server.Start(vzh::NetScript("http_server.py"))) << server.Error();
    ASSERT_TRUE(h.Start()) << h.library.Error();
    started = std::chrono::steady_clock::now();
  }

  // Streams ids first..first+49. `trickleDelay` is the server's pause between
  // pieces in milliseconds; half the trickles of a wave with `slowTrickles`
  // pause 2 s, so that the release finds their transfers running.
  void OpenWave(unsigned short first, int trickleDelay, bool slowTrickles) {
    for (int i = 0; i < kStreams; ++i) {
      Load& s = loads[first + i];
      s.id = static_cast<unsigned short>(first + i);
      s.kind = i % 3 == 0 ? Kind::Normal : i % 3 == 1 ? Kind::Drop : Kind::Trickle;
      if (s.kind == Kind::Trickle && slowTrickles && i % 2 == 0) s.kind = Kind::SlowTrickle;
      s.seekable = s.kind == Kind::Normal && i % 4 == 0;
      if (!s.seekable && i % 5 == 4) s.cancelAfter = 8192;
      if (!s.seekable && i % 10 == 7) s.cancelAfter = 0;
      Open(s, trickleDelay);
      if (s.cancelAfter == 0) CancelDue(s);
    }
  }

  void Open(Load& s, int trickleDelay) {
    std::string path;
    if (s.kind == Kind::Normal) {
      s.size = 40000 + 7919u * s.id;
      path = "/data?size=" + std::to_string(s.size);
    } else if (s.kind == Kind::Drop) {
      s.size = 400000;
      s.dropAt = 30000 + 1000u * s.id;
      path = "/drop?size=400000&at=" + std::to_string(s.dropAt);
    } else {
      s.size = 24000;
      int delay = s.kind == Kind::Trickle ? trickleDelay : 2000;
      path = "/data?size=24000&chunk=2000&delay=" + std::to_string(delay);
    }
    vzh::StreamSink& sink = streams.Sink(s.id);
    sink.capacity = 8192;  // several deliveries per stream, one per tick
    sink.type = s.seekable ? 4 : 0;
    sink.onData = [&s](const unsigned char* data, size_t count) {
      for (size_t i = 0; i < count; ++i) s.mismatches += data[i] != vzh::PatternByte(s.position + i);
      s.position += count;
      s.bytes += count;
    };
    infos[s.id] = vzh::UrlInfo::FromURL(server.URL(path));
    ASSERT_EQ(vzh::OpenStream(h, s.id, infos[s.id]), 1) << path;
  }

  long Events(const Load& s) {
    const vzh::StreamSink& sink = streams.Sink(s.id);
    return sink.dataCalls + (sink.opened ? 1 : 0) + (sink.closed ? 1 : 0);
  }

  void CancelDue(Load& s) {
    bool due = s.cancelAfter >= 0 && static_cast<long>(s.bytes) >= s.cancelAfter;
    if (!due || s.eventsWhenLetGo >= 0) return;
    s.cancelAfter = -1;
    if (vzh::CancelStream(h, s.id) == 1) {
      s.cancelled = true;
      Mark(s);
    }
  }

  // One round of engine work: the cancels that are due, then two ticks.
  void Step() {
    for (auto& [id, s] : loads) CancelDue(s);
    long before = streams.Events();
    h.Tick(2);
    ++ticks;
    if (streams.Events() == before) usleep(1000);
  }

  template <class Pred>
  bool RunUntil(Pred done) {
    while (!done()) {
      if (std::chrono::steady_clock::now() - started > kBudget) return false;
      Step();
    }
    return true;
  }

  // A stream is settled once it needs nothing more from the engine.
  bool Settled(const Load& s) {
    const vzh::StreamSink& sink = streams.Sink(s.id);
    if (s.cancelled || sink.closed) return true;
    return s.seekable && s.position == s.size;
  }
  bool WaveSettled(unsigned short first, bool alsoTrickles) {
    for (int i = 0; i < kStreams; ++i) {
      const Load& s = loads.at(first + i);
      bool trickle = s.kind == Kind::Trickle || s.kind == Kind::SlowTrickle;
      if ((alsoTrickles || !trickle) && s.kind != Kind::SlowTrickle && !Settled(s)) return false;
    }
    return true;
  }

  // Seeks every held seekable stream of the wave back to a third of its
  // length and checks that a seek past the downloaded bytes is refused.
  void SeekHeld(unsigned short first) {
    for (int i = 0; i < kStreams; ++i) {
      Load& s = loads.at(first + i);
      if (!s.seekable || s.position != s.size) continue;
      vzh::StreamSink& sink = streams.Sink(s.id);
      EXPECT_EQ(vzh::StreamBytesLoaded(h, s.id), s.size);
      EXPECT_EQ(vzh::SeekStream(h, s.id, s.size + 1, sink.FreshBuffer()), 0);
      ASSERT_EQ(vzh::SeekStream(h, s.id, s.size / 3, sink.FreshBuffer()), 1);
      s.position = s.size / 3;
      ++s.seeks;
    }
  }

  void Mark(Load& s) {
    s.eventsWhenLetGo = Events(s);
    s.closedWhenLetGo = streams.Sink(s.id).closed;
  }
  void LetGo(unsigned short first) {
    for (int i = 0; i < kStreams; ++i) {
      Load& s = loads.at(first + i);
      if (s.eventsWhenLetGo < 0) Mark(s);
    }
  }

  // The end states the stream rules allow, by kind and by what the engine did.
  void CheckEndState(const Load& s, bool wasReset) {
    SCOPED_TRACE("stream " + std::to_string(s.id));
    const vzh::StreamSink& sink = streams.Sink(s.id);
    EXPECT_EQ(s.mismatches, 0);
    EXPECT_LE(s.position, s.size);
    long after = Events(s) - s.eventsWhenLetGo;
    if (s.cancelled) {
      // Silent from the cancel on, unless the transfer failed before the
      // worker saw the cancel: that failure is still reported, once.
      bool failedLate = after == 1 && sink.closed && sink.success == 0;
      EXPECT_TRUE(after == 0 || failedLate) << after << " callbacks after the cancel";
      return;
    }
    if (s.kind == Kind::SlowTrickle) {
      EXPECT_FALSE(sink.closed);  // released while its transfer ran
      EXPECT_GT(s.bytes, 0u);
      return;
    }
    if (wasReset) {
      // Discarded: silent from then on; a stream closed before stands.
      EXPECT_EQ(after, 0) << "a callback after the reset";
      if (!s.closedWhenLetGo) return;
    }
    if (s.seekable) {
      EXPECT_FALSE(sink.closed);  // held for seeking, never reported closed
      EXPECT_EQ(s.position, s.size);
      EXPECT_EQ(s.bytes, s.size + (s.size - s.size / 3) * s.seeks);
    } else if (s.kind == Kind::Drop) {
      EXPECT_TRUE(sink.closed);
      EXPECT_EQ(sink.success, 0);
      EXPECT_EQ(sink.status, kCurlPartialFile);
      EXPECT_LE(s.bytes, s.dropAt);
    } else {
      EXPECT_TRUE(sink.closed);
      EXPECT_EQ(sink.success, 1);
      EXPECT_EQ(sink.status, 200);
      EXPECT_EQ(s.bytes, s.size);
    }
  }

  const char* EndOf(const Load& s, bool wasReset) {
    const vzh::StreamSink& sink = streams.Sink(s.id);
    if (s.cancelled) return "cancelled";
    if (wasReset && !s.closedWhenLetGo) return "reset";
    if (!sink.closed) return "held or released";
    return sink.success ? "complete" : "failed";
  }

  std::vector<std::string> threadsBefore;
  int ticks = 0;
  std::chrono::steady_clock::time_point started;
  vzh::ServerProcess server;
  vzh::Harness h;
  vzh::StreamEngine streams{h.engine};
  std::map<unsigned short, Load> loads;
  std::map<unsigned short, vzh::UrlInfo> infos;
};

TEST_F(StreamLoad, FaultyServerCancelsSeeksResetAndRelease) {
  // First wave: run until the normal and dropped streams are settled, seek
  // the held ones, then reset while trickles and the seeks' deliveries run.
  OpenWave(1, 400, false);
  ASSERT_TRUE(RunUntil([&] { return WaveSettled(1, false); })) << "first wave did not settle";
  SeekHeld(1);
  h.Tick(2);
  LetGo(1);
  h.library.Reset();

  // Second wave on the same registry, to the end of its fast streams; the
  // held streams are sought and drained again, then everything is released.
  OpenWave(51, 40, true);
  ASSERT_TRUE(RunUntil([&] { return WaveSettled(51, true); })) << "second wave did not settle";
  SeekHeld(51);
  ASSERT_TRUE(RunUntil([&] { return WaveSettled(51, true); })) << "seeks were not delivered";
  LetGo(51);
  h.library.Stop();
  std::vector<std::string> threadsAfter = Threads();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  unsigned long bytes = 0;
  std::map<std::string, int> ends;
  for (const auto& [id, s] : loads) {
    CheckEndState(s, id <= kStreams);
    bytes += s.bytes;
    ++ends[EndOf(s, id <= kStreams)];
  }
  EXPECT_EQ(Joined(threadsAfter), Joined(threadsBefore)) << "threads outlived the release";
  // The scenario reached every kind of ending it is meant to test.
  for (const char* end : {"cancelled", "reset", "complete", "failed", "held or released"})
    EXPECT_GT(ends[end], 0) << end;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf(
      "stream load: %zu streams, %lu bytes checked, %d engine rounds, %.2f s, "
      "peak RSS %ld KiB\n",
      loads.size(), bytes, ticks, seconds, usage.ru_maxrss);
  for (const auto& [end, count] : ends) std::printf("  %s: %d\n", end.c_str(), count);
}

}  // namespace

}  // namespace vz
