// An engine may cancel a stream, reset the library or release it from inside
// any of its stream callbacks. None of that may hang the tick, reach a
// destroyed request, or bring a callback for a stream that was let go. Live
// transfers run around the stream the engine acts on, so workers are busy
// and need the registry's lock while the tick that made the callback holds it.
#include <functional>

#include "StreamSupport.h"

namespace vz {

namespace {

enum class Callback { Opened, FinalURL, DataLoaded, Closed };
enum class Action { Cancel, Reset, Release };

struct Case {
  Callback callback;
  Action action;
  bool network;  // the stream acted on: http:// or file://
};

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  const char* callbacks[] = {"Opened", "FinalURL", "DataLoaded", "Closed"};
  const char* actions[] = {"Cancel", "Reset", "Release"};
  return std::string(actions[static_cast<int>(info.param.action)]) + "In" +
         callbacks[static_cast<int>(info.param.callback)] + (info.param.network ? "Http" : "File");
}

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (Callback callback : {Callback::Opened, Callback::FinalURL, Callback::DataLoaded, Callback::Closed})
    for (Action action : {Action::Cancel, Action::Reset, Action::Release})
      for (bool network : {true, false}) cases.push_back({callback, action, network});
  return cases;
}

const unsigned short kTarget = 1;
const size_t kTargetSize = 200000;

class CallbackReentry : public nettest::StreamTest, public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    StreamTest::SetUp();
    StartServer();
  }

  // Runs `act` once, inside the first call of `callback` for the target,
  // after the engine's sink has taken what the call brought.
  void ActInside(Callback callback, std::function<void()> act) {
    auto once = [this, act](unsigned short id) {
      if (id != kTarget || acted) return;
      acted = true;
      callsAtAction = h.engine.Calls().size();
      act();
    };
    vzh::RecordingEngine& e = h.engine;
    switch (callback) {
      case Callback::Opened: {
        auto inner = e.onUrlStreamOpened;
        e.onUrlStreamOpened = [inner, once](unsigned short id, StreamHeaderSet* set, short* reply) {
          EI_NetworkBufferInfo* buffer = inner(id, set, reply);
          once(id);
          return buffer;  // a buffer even after cancelling: the library must not use it
        };
        break;
      }
      case Callback::FinalURL: {
        auto inner = e.onUrlStreamFinalURL;
        e.onUrlStreamFinalURL = [inner, once](unsigned short id, const char* url, int urlClass) {
          inner(id, url, urlClass);
          once(id);
        };
        break;
      }
      case Callback::DataLoaded: {
        auto inner = e.onUrlStreamDataLoaded;
        e.onUrlStreamDataLoaded = [inner, once](unsigned short id, EI_NetworkBufferInfo* filled) {
          EI_NetworkBufferInfo* next = inner(id, filled);
          once(id);
          return next;
        };
        break;
      }
      case Callback::Closed: {
        auto inner = e.onUrlStreamClosed;
        e.onUrlStreamClosed = [inner, once](unsigned short id, int success, int status) {
          inner(id, success, status);
          once(id);
        };
        break;
      }
    }
  }

  // A long transfer opened before the target and a file stream and a short
  // transfer after it, so the target sits inside the list.
  void OpenStreams(bool networkTarget) {
    for (unsigned short id : {2, 3, 4}) Sink(id).capacity = 8192;
    Sink(kTarget).capacity = 16384;
    ASSERT_EQ(Open(2, server.URL("/data?size=8000000&chunk=8192&delay=10")), 1);
    std::string target = networkTarget ? server.URL("/data?size=" + std::to_string(kTargetSize) + "&chunk=16384&delay=2")
                                       : "file://" + WriteFile("target", kTargetSize);
    ASSERT_EQ(Open(kTarget, target), 1);
    ASSERT_EQ(Open(3, "file://" + WriteFile("other", 300000)), 1);
    ASSERT_EQ(Open(4, server.URL("/data?size=300000&chunk=8192&delay=1")), 1);
  }

  int TargetCalls() {
    int n = 0;
    for (const std::string& call : h.engine.Calls())
      n += call.find("(" + std::to_string(kTarget) + ")") != std::string::npos ||
                   call.find("(" + std::to_string(kTarget) + ",") != std::string::npos
               ? 1
               : 0;
    return n;
  }

  bool acted = false;
  size_t callsAtAction = 0;
  int cancelResult = -1;
};

TEST_P(CallbackReentry, TickReturnsAndTheStreamLetGoStaysSilent) {
  const Case& c = GetParam();
  int targetCallsAtAction = 0;
  ActInside(c.callback, [&] {
    targetCallsAtAction = TargetCalls();
    switch (c.action) {
      case Action::Cancel: cancelResult = vzh::CancelStream(h, kTarget); break;
      case Action::Reset: h.library.Reset(); break;
      case Action::Release: h.library.Stop(); break;
    }
  });
  ASSERT_NO_FATAL_FAILURE(OpenStreams(c.network));
  ASSERT_TRUE(TickUntil([&] { return acted; }, 20));

  if (c.action == Action::Cancel) {
    // The stream was already reported closed when its close callback ran.
    EXPECT_EQ(cancelResult, c.callback == Callback::Closed ? 0 : 1);
    EXPECT_EQ(vzh::CancelStream(h, kTarget), 0);
    ASSERT_TRUE(TickUntil([&] { return Sink(3).closed && Sink(4).closed; }, 20));
    h.Tick(10);
    EXPECT_EQ(TargetCalls(), targetCallsAtAction) << "nothing after the call that cancelled";
    for (unsigned short id : {3, 4}) {
      EXPECT_EQ(Sink(id).status, 200) << id;
      EXPECT_EQ(Sink(id).data.size(), 300000u) << id;
      EXPECT_EQ(vzh::FirstPatternMismatch(Sink(id).data), -1) << id;
    }
    return;
  }

  // Reset and release discard every stream: the engine hears nothing more.
  for (int i = 0; i < 30; ++i) {
    h.Tick();
    vzh::SleepMs(2);
  }
  EXPECT_EQ(h.engine.Calls().size(), callsAtAction);
  if (c.action == Action::Release) return;  // the fixture unloads the library

  // After a reset the registry serves new streams, the reused id included.
  Sink(kTarget) = vzh::StreamSink();
  ASSERT_EQ(Open(kTarget, server.URL("/data?size=100000")), 1);
  ASSERT_TRUE(TickUntilClosed(kTarget));
  EXPECT_EQ(Sink(kTarget).status, 200);
  EXPECT_EQ(Sink(kTarget).data.size(), 100000u);
  EXPECT_EQ(vzh::FirstPatternMismatch(Sink(kTarget).data), -1);
}

INSTANTIATE_TEST_SUITE_P(AllCallbacks, CallbackReentry, ::testing::ValuesIn(AllCases()), CaseName);

}  // namespace

}  // namespace vz
