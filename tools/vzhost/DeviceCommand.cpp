// vzhost device, time and video: the device services and the native video
// decoder loading, driven through the library's tables as the engine does.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "harness/Library.h"
#include "vorazaduz/VideoComponents.h"
#include "vzhost/Command.h"

extern char** environ;

namespace {

bool ParseUnsigned(const std::string& text, unsigned long* value) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  *value = std::strtoul(text.c_str(), nullptr, 10);
  return true;
}

void PrintHostCalls(const vzh::RecordingHost& host, const char* prefix) {
  for (const std::string& call : host.Calls())
    if (call != "setSIInterface()" && call != "getSecondsFromUTC()")
      std::printf("%shost %s\n", prefix, call.c_str());
}

// ---- video

// The stand-in decoder libraries built beside the library, if they are there.
std::string DefaultDecoderFolder() {
  std::string library = vzh::DefaultLibraryPath();
  size_t slash = library.rfind('/');
  std::string folder = (slash == std::string::npos ? std::string(".") : library.substr(0, slash)) +
                       "/videodec/standard";
  struct stat st;
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? folder : std::string();
}

bool LeadsLoaderPath(const std::string& folder) {
  const char* path = std::getenv("LD_LIBRARY_PATH");
  if (path == nullptr) return false;
  std::string first(path);
  first = first.substr(0, first.find(':'));
  return first == folder;
}

// The loader reads its search path when the process starts, so a decoder
// folder takes effect only in a new process image.
int RestartWithLoaderPath(const std::string& folder, const vzhost::Args& args) {
  const char* old = std::getenv("LD_LIBRARY_PATH");
  std::string path = folder + (old != nullptr && *old != '\0' ? ":" + std::string(old) : "");
  setenv("LD_LIBRARY_PATH", path.c_str(), 1);
  std::vector<std::string> words = {"vzhost", "video"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(&w[0]);
  argv.push_back(nullptr);
  execv("/proc/self/exe", argv.data());
  std::perror("vzhost video: cannot restart");
  return 1;
}

int RunVideo(const vzhost::Args& args) {
  vzhost::Args rest = args;
  std::string folder;
  if (vzhost::TakeOption(rest, "--decoders", &folder)) {
    char* absolute = realpath(folder.c_str(), nullptr);
    if (absolute == nullptr) return vzhost::UsageError("video", "no folder '" + folder + "'");
    folder = absolute;
    std::free(absolute);
  } else {
    folder = DefaultDecoderFolder();
  }
  unsigned long codec = 0;
  if (rest.size() != 1) return vzhost::UsageError("video", "expected one codec number");
  if (!ParseUnsigned(rest[0], &codec))
    return vzhost::UsageError("video", "codec must be a number (2 H.263, 4 VP6, 7 H.264)");
  if (!folder.empty() && !LeadsLoaderPath(folder)) return RestartWithLoaderPath(folder, args);

  vzh::Harness h;
  if (!h.Start()) {
    std::fprintf(stderr, "vzhost video: %s\n", h.library.Error().c_str());
    return 1;
  }
  std::printf("decoder folder: %s\n", folder.empty() ? "(loader default)" : folder.c_str());
  const SI_NativeVideoFncs& video = h.library.T().initVideoDllFncsTable;
  h.host.ClearRecords();
  int context = 0;
  std::printf("create decompressor: codec %lu\n", codec);
  std::fflush(stdout);
  IVideoDecompressorInstance* instance =
      video.SI_NativeVideoCreateDecompressor(h.Handle(), &context, codec);
  std::fflush(stdout);
  PrintHostCalls(h.host, "  ");
  if (instance == nullptr) {
    std::printf("no decompressor for codec %lu\n", codec);
    return 1;
  }
  std::printf("instance answers codec %lu\n", instance->functions->codecType(instance, 0));
  std::printf("destroy decompressor\n");
  std::fflush(stdout);
  video.SI_NativeVideoDestroyDecompressor(h.Handle(), instance);
  std::printf("done\n");
  h.library.Stop();
  return 0;
}

// Runs "vzhost video CODEC" in a process of its own (it needs its own loader
// search path); true when its exit status is `expected`.
bool RunVideoChild(const char* codec, int expected) {
  std::fflush(stdout);
  char self[] = "/proc/self/exe";
  char command[] = "video";
  std::string codecWord = codec;
  char* argv[] = {self, command, &codecWord[0], nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, self, nullptr, nullptr, argv, environ) != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == expected;
}

bool DemoVideo() {
  bool vp6 = RunVideoChild("4", 0);
  bool h263 = RunVideoChild("2", 0);
  bool unsupported = RunVideoChild("5", 1);
  std::printf("VP6 %s, H.263 %s, codec 5 refused: %s\n", vp6 ? "ok" : "failed",
              h263 ? "ok" : "failed", unsupported ? "yes" : "no");
  return vp6 && h263 && unsupported;
}

}  // namespace

VZHOST_COMMAND("video", "CODEC [--decoders DIR]  create and destroy a video decompressor "
                        "(2 H.263, 4 VP6, 7 H.264), printing each step",
               RunVideo);
VZHOST_DEMO("video decoders", 60, DemoVideo);
