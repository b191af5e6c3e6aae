// Input, error, debug and external-API entries: what reaches the host, and
// hosts without the optional callbacks.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "DeviceFixtures.h"
#include "android/log.h"

namespace vz {

namespace {

using vzdev::DeviceTest;

using DeviceInput = DeviceTest;

TEST_F(DeviceInput, NotifyErrorTellsTheHostAndTheSystemLog) {
  std::vector<std::string> lines;
  vz::androidlog::SetCapture([&](int prio, const std::string& tag, const std::string& text) {
    lines.push_back(std::to_string(prio) + " " + tag + " " + text);
  });
  SIInterface::SI_NotifyError(&handle, -7);
  SIInterface::SI_NotifyError(&noHost, 12);
  vz::androidlog::SetCapture({});
  EXPECT_EQ(host.Calls(), std::vector<std::string>{"notifyError(-7)"});
  EXPECT_EQ(host.LogMessages(), std::vector<std::string>{"SI_NotifyError\r\n"});
  const std::string stars = "****************************";
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "3 FONT WARNING: " + stars + " Detect LXEngine error -7 " + stars,
                       "3 FONT WARNING: " + stars + " Detect LXEngine error 12 " + stars}));
}

TEST_F(DeviceInput, KeyAndInputMethodRequestsPassTheHostsAnswers) {
  struct Case {
    int answer;
    short expected;
  } keys[] = {{1, 1}, {0x12345, 0x2345}, {0x18000, -32768}};
  for (const Case& c : keys) {
    host.keyToggledAnswer = c.answer;
    EXPECT_EQ(SIInterface::SI_IsKeyToggled(&handle, 65), c.expected) << c.answer;
  }
  EXPECT_EQ(SIInterface::SI_IsKeyToggled(&noHost, 65), 0);

  host.ClearRecords();
  host.enableIMEAnswer = 5;
  host.disableIMEAnswer = 6;
  EXPECT_EQ(SIInterface::SI_EnableIME(&handle, nullptr), 5);
  EXPECT_EQ(SIInterface::SI_DisableIME(&handle), 6);
  SIInterface::SI_InvalidateIME(&handle, -2);
  EI_Text prompt{"name", 0, 0, 4};
  SIInterface::SI_GetInputText(&handle, &prompt, nullptr, 3, 4);
  SIInterface::SI_GetInputText(&handle, nullptr, &prompt, 5, 6);  // no first text: not asked
  EXPECT_EQ(host.Calls(), (std::vector<std::string>{"enableIME()", "disableIME()",
                                                    "invalidateIME(-2)", "getInputText(3,4)"}));
  EXPECT_EQ(host.LogMessages(),
            (std::vector<std::string>{"SI_EnableIME\r\n", "SI_DisableIME\r\n", "SI_InvalidateIME\r\n",
                                      "SI_GetInputText\r\n"}));

  EXPECT_EQ(SIInterface::SI_EnableIME(&noHost, nullptr), 0);
  EXPECT_EQ(SIInterface::SI_DisableIME(&noHost), 0);
  SIInterface::SI_InvalidateIME(&noHost, 1);
  SIInterface::SI_GetInputText(&noHost, &prompt, nullptr, 0, 0);
  SIInterface::SI_GetInputText(nullptr, &prompt, nullptr, 0, 0);
}

TEST_F(DeviceInput, GetURLIsTheHostsAndAnswersZero) {
  EXPECT_EQ(SIInterface::SI_GetURL(&handle, nullptr), 0);
  EXPECT_EQ(host.Calls(), std::vector<std::string>{"getURL()"});
  EXPECT_EQ(host.LogMessages(), std::vector<std::string>{"SI_GetURL\r\n"});
  EXPECT_EQ(SIInterface::SI_GetURL(&noHost, nullptr), 0);
}

// Callbacks a host stores; each records what it received.
struct Received {
  WMClientInterface* host = nullptr;
  std::string text;
  void* context = nullptr;
} g_received;
int g_contextWord = 0;

int ScriptCallback(WMClientInterface* host, const char* text, void* context) {
  g_received = {host, text, context};
  return 42;
}
const char* DomIdCallback(WMClientInterface* host, void* context) {
  g_received = {host, "", context};
  return "movie-7";
}
const char* NoDomIdCallback(WMClientInterface*, void*) { return nullptr; }

void* Allocate(void* context, unsigned long bytes) {
  auto* limit = static_cast<unsigned long*>(context);
  return bytes <= *limit ? std::malloc(bytes) : nullptr;
}

TEST_F(DeviceInput, ExternalCallsUseTheHostsStoredCallbacks) {
  for (auto entry : {SIInterface::SI_EvalJS, SIInterface::SI_DoMorvaCall}) {
    EXPECT_EQ(entry(&handle, "f()"), 0);  // no callback stored: no call, no crash
    EXPECT_EQ(entry(&noHost, "f()"), 0);
  }
  host.evalJS = ScriptCallback;
  host.evalJSContext = &g_contextWord;
  EXPECT_EQ(SIInterface::SI_EvalJS(&handle, "alert(1)"), 42);
  EXPECT_EQ(g_received.host, &host);
  EXPECT_EQ(g_received.text, "alert(1)");
  EXPECT_EQ(g_received.context, &g_contextWord);
  host.doMorvaCall = ScriptCallback;
  host.doMorvaCallContext = nullptr;
  EXPECT_EQ(SIInterface::SI_DoMorvaCall(&handle, "<invoke/>"), 42);
  EXPECT_EQ(g_received.text, "<invoke/>");
  EXPECT_EQ(g_received.context, nullptr);
  EXPECT_TRUE(host.LogMessages().empty());
}

TEST_F(DeviceInput, DomObjectIdIsCopiedThroughTheEnginesAllocator) {
  unsigned long room = 64;
  EI_AllocatorWrapper allocator{&room, Allocate};
  EXPECT_EQ(SIInterface::SI_GetDomObjectId(&handle, &allocator), nullptr);  // no callback

  host.getDomObjectId = DomIdCallback;
  host.getDomObjectIdContext = &g_contextWord;
  char* copy = static_cast<char*>(SIInterface::SI_GetDomObjectId(&handle, &allocator));
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "movie-7");
  EXPECT_EQ(g_received.context, &g_contextWord);
  std::free(copy);

  room = 7;  // one byte short of the text and its zero
  EXPECT_EQ(SIInterface::SI_GetDomObjectId(&handle, &allocator), nullptr);
  EXPECT_EQ(SIInterface::SI_GetDomObjectId(&handle, nullptr), nullptr);
  host.getDomObjectId = NoDomIdCallback;
  room = 64;
  EXPECT_EQ(SIInterface::SI_GetDomObjectId(&handle, &allocator), nullptr);
  EXPECT_EQ(SIInterface::SI_GetDomObjectId(&noHost, &allocator), nullptr);
  EXPECT_EQ(host.LogMessages().front(), "SI_GetDomObjectId\r\n");
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(DeviceInput, DebugMessagesGoToTheConfiguredFileOnly) {
  auto path = std::filesystem::temp_directory_path() /
              ("vz-debug-" + std::to_string(::getpid()) + ".txt");
  std::filesystem::remove(path);
  setenv("VZ_DEBUG_FILE", path.c_str(), 1);
  SIInterface::SI_Debug(&handle, "first", 0);
  SIInterface::SI_Debug(&handle, nullptr, 0);
  SIInterface::SI_Debug(&handle, "second", 1);
  EXPECT_EQ(ReadFile(path), "first\nsecond\n");  // flushed after each message
  EXPECT_TRUE(host.LogMessages().empty());
  std::filesystem::remove(path);
  unsetenv("VZ_DEBUG_FILE");
}

TEST_F(DeviceInput, DebugLogIsOffWithoutASetting) {
  unsetenv("VZ_DEBUG_FILE");
  SIInterface::SI_Debug(&handle, "nowhere", 0);
  // Switched off for good: a file named later is not opened.
  auto path = std::filesystem::temp_directory_path() /
              ("vz-debug-late-" + std::to_string(::getpid()) + ".txt");
  setenv("VZ_DEBUG_FILE", path.c_str(), 1);
  SIInterface::SI_Debug(&handle, "late", 0);
  EXPECT_FALSE(std::filesystem::exists(path));
  unsetenv("VZ_DEBUG_FILE");
}

}  // namespace

}  // namespace vz
