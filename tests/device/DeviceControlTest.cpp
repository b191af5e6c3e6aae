// Device facts and requests: host answers passed on, fixed sample answers,
// network and caller information in the host's string encoding.
#include <sys/utsname.h>

#include <cstring>

#include "DeviceFixtures.h"

namespace vz {

namespace {

using vzdev::CapturedString;
using vzdev::DeviceTest;
using vzdev::Widened;

using DeviceControl = DeviceTest;

TEST_F(DeviceControl, CapabilitiesAddTheHostsTwoBits) {
  struct Case {
    int bit4, bit5, expected;
  } cases[] = {{0, 0, 0x1CF}, {1, 0, 0x1DF}, {0, 7, 0x1EF}, {-1, 1, 0x1FF}};
  for (const Case& c : cases) {
    host.capabilityBit4 = c.bit4;
    host.capabilityBit5 = c.bit5;
    EXPECT_EQ(SIInterface::SI_GetDeviceCapabilities(&handle), c.expected) << c.bit4 << c.bit5;
  }
}

TEST_F(DeviceControl, FixedAnswers) {
  struct Case {
    const char* entry;
    int (*call)(VZ_Object*);
    int expected;
    const char* trace;  // null: the entry writes none
  } cases[] = {
      {"battery", SIInterface::SI_GetBatteryLevel, 10, nullptr},
      {"volume", SIInterface::SI_GetVolumeLevel, 100, nullptr},
      {"power", SIInterface::SI_GetPowerSource, 1, "SI_GetPowerSource\r\n"},
      {"softkey count", SIInterface::SI_GetNumberOfSoftkeys, 0, "SI_GetNumberOfSoftkeys\r\n"},
      {"softkey location", SIInterface::SI_GetSoftkeyLocation, -1, "SI_GetSoftkeyLocation\r\n"},
      {"reset softkeys", SIInterface::SI_ResetSoftkeys, -1, nullptr},
      {"stop vibrate", SIInterface::SI_StopVibrate, -1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    host.ClearRecords();
    EXPECT_EQ(c.call(&handle), c.expected);
    EXPECT_EQ(c.call(&noHost), c.expected);
    std::vector<std::string> traces;
    if (c.trace != nullptr) traces.push_back(c.trace);
    EXPECT_EQ(host.LogMessages(), traces);
  }
  EXPECT_EQ(SIInterface::SI_SetSoftkeys(&handle, 0, nullptr), -1);
  EXPECT_EQ(SIInterface::SI_StartVibrate(&handle, 1, 2, 3), -1);
  EXPECT_EQ(SIInterface::SI_ExtendBacklightDuration(&handle, 5), 1);
  EXPECT_EQ(SIInterface::SI_ExtendBacklightDuration(&noHost, 5), -1);
}

TEST_F(DeviceControl, RequestsReachTheHost) {
  EI_Text command{"quit", 0, 0, 4};
  EXPECT_EQ(SIInterface::SI_Quit(&handle, nullptr), 1);
  EXPECT_EQ(SIInterface::SI_SetFullScreen(&handle, 1), 1);
  EXPECT_EQ(SIInterface::SI_DoFsCommand(&handle, &command, nullptr, nullptr), 1);
  EXPECT_EQ(host.Calls(),
            (std::vector<std::string>{"quit()", "setFullScreen(1)", "doFsCommand()"}));
  EXPECT_EQ(host.LogMessages(), (std::vector<std::string>{"SI_Quit\r\n", "SI_SetFullScreen\r\n",
                                                          "SI_DoFsCommand\r\n"}));
  EXPECT_EQ(SIInterface::SI_Quit(&noHost, nullptr), 0);
  EXPECT_EQ(SIInterface::SI_SetFullScreen(&noHost, 1), 0);
  EXPECT_EQ(SIInterface::SI_DoFsCommand(&noHost, &command, nullptr, nullptr), 0);
}

TEST_F(DeviceControl, ScreenInfoTakesTheLow16BitsAndZeroesTheThird) {
  host.screenWidth = 0x10000 + 800;
  host.screenHeight = 600;
  unsigned short w = 1, h = 1, third = 1;
  EXPECT_EQ(SIInterface::SI_GetScreenInfo(&handle, &w, &h, &third), 1);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  EXPECT_EQ(third, 0);
  EXPECT_EQ(SIInterface::SI_GetScreenInfo(&handle, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(host.LogMessages().front(), "SI_GetScreenInfo\r\n");
}

TEST_F(DeviceControl, NetworkInfoItems) {
  struct Case {
    unsigned short item;
    int result;
    long value;
  } cases[] = {{4, 1, 100}, {5, 1, 80}, {6, 1, 2}, {7, 1, 1}, {8, 1, 2},
               {9, 1, 9},   {3, -1, 0}, {0, -1, 0}, {10, -1, 0}, {65535, -1, 0}};
  for (const Case& c : cases) {
    long value = 12345;
    EXPECT_EQ(SIInterface::SI_GetNetworkInfo(&handle, c.item, &value), c.result) << c.item;
    EXPECT_EQ(value, c.value) << c.item;
  }
  EXPECT_EQ(SIInterface::SI_GetNetworkInfo(&handle, 4, nullptr), 1);
}

TEST_F(DeviceControl, NetworkInfoStringsInEitherEncoding) {
  const char* texts[] = {"310: Mobile Network Code is 310 (Cingular Wireless)",
                         "310: Mobile Carrier Code is 310 (Cingular Wireless)",
                         "Mobile Network Name is \"Cingular Wireless\"",
                         "mMode: Active network connection is named \"mMode\""};
  for (int encoding : {0, 2}) {
    host.stringEncoding = encoding;
    for (unsigned short item = 0; item < 4; ++item) {
      SCOPED_TRACE(std::to_string(encoding) + "/" + std::to_string(item));
      CapturedString out;
      EXPECT_EQ(SIInterface::SI_GetNetworkInfoString(&handle, item, out.Out()), 1);
      if (encoding == 2) {
        EXPECT_EQ(out.calls8, 0);
        EXPECT_EQ(out.text16, Widened(texts[item]));
      } else {
        EXPECT_EQ(out.calls16, 0);
        EXPECT_EQ(out.text8, texts[item]);
      }
    }
  }
  CapturedString out;
  EXPECT_EQ(SIInterface::SI_GetNetworkInfoString(&handle, 4, out.Out()), -1);
  EXPECT_EQ(SIInterface::SI_GetNetworkInfoString(&handle, 0, nullptr), 0);
  EXPECT_EQ(SIInterface::SI_GetNetworkInfoString(&noHost, 0, out.Out()), 0);
  EXPECT_EQ(out.calls8 + out.calls16, 0);
}

TEST_F(DeviceControl, CallerInfoCyclesThroughSixAnswers) {
  host.stringEncoding = 2;
  struct Step {
    int result;
    bool name, number;
  } steps[] = {{0, true, true},   {1, false, true},  {2, true, false}, {3, false, false},
               {4, false, false}, {-1, false, false}, {0, true, true}};
  for (const Step& s : steps) {
    CapturedString name, number;
    EXPECT_EQ(SIInterface::SI_GetCallerInfo(&handle, name.Out(), number.Out()), s.result);
    EXPECT_EQ(name.text16, s.name ? Widened("Lumarin") : std::vector<unsigned short>{}) << s.result;
    EXPECT_EQ(number.text16, s.number ? Widened("123-456-7890") : std::vector<unsigned short>{})
        << s.result;
    EXPECT_EQ(name.calls8 + number.calls8, 0);
  }
  host.stringEncoding = 0;
  CapturedString name;
  EXPECT_EQ(SIInterface::SI_GetCallerInfo(&handle, name.Out(), nullptr), 1);
  EXPECT_EQ(SIInterface::SI_GetCallerInfo(&handle, name.Out(), nullptr), 2);
  EXPECT_EQ(name.text8, "Lumarin");
  // Without a host the counter still steps, and nothing is delivered.
  EXPECT_EQ(SIInterface::SI_GetCallerInfo(&noHost, nullptr, nullptr), 3);
}

TEST_F(DeviceControl, DeviceTexts) {
  unsigned char out[160];
  host.language = "fi";
  std::memset(out, 0x7F, sizeof out);
  EXPECT_EQ(SIInterface::SI_GetLanguage(&handle, out), 1);
  EXPECT_STREQ(reinterpret_cast<char*>(out), "fi");

  std::memset(out, 0x7F, sizeof out);
  EXPECT_EQ(SIInterface::SI_GetDeviceID(&handle, out), -1);
  EXPECT_EQ(std::memcmp(out, "Desktop Stand Alone Player", 27), 0);
  EXPECT_EQ(out[27], 0x7F);  // exactly 27 bytes written

  struct utsname system;
  ASSERT_EQ(uname(&system), 0);
  EXPECT_EQ(SIInterface::SI_GetDevice(&handle, out), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out)), std::string("nodename:") + system.nodename);
  EXPECT_EQ(SIInterface::SI_GetPlatform(&handle, out), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out)),
            std::string(system.sysname) + " " + system.release);
  EXPECT_EQ(host.LogMessages(),
            (std::vector<std::string>{"SI_GetLanguage\r\n", "SI_GetDeviceID\r\n", "SI_GetDevice\r\n",
                                      "SI_GetPlatform\r\n"}));

  EXPECT_EQ(SIInterface::SI_GetLanguage(&noHost, out), 0);
  EXPECT_EQ(SIInterface::SI_GetLanguage(&handle, nullptr), 0);
  EXPECT_EQ(SIInterface::SI_GetDeviceID(&noHost, nullptr), -1);
  EXPECT_EQ(SIInterface::SI_GetDevice(&noHost, nullptr), 0);
  EXPECT_EQ(SIInterface::SI_GetPlatform(&noHost, nullptr), 0);
}

}  // namespace

}  // namespace vz
