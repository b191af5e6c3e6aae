// URL stream throughput over loopback: CPU time of the library against
// curl's (`curl -o /dev/null`) for one stream of 5, 20 and 200 MiB, and many
// concurrent streams at once.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "../Spread.h"
#include "harness/ServerProcess.h"
#include "harness/StreamFixtures.h"

extern char** environ;

namespace vz {


namespace {

double CpuSeconds(int who) {
  struct rusage usage;
  getrusage(who, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU seconds that `curl -s -o /dev/null URL` spends on the same stream.
double CurlCpuSeconds(const std::string& url) {
  double before = CpuSeconds(RUSAGE_CHILDREN);
  std::string args[] = {"curl", "-s", "-o", "/dev/null", url};
  char* argv[] = {&args[0][0], &args[1][0], &args[2][0], &args[3][0], &args[4][0], nullptr};
  pid_t pid;
  if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv, environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? CpuSeconds(RUSAGE_CHILDREN) - before : -1;
}

// The process's peak resident size is reset here, so a peak measured later
// belongs to what ran since, not to an earlier benchmark of the same run.
bool ResetPeakRss() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.close();
  return !clear.fail();
}

double StatusMB(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string name;
  double kB = -1;
  while (status >> name) {
    if (name == field + ":") {
      status >> kB;
      break;
    }
    status.ignore(1 << 10, '\n');
  }
  return kB / 1024.0;
}

// Ticks back to back while callbacks arrive; when two ticks brought
// nothing, waits 50 microseconds instead of spinning.
void TickUntilAllClosed(vzh::Harness& h, vzh::StreamEngine& streams, int count) {
  auto allClosed = [&] {
    for (unsigned short id = 1; id <= count; ++id)
      if (!streams.Sink(id).closed) return false;
    return true;
  };
  while (!allClosed()) {
    long before = streams.Events();
    h.Tick(2);
    if (streams.Events() == before) usleep(50);
  }
}

// CPU seconds of this process while the library delivers one stream of
// `size` bytes, every 4096th byte checked; -1 when it failed.
double LibraryCpuSeconds(benchmark::State& state, const std::string& url, size_t size) {
  vzh::Harness h;
  if (!h.Start()) {
    state.SkipWithError(h.library.Error().c_str());
    return -1;
  }
  vzh::StreamEngine streams(h.engine);
  vzh::StreamSink& sink = streams.Sink(1);
  sink.capacity = 64 << 10;
  size_t offset = 0;
  bool sampleOk = true;
  sink.onData = [&](const unsigned char* bytes, size_t count) {
    for (size_t i = (4096 - offset % 4096) % 4096; i < count; i += 4096)
      sampleOk = sampleOk && bytes[i] == vzh::PatternByte(offset + i);
    offset += count;
  };
  vzh::UrlInfo info = vzh::UrlInfo::FromURL(url);
  double start = CpuSeconds(RUSAGE_SELF);
  vzh::OpenStream(h, 1, info);
  TickUntilAllClosed(h, streams, 1);
  double spent = CpuSeconds(RUSAGE_SELF) - start;
  h.library.Stop();
  if (sink.received != size || sink.status != 200 || !sampleOk) {
    state.SkipWithError("stream incomplete or wrong");
    return -1;
  }
  return spent;
}

// One stream of range(0) MiB through the library and through curl, in
// alternating pairs (the library first in even pairs, curl in odd ones).
// ratio_to_curl compares with the whole curl process; ratio_to_curl_transfer
// with curl less its start-up (the CPU of fetching an empty body), which
// matters for small streams.
void BM_StreamAgainstCurl(benchmark::State& state) {
  const size_t kSize = static_cast<size_t>(state.range(0)) << 20;
  const int kPairs = 7;
  vzh::ServerProcess server;
  if (!server.Start(vzh::NetScript("http_server.py"))) return state.SkipWithError(server.Error().c_str());
  std::string url = server.URL("/data?size=" + std::to_string(kSize));
  std::string emptyURL = server.URL("/data?size=0");
  for (auto _ : state) {
    std::vector<double> library, curl, ratio, transferRatio;
    for (int pair = 0; pair < kPairs; ++pair) {
      double ours = -1, theirs = -1;
      if (pair % 2 == 0) {
        ours = LibraryCpuSeconds(state, url, kSize);
        theirs = CurlCpuSeconds(url);
      } else {
        theirs = CurlCpuSeconds(url);
        ours = LibraryCpuSeconds(state, url, kSize);
      }
      // curl's start-up, which the library's figure does not contain.
      double startUp = CurlCpuSeconds(emptyURL);
      if (ours < 0) return;
      if (theirs <= 0 || startUp < 0) return state.SkipWithError("curl did not fetch the stream");
      library.push_back(ours * 1000);
      curl.push_back(theirs * 1000);
      ratio.push_back(ours / theirs);
      transferRatio.push_back(theirs > startUp ? ours / (theirs - startUp) : 0);
    }
    ReportSpread(state, "library_cpu_ms", library);
    ReportSpread(state, "curl_cpu_ms", curl);
    ReportSpread(state, "ratio_to_curl", ratio);
    ReportSpread(state, "ratio_to_curl_transfer", transferRatio);
  }
  state.SetBytesProcessed(static_cast<int64_t>(kSize) * kPairs * 2);
}
BENCHMARK(BM_StreamAgainstCurl)
    ->Arg(5)
    ->Arg(20)
    ->Arg(200)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ManyConcurrentStreams(benchmark::State& state) {
  const int kStreams = 100;
  const size_t kSize = 2u << 20;
  vzh::ServerProcess server;
  if (!server.Start(vzh::NetScript("http_server.py"))) return state.SkipWithError(server.Error().c_str());
  if (!ResetPeakRss()) return state.SkipWithError("cannot reset the peak resident size");
  double before = StatusMB("VmRSS");
  for (auto _ : state) {
    vzh::Harness h;
    if (!h.Start()) return state.SkipWithError(h.library.Error().c_str());
    vzh::StreamEngine streams(h.engine);
    std::vector<vzh::UrlInfo> infos(kStreams + 1);
    // Bytes are checked as they arrive and not kept, so the peak memory is
    // the library's own.
    std::vector<bool> bytesOk(kStreams + 1, true);
    for (unsigned short id = 1; id <= kStreams; ++id) {
      vzh::StreamSink& sink = streams.Sink(id);
      sink.capacity = 16 << 10;
      sink.onData = [&sink, &bytesOk, id](const unsigned char* bytes, size_t count) {
        size_t offset = sink.received - count;
        for (size_t i = 0; i < count && bytesOk[id]; ++i) bytesOk[id] = bytes[i] == vzh::PatternByte(offset + i);
      };
      infos[id] = vzh::UrlInfo::FromURL(server.URL("/data?size=" + std::to_string(kSize)));
      vzh::OpenStream(h, id, infos[id]);
    }
    TickUntilAllClosed(h, streams, kStreams);
    state.PauseTiming();
    int correct = 0;
    for (unsigned short id = 1; id <= kStreams; ++id) {
      const vzh::StreamSink& s = streams.Sink(id);
      correct += s.status == 200 && s.received == kSize && bytesOk[id];
    }
    if (correct != kStreams) state.SkipWithError("some streams incomplete or wrong");
    state.counters["streams_correct"] = correct;
    state.ResumeTiming();
    h.library.Stop();
  }
  state.counters["rss_before_MB"] = before;
  state.counters["peak_rss_MB"] = StatusMB("VmHWM");
  state.SetBytesProcessed(static_cast<int64_t>(kSize) * kStreams * state.iterations());
}
BENCHMARK(BM_ManyConcurrentStreams)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

}  // namespace vz

BENCHMARK_MAIN();
