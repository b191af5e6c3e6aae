// vzhost device, time and video: the device services and the native video
// decoder loading, driven through the library's tables as the engine does.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "harness/Library.h"
#include "harness/ProcessRun.h"
#include "harness/ReturnStrings.h"
#include "vorazaduz/VideoComponents.h"
#include "vzhost/Command.h"

extern char** environ;

namespace {

bool ParseUnsigned(const std::string& text, unsigned long* value) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  *value = std::strtoul(text.c_str(), nullptr, 10);
  return true;
}

bool ParseSigned(const std::string& text, long long* value) {
  size_t digits = !text.empty() && text[0] == '-' ? 1 : 0;
  if (text.size() == digits || text.find_first_not_of("0123456789", digits) != std::string::npos)
    return false;
  errno = 0;
  *value = std::strtoll(text.c_str(), nullptr, 10);
  return errno == 0;
}

// ---- device

void PrintDeviceTexts(const SI_DeviceControlFncs& d, VZ_Object* handle) {
  unsigned char text[256];
  int result = d.SI_GetLanguage(handle, text);
  std::printf("language: %s (%d)\n", text, result);
  result = d.SI_GetPlatform(handle, text);
  std::printf("platform: %s (%d)\n", text, result);
  result = d.SI_GetDevice(handle, text);
  std::printf("device: %s (%d)\n", text, result);
  result = d.SI_GetDeviceID(handle, text);
  std::printf("device id: %s (%d)\n", text, result);
}

void PrintNetworkInfo(const SI_DeviceControlFncs& d, VZ_Object* handle) {
  for (unsigned short item = 3; item <= 10; ++item) {
    long value = 0;
    int result = d.SI_GetNetworkInfo(handle, item, &value);
    std::printf("network info %u: %ld (%d)\n", item, value, result);
  }
  for (unsigned short item = 0; item <= 4; ++item) {
    vzh::CapturedString text;
    int result = d.SI_GetNetworkInfoString(handle, item, text.Out());
    std::printf("network info string %u: %s (%d)\n", item, text.Shown().c_str(), result);
  }
}

void PrintCallerInfoCycle(const SI_DeviceControlFncs& d, VZ_Object* handle) {
  for (int call = 0; call < 7; ++call) {
    vzh::CapturedString name, number;
    int result = d.SI_GetCallerInfo(handle, name.Out(), number.Out());
    std::printf("caller info: %d name \"%s\" number \"%s\"\n", result, name.Shown().c_str(),
                number.Shown().c_str());
  }
}

int RunDevice(const vzhost::Args& args) {
  vzhost::Args rest = args;
  bool utf16 = vzhost::TakeFlag(rest, "--utf16");
  if (!rest.empty()) return vzhost::UsageError("device", "unexpected argument '" + rest[0] + "'");
  vzh::Harness h;
  h.host.stringEncoding = utf16 ? 2 : 0;
  if (!vzhost::StartForCommand(h, "device")) return 1;
  const SI_DeviceControlFncs& d = h.library.T().initDeviceControlFncsTable;
  VZ_Object* handle = h.Handle();
  std::printf("strings: %s\n", utf16 ? "UTF-16" : "8-bit");
  std::printf("capabilities: 0x%X\n", static_cast<unsigned>(d.SI_GetDeviceCapabilities(handle)));
  unsigned short width = 0, height = 0, third = 0;
  int result = d.SI_GetScreenInfo(handle, &width, &height, &third);
  std::printf("screen: %u x %u, third %u (%d)\n", width, height, third, result);
  PrintDeviceTexts(d, handle);
  PrintNetworkInfo(d, handle);
  PrintCallerInfoCycle(d, handle);
  std::printf("battery: %d\nvolume: %d\npower source: %d\n", d.SI_GetBatteryLevel(handle),
              d.SI_GetVolumeLevel(handle), d.SI_GetPowerSource(handle));
  std::printf("softkeys: %d at %d\n", d.SI_GetNumberOfSoftkeys(handle),
              d.SI_GetSoftkeyLocation(handle));
  h.library.Stop();
  return 0;
}

bool DemoDevice() {
  vzh::Harness h;
  h.host.maxPlayerMemory = 65536;
  if (!vzhost::StartForDemo(h)) return false;
  const SI_DeviceControlFncs& d = h.library.T().initDeviceControlFncsTable;
  const SI_MorvaPlayerControlFncs& p = h.library.T().initMorvaPlayerControlFncsTable;
  VZ_Object* handle = h.Handle();
  int capabilities = d.SI_GetDeviceCapabilities(handle);
  void* a = p.SI_Malloc(handle, 1);
  void* b = p.SI_Malloc(handle, 1);
  void* refused = p.SI_Malloc(handle, 1);
  unsigned long left = p.SI_GetMaxAvailablePlayerMemory(handle);
  p.SI_Free(handle, a);
  p.SI_Free(handle, b);
  std::printf("capabilities 0x%X; two 32 KiB blocks of a 64 KiB limit granted, third %s, "
              "%lu bytes left, out-of-memory notices: %d\n",
              static_cast<unsigned>(capabilities), refused == nullptr ? "refused" : "granted", left,
              h.host.CountCalls("notifyOutOfMemory"));
  int cycle[7];
  for (int& answer : cycle) answer = d.SI_GetCallerInfo(handle, nullptr, nullptr);
  std::printf("caller info cycle: %d %d %d %d %d %d %d\n", cycle[0], cycle[1], cycle[2], cycle[3],
              cycle[4], cycle[5], cycle[6]);
  h.library.Stop();
  return capabilities == 0x1CF && a != nullptr && b != nullptr && refused == nullptr &&
         left == 0 && cycle[5] == -1 && cycle[6] == 0;
}

// ---- time

EI_LargeInteger Large(long long value) {
  unsigned long long bits = static_cast<unsigned long long>(value);
  return EI_LargeInteger{static_cast<uint32_t>(bits), static_cast<int32_t>(bits >> 32)};
}

long long Value(const EI_LargeInteger& v) {
  return static_cast<long long>((static_cast<unsigned long long>(static_cast<uint32_t>(v.high)) << 32) |
                                v.low);
}

// This machine's offset from UTC now, as a host would report it.
int MachineSecondsFromUTC() {
  time_t now = std::time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  return static_cast<int>(local.tm_gmtoff);
}

int RunTime(const vzhost::Args& args) {
  vzhost::Args rest = args;
  std::string offsetText;
  long long offset = MachineSecondsFromUTC(), ms = 0;
  if (vzhost::TakeOption(rest, "--offset", &offsetText) && !ParseSigned(offsetText, &offset))
    return vzhost::UsageError("time", "offset must be whole seconds");
  if (rest.size() > 1) return vzhost::UsageError("time", "expected at most one time");
  if (!rest.empty() && !ParseSigned(rest[0], &ms))
    return vzhost::UsageError("time", "time must be milliseconds since the epoch");

  vzh::Harness h;
  h.host.secondsFromUTC = static_cast<int>(offset);
  if (!vzhost::StartForCommand(h, "time")) return 1;
  const SI_DeviceControlFncs& d = h.library.T().initDeviceControlFncsTable;
  VZ_Object* handle = h.Handle();
  EI_LargeInteger stamp{};
  d.SI_GetUTCTimeStamp(handle, &stamp);
  std::printf("utc stamp: %lld ms\n", Value(stamp));
  EI_LargeInteger time = rest.empty() ? stamp : Large(ms);
  EI_LargeInteger local{}, utc{};
  std::printf("time: %lld ms, offset %lld s\n", Value(time), offset);
  std::fflush(stdout);
  d.SI_ConvertUTCToLocalTime(handle, &time, &local);
  d.SI_ConvertLocalToUTCTime(handle, &time, &utc);
  std::printf("as utc, local is: %lld ms\nas local, utc is: %lld ms\n", Value(local), Value(utc));
  vzh::CapturedString numeric, named, timeOfDay;
  d.SI_FormatDate(handle, &time, 0, numeric.Out());
  d.SI_FormatDate(handle, &time, 0x400, named.Out());
  d.SI_FormatTimeOfDay(handle, &time, 0, timeOfDay.Out());
  std::printf("date: %s\ndate (0x400): %s\ntime of day: %s\n", numeric.Shown().c_str(),
              named.Shown().c_str(), timeOfDay.Shown().c_str());
  h.library.Stop();
  return 0;
}

bool DemoTime() {
  vzh::Harness h;
  h.host.secondsFromUTC = 3600;
  if (!vzhost::StartForDemo(h)) return false;
  const SI_DeviceControlFncs& d = h.library.T().initDeviceControlFncsTable;
  EI_LargeInteger utc = Large(86400000), local{};
  std::fflush(stdout);
  d.SI_ConvertUTCToLocalTime(h.Handle(), &utc, &local);
  vzh::CapturedString date, timeOfDay;
  d.SI_FormatDate(h.Handle(), &local, 0x400, date.Out());
  d.SI_FormatTimeOfDay(h.Handle(), &local, 0, timeOfDay.Out());
  std::printf("one day after the epoch, one hour east of UTC: %s %s\n", date.text8.c_str(),
              timeOfDay.text8.c_str());
  h.library.Stop();
  return Value(local) == 86400000 + 3600000 && date.text8 == "02 Jan 1970" &&
         timeOfDay.text8 == "01:00:00";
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
// folder takes effect only in a new process image. A cross-built vzhost run
// under an emulator restarts through the one VZ_EMULATOR names (with its
// options): the kernel cannot start the program by itself.
int RestartWithLoaderPath(const std::string& folder, const vzhost::Args& args) {
  const char* old = std::getenv("LD_LIBRARY_PATH");
  std::string path = folder + (old != nullptr && *old != '\0' ? ":" + std::string(old) : "");
  setenv("LD_LIBRARY_PATH", path.c_str(), 1);
  char self[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) {
    std::perror("vzhost video: cannot find this program");
    return 1;
  }
  self[length] = '\0';
  const char* emulator = std::getenv("VZ_EMULATOR");
  std::vector<std::string> words =
      vzh::Emulated(emulator != nullptr ? emulator : "", {self, "video"});
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(&w[0]);
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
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
  if (!vzhost::StartForCommand(h, "video")) return 1;
  std::printf("decoder folder: %s\n", folder.empty() ? "(loader default)" : folder.c_str());
  const SI_NativeVideoFncs& video = h.library.T().initVideoDllFncsTable;
  h.host.ClearRecords();
  int context = 0;
  std::printf("create decompressor: codec %lu\n", codec);
  std::fflush(stdout);
  IVideoDecompressorInstance* instance =
      video.SI_NativeVideoCreateDecompressor(h.Handle(), &context, codec);
  std::fflush(stdout);
  for (const std::string& call : h.host.Calls()) std::printf("  host %s\n", call.c_str());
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

VZHOST_COMMAND("device", "[--utf16]  print every device-control answer", RunDevice);
VZHOST_COMMAND("time", "[MS] [--offset SECONDS]  the UTC stamp, both conversions and both texts "
                       "of MS (default: now)",
               RunTime);
VZHOST_COMMAND("video", "CODEC [--decoders DIR]  create and destroy a video decompressor "
                        "(2 H.263, 4 VP6, 7 H.264), printing each step",
               RunVideo);
VZHOST_DEMO("device services", 50, DemoDevice);
VZHOST_DEMO("date and time", 55, DemoTime);
VZHOST_DEMO("video decoders", 60, DemoVideo);
