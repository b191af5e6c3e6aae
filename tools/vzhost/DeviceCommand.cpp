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
#include <cstring>
#include <ctime>
#include <string>

#include "harness/Library.h"
#include "harness/ProcessRun.h"
#include "harness/ReturnStrings.h"
#include "vorazaduz/VideoComponents.h"
#include "vzhost/Command.h"
#include "vzhost/Console.h"
#include "vzhost/Invocation.h"
#include "vzhost/Locations.h"

// The environment handed to posix_spawnp; POSIX leaves its declaration to the program.
extern char** environ;

namespace {

// Also the status when the restart with a decoder folder fails. The demo command uses the same
// number with its own meaning, which is why each command declares its statuses when it registers.
const int kNoDecompressor = 4;

// ---- device

void PrintDeviceTexts(const SI_DeviceControlFncs& d, VZ_Object* handle) {
  // One buffer serves all four calls, so each text must be printed before the next call overwrites
  // it. The number in parentheses is the call's own result.
  unsigned char text[256];
  int result = d.SI_GetLanguage(handle, text);
  vzh::Print("language: %s (%d)\n", text, result);
  result = d.SI_GetPlatform(handle, text);
  vzh::Print("platform: %s (%d)\n", text, result);
  result = d.SI_GetDevice(handle, text);
  vzh::Print("device: %s (%d)\n", text, result);
  result = d.SI_GetDeviceID(handle, text);
  vzh::Print("device id: %s (%d)\n", text, result);
}

void PrintNetworkInfo(const SI_DeviceControlFncs& d, VZ_Object* handle) {
  for (unsigned short item = 3; item <= 10; ++item) {
    // Set afresh for each item, so a call that writes nothing shows 0 and not the previous item's
    // value.
    long value = 0;
    int result = d.SI_GetNetworkInfo(handle, item, &value);
    vzh::Print("network info %u: %ld (%d)\n", item, value, result);
  }
  for (unsigned short item = 0; item <= 4; ++item) {
    vzh::CapturedString text;
    int result = d.SI_GetNetworkInfoString(handle, item, text.Out());
    vzh::Print("network info string %u: %s (%d)\n", item, text.Shown().c_str(), result);
  }
}

// The answers change from call to call. Seven calls are enough to show the turn DemoDevice checks
// for, where the sixth answers -1 and the seventh 0 again.
void PrintCallerInfoCycle(const SI_DeviceControlFncs& d, VZ_Object* handle) {
  for (int call = 0; call < 7; ++call) {
    vzh::CapturedString name, number;
    int result = d.SI_GetCallerInfo(handle, name.Out(), number.Out());
    vzh::Print("caller info: %d name \"%s\" number \"%s\"\n", result, name.Shown().c_str(),
                number.Shown().c_str());
  }
}

int RunDevice(const vzh::Invocation& call) {
  if (!call.Operands().empty()) return call.UsageError("unexpected argument '" + call.Operands()[0] + "'");
  bool utf16 = call.Has("utf16");
  vzh::Harness h;
  // Host settings go in before the library starts: 2 selects UTF-16 strings and 0 selects 8-bit
  // ones.
  h.host.stringEncoding = utf16 ? 2 : 0;
  if (!vzh::StartForCommand(h, "device")) return vzh::kNoLibrary;
  const SI_DeviceControlFncs& d = h.library.T().initDeviceControlFncsTable;
  VZ_Object* handle = h.Handle();
  vzh::Print("strings: %s\n", utf16 ? "UTF-16" : "8-bit");
  vzh::Print("capabilities: 0x%X\n", static_cast<unsigned>(d.SI_GetDeviceCapabilities(handle)));
  unsigned short width = 0, height = 0, third = 0;
  int result = d.SI_GetScreenInfo(handle, &width, &height, &third);
  vzh::Print("screen: %u x %u, third %u (%d)\n", width, height, third, result);
  PrintDeviceTexts(d, handle);
  PrintNetworkInfo(d, handle);
  PrintCallerInfoCycle(d, handle);
  // C++ does not fix the order in which arguments are evaluated, so these three calls may run in
  // any order; only the printed order is certain. Split the statement if a call ever comes to
  // depend on another.
  vzh::Print("battery: %d\nvolume: %d\npower source: %d\n", d.SI_GetBatteryLevel(handle),
              d.SI_GetVolumeLevel(handle), d.SI_GetPowerSource(handle));
  vzh::Print("softkeys: %d at %d\n", d.SI_GetNumberOfSoftkeys(handle),
              d.SI_GetSoftkeyLocation(handle));
  h.library.Stop();
  return vzh::kSuccess;
}

// Checks the player memory limit and the caller info cycle against fixed answers. The number of
// out-of-memory notices is printed but does not affect the result.
bool DemoDevice() {
  vzh::Harness h;
  // Room for exactly two blocks: each one-unit SI_Malloc below takes 32768 bytes, so two use up
  // the 65536 and the third must be refused.
  h.host.maxPlayerMemory = 65536;
  if (!vzh::StartForDemo(h)) return false;
  const SI_DeviceControlFncs& d = h.library.T().initDeviceControlFncsTable;
  const SI_MorvaPlayerControlFncs& p = h.library.T().initMorvaPlayerControlFncsTable;
  VZ_Object* handle = h.Handle();
  int capabilities = d.SI_GetDeviceCapabilities(handle);
  void* a = p.SI_Malloc(handle, 1);
  void* b = p.SI_Malloc(handle, 1);
  void* refused = p.SI_Malloc(handle, 1);
  // Read while both blocks are still held, since the check at the end expects 0 bytes left; after
  // the SI_Free calls the answer would no longer show the full limit in use.
  unsigned long left = p.SI_GetMaxAvailablePlayerMemory(handle);
  p.SI_Free(handle, a);
  p.SI_Free(handle, b);
  vzh::Print("capabilities 0x%X; two 32 KiB blocks of a 64 KiB limit granted, third %s, "
              "%lu bytes left, out-of-memory notices: %d\n",
              static_cast<unsigned>(capabilities), refused == nullptr ? "refused" : "granted", left,
              h.host.CountCalls("notifyOutOfMemory"));
  int cycle[7];
  // Both out pointers are null because only the results matter here.
  for (int& answer : cycle) answer = d.SI_GetCallerInfo(handle, nullptr, nullptr);
  vzh::Print("caller info cycle: %d %d %d %d %d %d %d\n", cycle[0], cycle[1], cycle[2], cycle[3],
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

int RunTime(const vzh::Invocation& call) {
  const std::vector<std::string>& rest = call.Operands();
  long long offset = MachineSecondsFromUTC(), ms = 0;
  const long long kDay = 86400;
  // The arguments are checked before the library is started, so a usage error is reported even
  // where no library can be loaded. Without --offset the machine's own offset stays in place.
  if (call.Has("offset") && !vzh::ParseNumber(call.Value("offset"), -kDay, kDay, &offset))
    return call.UsageError("--offset takes whole seconds within a day of UTC");
  if (rest.size() > 1) return call.UsageError("expected at most one time");
  if (!rest.empty() && !vzh::ParseNumber(rest[0], INT64_MIN, INT64_MAX, &ms))
    return call.UsageError("time must be milliseconds since the epoch");

  vzh::Harness h;
  h.host.secondsFromUTC = static_cast<int>(offset);
  if (!vzh::StartForCommand(h, "time")) return vzh::kNoLibrary;
  const SI_DeviceControlFncs& d = h.library.T().initDeviceControlFncsTable;
  VZ_Object* handle = h.Handle();
  EI_LargeInteger stamp{};
  d.SI_GetUTCTimeStamp(handle, &stamp);
  vzh::Print("utc stamp: %lld ms\n", Value(stamp));
  // With no operand the library's own stamp is used, so "now" comes from the call being shown and
  // not from a second reading of the clock.
  EI_LargeInteger time = rest.empty() ? stamp : Large(ms);
  EI_LargeInteger local{}, utc{};
  vzh::Print("time: %lld ms, offset %lld s\n", Value(time), offset);
  // Both conversions start from the same time, once read as UTC and once as local; neither takes
  // the other's result.
  d.SI_ConvertUTCToLocalTime(handle, &time, &local);
  d.SI_ConvertLocalToUTCTime(handle, &time, &utc);
  vzh::Print("as utc, local is: %lld ms\nas local, utc is: %lld ms\n", Value(local), Value(utc));
  vzh::CapturedString numeric, named, timeOfDay;
  d.SI_FormatDate(handle, &time, 0, numeric.Out());
  d.SI_FormatDate(handle, &time, 0x400, named.Out());
  d.SI_FormatTimeOfDay(handle, &time, 0, timeOfDay.Out());
  vzh::Print("date: %s\ndate (0x400): %s\ntime of day: %s\n", numeric.Shown().c_str(),
              named.Shown().c_str(), timeOfDay.Shown().c_str());
  h.library.Stop();
  return vzh::kSuccess;
}

// Worked case: 86400000 ms is midnight on 2 January 1970 UTC, and the host's 3600 s add 3600000
// ms, which gives 90000000 ms, or 01:00:00 on the same date. The converted local time is what gets
// formatted, so the texts check the conversion too.
bool DemoTime() {
  vzh::Harness h;
  h.host.secondsFromUTC = 3600;
  if (!vzh::StartForDemo(h)) return false;
  const SI_DeviceControlFncs& d = h.library.T().initDeviceControlFncsTable;
  EI_LargeInteger utc = Large(86400000), local{};
  d.SI_ConvertUTCToLocalTime(h.Handle(), &utc, &local);
  vzh::CapturedString date, timeOfDay;
  d.SI_FormatDate(h.Handle(), &local, 0x400, date.Out());
  d.SI_FormatTimeOfDay(h.Handle(), &local, 0, timeOfDay.Out());
  vzh::Print("one day after the epoch, one hour east of UTC: %s %s\n", date.text8.c_str(),
              timeOfDay.text8.c_str());
  h.library.Stop();
  return Value(local) == 86400000 + 3600000 && date.text8 == "02 Jan 1970" &&
         timeOfDay.text8 == "01:00:00";
}

// ---- video

// The stand-in decoder libraries beside the library, if they are there.
std::string DefaultDecoderFolder() {
  std::string folder = vzh::PluginFolder() + "/videodec/standard";
  struct stat st;
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? folder : std::string();
}

// Compares only the first entry of the search path, as plain text: "/d:/a" leads with "/d" but not
// with "/a". This is what stops RunVideo from restarting again and again, so the folder must be
// spelled the same way in both processes.
bool LeadsLoaderPath(const std::string& folder) {
  const char* path = std::getenv("LD_LIBRARY_PATH");
  if (path == nullptr) return false;
  std::string first(path);
  first = first.substr(0, first.find(':'));
  return first == folder;
}

// The command line that starts this program again with `args`: its own path,
// behind the emulator VZ_EMULATOR names (with its options) when it runs as a
// cross-built program, since the kernel cannot start that by itself. Empty
// when the program's path cannot be read.
std::vector<std::string> SelfCommand(const std::vector<std::string>& args) {
  char self[PATH_MAX];
  // readlink does not end the text with a null, so one byte is held back for it.
  ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return {};
  self[length] = '\0';
  const char* emulator = std::getenv("VZ_EMULATOR");
  std::vector<std::string> words = vzh::Emulated(emulator != nullptr ? emulator : "", {self});
  words.insert(words.end(), args.begin(), args.end());
  return words;
}

// The pointers refer to the characters inside `words`, so the caller must keep that vector alive
// and unchanged until the exec or spawn call is done. The closing null marks the end of the list
// for those calls.
std::vector<char*> Argv(std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(&w[0]);
  argv.push_back(nullptr);
  return argv;
}

// The loader reads its search path when the process starts, so a decoder
// folder takes effect only in a new process image.
int RestartWithLoaderPath(const std::string& folder, const std::vector<std::string>& args) {
  const char* old = std::getenv("LD_LIBRARY_PATH");
  // The old path is kept behind the folder, so "/a" becomes "/d:/a". An unset or empty one adds no
  // colon, since the loader reads an empty entry as the current directory.
  std::string path = folder + (old != nullptr && *old != '\0' ? ":" + std::string(old) : "");
  setenv("LD_LIBRARY_PATH", path.c_str(), 1);
  std::vector<std::string> arguments = {"video"};
  arguments.insert(arguments.end(), args.begin(), args.end());
  std::vector<std::string> words = SelfCommand(arguments);
  if (words.empty())
    return vzh::Fail("video", kNoDecompressor, "cannot find this program", std::strerror(errno));
  std::vector<char*> argv = Argv(words);
  vzh::Console::Get().Stop();  // the new image routes its streams itself
  execvp(argv[0], argv.data());
  return vzh::Fail("video", kNoDecompressor, "cannot restart with the decoder folder",
                      std::strerror(errno));
}

int RunVideo(const vzh::Invocation& call) {
  std::string folder;
  if (call.Has("decoders")) {
    // Resolves links and relative parts, so the folder has one spelling for LeadsLoaderPath to
    // compare. realpath allocates the result when given a null buffer, hence the free below.
    char* absolute = realpath(call.Value("decoders").c_str(), nullptr);
    if (absolute == nullptr) return call.UsageError("no folder '" + call.Value("decoders") + "'");
    folder = absolute;
    std::free(absolute);
  } else {
    folder = DefaultDecoderFolder();
  }
  long long codecNumber = 0;
  if (call.Operands().size() != 1) return call.UsageError("expected one codec number");
  if (!vzh::ParseNumber(call.Operands()[0], 0, UINT32_MAX, &codecNumber))
    return call.UsageError("codec must be a number (2 H.263, 4 VP6)");
  unsigned long codec = static_cast<unsigned long>(codecNumber);
  // On the first pass the folder does not lead the search path and the program restarts; on the
  // second it does and the work goes on. This comes before the library is started, so nothing has
  // to be shut down first.
  if (!folder.empty() && !LeadsLoaderPath(folder)) {
    std::vector<std::string> args = call.Operands();
    // The resolved path is passed on, not the text the user typed, so that the new process
    // compares the same spelling.
    if (call.Has("decoders")) args.insert(args.end(), {"--decoders", folder});
    return RestartWithLoaderPath(folder, args);
  }

  vzh::Harness h;
  if (!vzh::StartForCommand(h, "video")) return vzh::kNoLibrary;
  vzh::Print("decoder folder: %s\n", folder.empty() ? "(loader default)" : folder.c_str());
  const SI_NativeVideoFncs& video = h.library.T().initVideoDllFncsTable;
  // Drops the calls recorded during start-up, so the list printed below holds just what creating
  // the decompressor asked of the host.
  h.host.ClearRecords();
  int context = 0;
  vzh::Print("create decompressor: codec %lu\n", codec);
  IVideoDecompressorInstance* instance =
      video.SI_NativeVideoCreateDecompressor(h.Handle(), &context, codec);
  // Printed before the null check, so a failed creation also shows how far it came.
  for (const std::string& hostCall : h.host.Calls()) vzh::Print("  host %s\n", hostCall.c_str());
  if (instance == nullptr)
    return vzh::Fail("video", kNoDecompressor, "no decompressor for codec " + std::to_string(codec),
                        codec == kH263Codec || codec == kVP6Codec
                            ? "its decoder library did not load, or did not register its component"
                            : "no decoder library exists for it");
  vzh::Print("instance answers codec %lu\n", instance->functions->codecType(instance, 0));
  vzh::Print("destroy decompressor\n");
  // The instance came from the library, so it is given back before the library stops.
  video.SI_NativeVideoDestroyDecompressor(h.Handle(), instance);
  vzh::Print("done\n");
  h.library.Stop();
  return vzh::kSuccess;
}

// Runs "vzhost video CODEC" in a process of its own (it needs its own loader
// search path), its results among this demo's; true when its exit status is
// `expected`.
bool RunVideoChild(const char* codec, int expected) {
  // Lets the relay pass on what was already written to descriptor 1, so that the output of the
  // child comes after it.
  vzh::Console::Get().Settle();
  std::vector<std::string> words = SelfCommand({"video", codec});
  if (words.empty()) return false;
  std::vector<char*> argv = Argv(words);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptor 1 of this process is the relay's pipe, so the child gets the original standard
  // output in its place; otherwise its results would end up on standard error.
  posix_spawn_file_actions_adddup2(&actions, fileno(vzh::Console::Get().Results()), STDOUT_FILENO);
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  // A signal can interrupt the wait, which is then repeated. A restart inside the child keeps its
  // process id, so the status seen here is that of the final image.
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  // A child ended by a signal has no exit status and counts as a failure, whatever was expected.
  return WIFEXITED(status) && WEXITSTATUS(status) == expected;
}

// All three children run before the results are combined, so one failure does not hide the others.
// The refused codec is part of the test: it passes only with the status kNoDecompressor.
bool DemoVideo() {
  bool vp6 = RunVideoChild("4", 0);
  bool h263 = RunVideoChild("2", 0);
  bool unsupported = RunVideoChild("5", kNoDecompressor);
  vzh::Print("VP6 %s, H.263 %s, codec 5 refused: %s\n", vp6 ? "ok" : "failed",
              h263 ? "ok" : "failed", unsupported ? "yes" : "no");
  return vp6 && h263 && unsupported;
}

}  // namespace

VZHOST_COMMAND("device", "", "print every device-control answer",
               {{"utf16", 0, nullptr, "the host asks for UTF-16 strings"}}, {}, RunDevice);
VZHOST_COMMAND("time", "[MS]",
               "the UTC stamp, both conversions and both texts of MS milliseconds since the "
               "epoch (default: now)",
               {{"offset", 0, "SECONDS", "the host's offset from UTC (default: this machine's)"}},
               {}, RunTime);
VZHOST_COMMAND("video", "CODEC",
               "create and destroy a video decompressor, printing each step; CODEC is one "
               "with a decoder library: 2 H.263 (libsorenson.so) or 4 VP6 (libon2.so)",
               {{"decoders", 0, "DIR", "the folder of decoder libraries (default: videodec/standard "
                                       "beside the library)"}},
               {{kNoDecompressor, "no decompressor for the codec: no decoder library for it, or it "
                                  "failed to load or register"}},
               RunVideo);
VZHOST_DEMO("device services", 50, DemoDevice);
VZHOST_DEMO("date and time", 55, DemoTime);
VZHOST_DEMO("video decoders", 60, DemoVideo);
