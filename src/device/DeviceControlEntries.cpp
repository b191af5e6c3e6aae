// Device-control entry points: device facts, screen, network and caller
// information, date and time, and the requests the host carries out (quit,
// full screen, fscommand, launch). Facts a desktop cannot know are fixed
// sample answers. Local time is UTC plus the fixed offset the host reported
// when the interface object was initialized; no time-zone database is
// consulted.
#include <sys/time.h>
#include <sys/utsname.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "device/DeviceServices.h"
#include "device/EngineTime.h"
#include "device/ProgramLauncher.h"
#include "si/SIInterface.h"
#include "util/Trace.h"

using namespace vz;

using vz::device::DeliverText;
using vz::device::WantsUTF16;

namespace {

// Process-wide; steps 0, 1, 2, 3, 4, -1 and round again. Engine thread only.
int s_callerInfoCounter = -1;

const char* const kNetworkInfoTexts[] = {
    "310: Mobile Network Code is 310 (Cingular Wireless)",
    "310: Mobile Carrier Code is 310 (Cingular Wireless)",
    "Mobile Network Name is \"Cingular Wireless\"",
    "mMode: Active network connection is named \"mMode\"",
};

// Sets *to to `from` shifted by `seconds` and prints the result after
// `label` as two unsigned 32-bit halves, low half first. 0 when either
// pointer is null.
int ConvertAndPrint(const char* label, const EI_LargeInteger* from, int64_t seconds,
                    EI_LargeInteger* to) {
  if (from == nullptr || to == nullptr) return 0;
  *to = vz::device::ShiftSeconds(*from, seconds);
  // The engine relies on this line on standard output.
  std::printf("%s:%lu %lu\n", label, static_cast<unsigned long>(to->low),
              static_cast<unsigned long>(static_cast<uint32_t>(to->high)));
  return 1;
}

// A date or time text goes through the encoding entry point when the host
// wants UTF-16, so that entry's trace lines come with it.
void HandOver(VZ_Object* handle, const std::string& text, EI_ReturnString* result) {
  WMClientInterface* host = SIInterface::HostOf(handle);
  if (WantsUTF16(host)) {
    SIInterface::SI_ConvertCStringToUTF16String(
        handle, text.c_str(), static_cast<unsigned int>(text.size()), result);
  } else if (result != nullptr && result->setString != nullptr) {
    result->setString(result, text.c_str());
  }
}

}  // namespace

int SIInterface::SI_GetUTCTimeStamp(VZ_Object*, EI_LargeInteger* now) {
  if (now == nullptr) return 0;
  struct timeval clock;
  gettimeofday(&clock, nullptr);
  *now = vz::device::FromMilliseconds(static_cast<int64_t>(clock.tv_sec) * 1000 +
                                      clock.tv_usec / 1000);
  return 1;
}

int SIInterface::SI_ConvertUTCToLocalTime(VZ_Object*, const EI_LargeInteger* utc,
                                          EI_LargeInteger* local) {
  return ConvertAndPrint("utc to local", utc, secDiffFromUTC, local);
}

int SIInterface::SI_ConvertLocalToUTCTime(VZ_Object*, const EI_LargeInteger* local,
                                          EI_LargeInteger* utc) {
  return ConvertAndPrint("local to utc", local, -static_cast<int64_t>(secDiffFromUTC), utc);
}

int SIInterface::SI_FormatDate(VZ_Object* handle, const EI_LargeInteger* time, unsigned long flags,
                               EI_ReturnString* result) {
  Trace(HostOf(handle), "SI_FormatDate\r\n");
  std::string text;
  if (!vz::device::FormatDate(time, flags, &text)) return 0;
  HandOver(handle, text, result);
  return 1;
}

int SIInterface::SI_FormatTimeOfDay(VZ_Object* handle, const EI_LargeInteger* time, unsigned long,
                                    EI_ReturnString* result) {
  Trace(HostOf(handle), "SI_FormatTimeOfDay\r\n");
  std::string text;
  if (!vz::device::FormatTimeOfDay(time, &text)) return 0;
  HandOver(handle, text, result);
  return 1;
}

int SIInterface::SI_Launch(VZ_Object* handle, unsigned short count, const EI_Text** arguments,
                           EI_PlayerEventInfo*, short) {
  Trace(HostOf(handle), "SI_Launch\r\n");
  if (count == 0 || arguments == nullptr) return 0;
  return vz::device::StartProgram(vz::device::LaunchArguments(count, arguments)) ? 1 : 0;
}

int SIInterface::SI_GetDeviceCapabilities(VZ_Object* handle) {
  WMClientInterface* host = HostOf(handle);
  Trace(host, "SI_GetDeviceCapabilities\r\n");
  int capabilities = 0x1CF;
  if (host == nullptr) return capabilities;
  if (host->hasCapabilityBit4() != 0) capabilities |= 0x10;
  if (host->hasCapabilityBit5() != 0) capabilities |= 0x20;
  return capabilities;
}

int SIInterface::SI_Quit(VZ_Object* handle, EI_PlayerEventInfo*) {
  WMClientInterface* host = HostOf(handle);
  if (host == nullptr) return 0;
  Trace(host, "SI_Quit\r\n");
  host->quit();
  return 1;
}

int SIInterface::SI_GetScreenInfo(VZ_Object* handle, unsigned short* width, unsigned short* height,
                                  unsigned short* third) {
  WMClientInterface* host = HostOf(handle);
  if (host == nullptr) return 0;
  Trace(host, "SI_GetScreenInfo\r\n");
  int w = 0, h = 0;
  host->getScreenSize(&w, &h);
  if (width != nullptr) *width = static_cast<unsigned short>(w);
  if (height != nullptr) *height = static_cast<unsigned short>(h);
  if (third != nullptr) *third = 0;
  return 1;
}

int SIInterface::SI_GetBatteryLevel(VZ_Object*) { return 10; }

int SIInterface::SI_GetVolumeLevel(VZ_Object*) { return 100; }

int SIInterface::SI_GetPowerSource(VZ_Object* handle) {
  Trace(HostOf(handle), "SI_GetPowerSource\r\n");
  return 1;
}

int SIInterface::SI_ExtendBacklightDuration(VZ_Object* handle, unsigned short) {
  WMClientInterface* host = HostOf(handle);
  if (host == nullptr) return -1;
  Trace(host, "SI_ExtendBacklightDuration\r\n");
  return 1;
}

int SIInterface::SI_GetNumberOfSoftkeys(VZ_Object* handle) {
  Trace(HostOf(handle), "SI_GetNumberOfSoftkeys\r\n");
  return 0;
}

int SIInterface::SI_GetSoftkeyLocation(VZ_Object* handle) {
  Trace(HostOf(handle), "SI_GetSoftkeyLocation\r\n");
  return -1;
}

int SIInterface::SI_SetSoftkeys(VZ_Object*, unsigned short, const EI_Text**) { return -1; }
int SIInterface::SI_ResetSoftkeys(VZ_Object*) { return -1; }
int SIInterface::SI_StartVibrate(VZ_Object*, unsigned short, unsigned short, unsigned short) {
  return -1;
}
int SIInterface::SI_StopVibrate(VZ_Object*) { return -1; }

int SIInterface::SI_DoFsCommand(VZ_Object* handle, const EI_Text* command, const EI_Text* arguments,
                                EI_PlayerEventInfo*) {
  WMClientInterface* host = HostOf(handle);
  if (host == nullptr) return 0;
  Trace(host, "SI_DoFsCommand\r\n");
  host->doFsCommand(command, arguments);
  return 1;
}

int SIInterface::SI_SetFullScreen(VZ_Object* handle, unsigned short on) {
  WMClientInterface* host = HostOf(handle);
  if (host == nullptr) return 0;
  Trace(host, "SI_SetFullScreen\r\n");
  host->setFullScreen(on);
  return 1;
}

int SIInterface::SI_GetNetworkInfo(VZ_Object* handle, unsigned short item, long* value) {
  Trace(HostOf(handle), "SI_GetNetworkInfo\r\n");
  static const long kValues[] = {100, 80, 2, 1, 2, 9};  // items 4 to 9
  bool known = item >= 4 && item <= 9;
  if (value != nullptr) *value = known ? kValues[item - 4] : 0;
  return known ? 1 : -1;
}

int SIInterface::SI_GetNetworkInfoString(VZ_Object* handle, unsigned short item,
                                         EI_ReturnString* out) {
  WMClientInterface* host = HostOf(handle);
  if (out == nullptr || host == nullptr) return 0;
  Trace(host, "SI_GetNetworkInfoString\r\n");
  bool utf16 = WantsUTF16(host);
  if (item > 3) return -1;
  DeliverText(out, kNetworkInfoTexts[item], utf16);
  return 1;
}

int SIInterface::SI_GetCallerInfo(VZ_Object* handle, EI_ReturnString* name,
                                  EI_ReturnString* number) {
  if (++s_callerInfoCounter > 4) {
    s_callerInfoCounter = -1;
    return -1;
  }
  WMClientInterface* host = HostOf(handle);
  if (host == nullptr) return s_callerInfoCounter;
  Trace(host, "SI_GetCallerInfo\r\n");
  bool utf16 = WantsUTF16(host);
  if (s_callerInfoCounter == 0 || s_callerInfoCounter == 2) DeliverText(name, "Lumarin", utf16);
  if (s_callerInfoCounter == 0 || s_callerInfoCounter == 1)
    DeliverText(number, "123-456-7890", utf16);
  return s_callerInfoCounter;
}

int SIInterface::SI_GetLanguage(VZ_Object* handle, unsigned char* out) {
  WMClientInterface* host = HostOf(handle);
  if (host == nullptr || out == nullptr) return 0;
  Trace(host, "SI_GetLanguage\r\n");
  const char* language = host->getLanguage();
  std::strcpy(reinterpret_cast<char*>(out), language != nullptr ? language : "");
  return 1;
}

int SIInterface::SI_GetDeviceID(VZ_Object* handle, unsigned char* out) {
  Trace(HostOf(handle), "SI_GetDeviceID\r\n");
  static const char kDeviceID[] = "Desktop Stand Alone Player";
  if (out != nullptr) std::memcpy(out, kDeviceID, sizeof kDeviceID);
  return -1;
}

// The texts below fit the engine's buffers: uname's fields hold at most 64
// characters each.
int SIInterface::SI_GetDevice(VZ_Object* handle, unsigned char* out) {
  Trace(HostOf(handle), "SI_GetDevice\r\n");
  struct utsname system;
  if (out == nullptr || uname(&system) != 0) return 0;
  std::sprintf(reinterpret_cast<char*>(out), "nodename:%s", system.nodename);
  return 1;
}

int SIInterface::SI_GetPlatform(VZ_Object* handle, unsigned char* out) {
  Trace(HostOf(handle), "SI_GetPlatform\r\n");
  struct utsname system;
  if (out == nullptr || uname(&system) != 0) return 0;
  std::sprintf(reinterpret_cast<char*>(out), "%s %s", system.sysname, system.release);
  return 1;
}
