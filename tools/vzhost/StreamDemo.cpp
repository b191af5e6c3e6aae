// Demo scenario: a file:// and an http:// stream, every byte checked.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "harness/StreamFixtures.h"
#include "vzhost/Command.h"
#include "vzhost/Console.h"
#include "vzhost/DemoFiles.h"
#include "vzhost/DemoHttpServer.h"

namespace {

// Runs one stream to its close; true when it succeeded with the expected bytes.
bool Fetch(vzh::Harness& h, vzh::StreamEngine& streams, unsigned short id, const std::string& url,
           size_t size) {
  vzh::UrlInfo info = vzh::UrlInfo::FromURL(url);
  vzh::StreamSink& sink = streams.Sink(id);
  // Set before the stream is opened, so that it already holds when the library delivers its first
  // data.
  sink.capacity = 16384;
  if (vzh::OpenStream(h, id, info) != 1) {
    vzh::Print("%s: not opened\n", url.c_str());
    return false;
  }
  // The count bounds a stream that never closes. A round sleeps half a millisecond only when the
  // tick brought no event, so a busy stream is pumped without pause and a silent one gives up
  // after about 100 seconds of sleep.
  for (int i = 0; i < 200000 && !sink.closed; ++i) {
    long before = streams.Events();
    h.Tick(2);
    if (streams.Events() == before) usleep(500);
  }
  // The size is compared too, so a stream cut short fails even when each byte that arrived is
  // right.
  bool bytesOk = sink.data.size() == size && vzh::FirstPatternMismatch(sink.data) == -1;
  vzh::Print("%s\n  status %d, %zu bytes in %d buffers, Content-Length %s, final URL %s, bytes %s\n",
              url.c_str(), sink.status, sink.data.size(), sink.dataCalls,
              sink.Header("Content-Length").value_or("(absent)").c_str(), sink.finalURL.c_str(),
              bytesOk ? "match" : "DIFFER");
  return sink.closed && sink.success == 1 && bytesOk;
}

bool DemoUrlStreams() {
  const size_t kSize = 300000;
  std::string path = vzh::DemoFile("movie.bin");
  if (path.empty()) return false;
  {
    std::ofstream out(path, std::ios::binary);
    for (size_t i = 0; i < kSize; ++i) out.put(static_cast<char>(vzh::PatternByte(i)));
  }
  vzh::DemoHttpServer server;
  bool ok = server.Start();
  if (!ok) vzh::Print("cannot start the loopback HTTP server\n");
  vzh::Harness h;
  if (ok && !vzh::StartForDemo(h)) ok = false;
  if (ok) {
    vzh::StreamEngine streams(h.engine);
    bool file = Fetch(h, streams, 1, "file://" + path, kSize);
    bool http = Fetch(h, streams, 2, server.URL("/redirect?size=" + std::to_string(kSize)), kSize);
    // Both results are taken before they are combined, so the http stream runs even when the file
    // stream failed.
    ok = file && http;
    h.library.Stop();
  }
  return ok;
}

}  // namespace

VZHOST_DEMO("url streams", 40, DemoUrlStreams);
