// Loading decoder libraries by codec and handing their instances to the
// engine, against the stand-in libsorenson.so and libon2.so.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "StandInDecoder.h"
#include "android/log.h"
#include "harness/RecordingHost.h"
#include "si/SIInterface.h"
#include "video/VideoDecoders.h"

namespace vz {

// A decoy in the main program's global scope: a loader asked for the empty
// name returns the main program, where this would be found.
static int g_decoyCalls = 0;
// C linkage and default visibility let dlsym find this under its plain name. It refuses the
// registration and counts the call, so a loader that reaches the main program by mistake leaves a
// trace in g_decoyCalls.
extern "C" __attribute__((visibility("default"))) int RegisterComponents(IRegistrationBroker*) {
  ++g_decoyCalls;
  return kComponentInvalid;
}

namespace {

class DecoderLoading : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* path = std::getenv("LD_LIBRARY_PATH");
    // The loader takes its search path from the environment at program start, so setting the
    // variable here would be too late. A failed assertion in SetUp also keeps the test body from
    // running.
    ASSERT_TRUE(path != nullptr && std::string(path).find(VZ_STANDARD_DECODERS) != std::string::npos)
        << "run through ctest, or with LD_LIBRARY_PATH=" VZ_STANDARD_DECODERS;
    // Lines are kept as priority, space, text, for example "4 codecType=kVP6Codec", where 4 is
    // Android's information level.
    vz::androidlog::SetCapture([this](int prio, const std::string& tag, const std::string& text) {
      if (tag == "morvavideo") codecLines.push_back(std::to_string(prio) + " " + text);
    });
  }
  // The capture function holds a pointer to this fixture, so it has to be removed before the
  // fixture is destroyed.
  void TearDown() override { vz::androidlog::SetCapture({}); }

  IVideoDecompressorInstance* Create(unsigned long codec, void* context = nullptr) {
    return SIInterface::SI_NativeVideoCreateDecompressor(&handle, context, codec);
  }
  void Destroy(IVideoDecompressorInstance* instance) {
    SIInterface::SI_NativeVideoDestroyDecompressor(&handle, instance);
  }
  // The counters of a stand-in library that is already loaded.
  static const StandInStats* Stats(const char* library) {
    // RTLD_NOLOAD returns a handle only if the library is already in the process, so asking for
    // counters cannot load a decoder and disturb what is being tested.
    void* dl = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
    if (dl == nullptr) return nullptr;
    auto stats = reinterpret_cast<StandInStatsFn>(dlsym(dl, "StandInDecoderStats"));
    // This gives back only the reference taken above. The counters live in the library, so the
    // returned pointer is good for as long as something else keeps it loaded.
    dlclose(dl);
    return stats != nullptr ? stats() : nullptr;
  }
  static void* ContextOf(IVideoDecompressorInstance* instance) {
    return reinterpret_cast<StandInInstance*>(instance)->context;
  }

  vzh::RecordingHost host;
  VZ_Object handle{nullptr, &host};
  std::vector<std::string> codecLines;
};

TEST_F(DecoderLoading, DecompressorsOfOneCodecShareTheLibraryAndItsComponent) {
  // Only the addresses matter: they are two distinct contexts to recognise later.
  int first = 0, second = 0;
  IVideoDecompressorInstance* a = Create(kVP6Codec, &first);
  ASSERT_NE(a, nullptr);
  PlatformDynamicLibrary_VideoDecompressor* object = VideoDecompressorFor(kVP6Codec);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->RefCount(), 1);
  IVideoDecompressorInstance* b = Create(kVP6Codec, &second);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(VideoDecompressorFor(kVP6Codec), object);
  EXPECT_EQ(object->RefCount(), 2);

  const StandInStats* on2 = Stats("libon2.so");
  ASSERT_NE(on2, nullptr);
  EXPECT_EQ(on2->factoryCalls, 1);
  EXPECT_EQ(on2->starts, 1);
  // The decoder saw each call's context; none is left behind.
  EXPECT_EQ(ContextOf(a), &first);
  EXPECT_EQ(ContextOf(b), &second);
  EXPECT_EQ(object->Framework().m_context, nullptr);

  // Going from 2 to 1 keeps the component, so releases stays 0. Going from 1 to 0 drops the shared
  // object and releases becomes 1.
  Destroy(a);
  EXPECT_EQ(object->RefCount(), 1);
  EXPECT_EQ(on2->releases, 0);
  EXPECT_EQ(on2->liveInstances, 1);
  Destroy(b);
  EXPECT_EQ(VideoDecompressorFor(kVP6Codec), nullptr);
  EXPECT_EQ(on2->releases, 1);
  EXPECT_EQ(on2->liveInstances, 0);

  // The next create builds a new object on the library that stayed loaded.
  IVideoDecompressorInstance* c = Create(kVP6Codec);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(Stats("libon2.so"), on2);
  // The counters go on from 1 to 2 instead of starting again, because the library's data outlived
  // the first object.
  EXPECT_EQ(on2->factoryCalls, 2);
  EXPECT_EQ(on2->starts, 2);
  Destroy(c);
  EXPECT_EQ(on2->releases, 2);
}

TEST_F(DecoderLoading, EachCodecLoadsItsOwnLibraryWithItsOwnCount) {
  IVideoDecompressorInstance* vp6 = Create(kVP6Codec);
  IVideoDecompressorInstance* h263 = Create(kH263Codec);
  ASSERT_NE(vp6, nullptr);
  ASSERT_NE(h263, nullptr);
  EXPECT_EQ(vp6->functions->codecType(vp6, 0), static_cast<unsigned long>(kVP6Codec));
  EXPECT_EQ(h263->functions->codecType(h263, 0), static_cast<unsigned long>(kH263Codec));
  ASSERT_NE(VideoDecompressorFor(kVP6Codec), VideoDecompressorFor(kH263Codec));
  EXPECT_EQ(VideoDecompressorFor(kVP6Codec)->RefCount(), 1);
  EXPECT_EQ(VideoDecompressorFor(kH263Codec)->RefCount(), 1);
  const StandInStats* on2 = Stats("libon2.so");
  const StandInStats* sorenson = Stats("libsorenson.so");
  ASSERT_NE(on2, nullptr);
  ASSERT_NE(sorenson, nullptr);
  EXPECT_NE(on2, sorenson);

  // Destroy is given no codec, yet only the H.263 side may be released; the VP6 object keeps its
  // count.
  Destroy(h263);
  EXPECT_EQ(sorenson->releases, 1);
  EXPECT_EQ(on2->releases, 0);
  EXPECT_NE(VideoDecompressorFor(kVP6Codec), nullptr);
  Destroy(vp6);
  EXPECT_EQ(on2->releases, 1);
}

TEST_F(DecoderLoading, CodecChoiceIsLoggedAndUnservedCodecsAreReported) {
  struct Case {
    unsigned long codec;
    const char* line;
    bool served;
  } cases[] = {
      {kVP6Codec, "4 codecType=kVP6Codec", true},
      {kH263Codec, "4 codecType=kH263Codec", true},
      {kH264Codec, "4 codecType=kH264Codec", false},
      {5, "4 codecType=kH264Codec", false},
      {0, "4 codecType=kH264Codec", false},
  };
  // Each round starts with empty records, so the comparisons are exact: one log line per create,
  // and one notifyError(3) for an unserved codec but no host call for a served one. The values 5
  // and 0 are logged as kH264Codec, so that line does not prove that H.264 was asked for.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codec);
    host.ClearRecords();
    codecLines.clear();
    IVideoDecompressorInstance* instance = Create(c.codec);
    EXPECT_EQ(instance != nullptr, c.served);
    EXPECT_EQ(codecLines, std::vector<std::string>{c.line});
    std::vector<std::string> expected;
    if (!c.served) expected.push_back("notifyError(3)");
    EXPECT_EQ(host.Calls(), expected);
    // A failed create must not leave an object behind that a later create of the same codec would
    // find.
    EXPECT_EQ(VideoDecompressorFor(c.codec) != nullptr, c.served);
    if (instance != nullptr) Destroy(instance);
  }
}

TEST_F(DecoderLoading, H264FailsWithoutOpeningTheMainProgram) {
  // The decoy is reachable the way the empty name would reach it.
  void* self = dlopen(nullptr, RTLD_NOW);
  ASSERT_EQ(dlsym(self, "RegisterComponents"), reinterpret_cast<void*>(&RegisterComponents));
  dlclose(self);

  testing::internal::CaptureStdout();
  EXPECT_EQ(Create(kH264Codec), nullptr);
  std::string out = testing::internal::GetCapturedStdout();
  // A count of zero means something only because the lookup above showed that the decoy can be
  // found.
  EXPECT_EQ(g_decoyCalls, 0);
  EXPECT_EQ(VideoDecompressorFor(kH264Codec), nullptr);
  EXPECT_NE(out.find("error :"), std::string::npos) << out;
}

// A decompressor object whose library is one of the faulty stand-ins.
class VariantDecompressor : public PlatformDynamicLibrary_VideoDecompressor {
 public:
  VariantDecompressor(uint32_t codec, const char* path)
      : PlatformDynamicLibrary_VideoDecompressor(codec, nullptr), m_path(path) {}
  // A null path falls back to the name the base class picks for the codec, which is how the row
  // with codec 9 is tested. The path is kept as a pointer and not copied, so the string must
  // outlive the object.
  const char* GetDllName() const override {
    return m_path != nullptr ? m_path : PlatformDynamicLibrary_VideoDecompressor::GetDllName();
  }
  const char* m_path;
};

TEST_F(DecoderLoading, LibrariesThatCannotServeLeaveNoComponent) {
  struct Case {
    const char* what;
    uint32_t codec;
    const char* path;
    const char* output;
  } cases[] = {
      {"cannot be opened", kVP6Codec, "/nonexistent-folder/libon2.so", "error :"},
      {"lacks RegisterComponents", kVP6Codec, VZ_NO_REGISTER_ON2, ""},
      {"registers twice", kVP6Codec, VZ_REGISTER_TWICE_ON2, "register: -3"},
      {"codec without a library", 9, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VariantDecompressor object(c.codec, c.path);
    testing::internal::CaptureStdout();
    // Called once construction is complete, when the GetDllName override is in effect; inside the
    // base constructor the base version would be used.
    EXPECT_EQ(object.Initialize(), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(object.Component(), nullptr);
    EXPECT_NE(out.find(c.output), std::string::npos) << out;
    // In these rows the failure comes before a component is requested, so the library's factory
    // must not have run.
    EXPECT_EQ(out.find("factory"), std::string::npos) << out;
  }
  // The library is expected to be still loaded although its decompressor object is gone, since
  // RTLD_NOLOAD would otherwise return null.
  void* twice = dlopen(VZ_REGISTER_TWICE_ON2, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(twice, nullptr);
  auto stats = reinterpret_cast<StandInStatsFn>(dlsym(twice, "StandInDecoderStats"))();
  EXPECT_EQ(stats->registerCalls, 2);
  // The first registration succeeded, yet the load as a whole failed: one refused registration is
  // enough to leave no component.
  EXPECT_EQ(stats->registerResults[0], kComponentOk);
  EXPECT_EQ(stats->registerResults[1], kComponentInvalid);
  dlclose(twice);
  EXPECT_EQ(g_decoyCalls, 0);
}

TEST_F(DecoderLoading, GivingBackSomethingUnknownChangesNothing) {
  IVideoDecompressorInstance* held = Create(kVP6Codec);
  ASSERT_NE(held, nullptr);
  // An instance that no decoder library made. Its codecType answers 5, for which no decompressor
  // object exists, so returning it must not lower the VP6 count.
  static const IVideoDecompressorInstanceFunctions kOther = {
      [](IVideoDecompressorInstance*, int) -> unsigned long { return 5; }};
  IVideoDecompressorInstance other{&kOther};
  Destroy(nullptr);
  Destroy(&other);
  EXPECT_EQ(VideoDecompressorFor(kVP6Codec)->RefCount(), 1);
  Destroy(held);
  EXPECT_EQ(VideoDecompressorFor(kVP6Codec), nullptr);
}

// What a child process that holds `held` VP6 instances prints while it exits.
std::string OutputOfExitWith(int held) {
  // The child writes its standard output into this pipe and the parent collects it until the child
  // has gone.
  int out[2];
  if (pipe(out) != 0) return "pipe failed";
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    static IVideoDecompressorInstance* instances[2];  // still reachable at exit
    (void)instances;
    vzh::RecordingHost host;
    VZ_Object handle{nullptr, &host};
    for (int i = 0; i < held; ++i)
      instances[i] = SIInterface::SI_NativeVideoCreateDecompressor(&handle, nullptr, kVP6Codec);
    // Marks where exit begins. The parent cuts away everything before this line, so a release
    // printed earlier cannot be mistaken for one made during exit.
    std::printf("exiting\n");
    // std::exit runs the destructors of static objects and flushes stdio, both of which _exit
    // would skip. It does not destroy the locals host and handle.
    std::exit(0);
  }
  // The parent has to close its own copy of the write end, or read would never report the end of
  // the data and the loop below would hang.
  close(out[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  close(out[0]);
  // Reaps the child so that it does not remain as a zombie.
  waitpid(pid, nullptr, 0);
  size_t exiting = text.find("exiting\n");
  return exiting == std::string::npos ? "child did not get to exit: " + text : text.substr(exiting);
}

TEST_F(DecoderLoading, ProcessExitReleasesTheCountItHolds) {
  // Exit gives back a single count. With one instance held the count goes from 1 to 0 and the
  // component is released; with two it stops at 1 and no release is printed.
  EXPECT_NE(OutputOfExitWith(1).find("[libon2.so] release"), std::string::npos);
  EXPECT_EQ(OutputOfExitWith(2).find("[libon2.so] release"), std::string::npos);
}

}  // namespace

}  // namespace vz
