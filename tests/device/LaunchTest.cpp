// SI_Launch: programs run directly with the engine's arguments, failures are
// reported as 0, and no launch leaves a zombie or runs the caller's exit
// work a second time.
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "DeviceFixtures.h"

namespace vz {

namespace {

namespace fs = std::filesystem;
using vzdev::DeviceTest;

// One engine argument: 8-bit text, or UTF-16 units, with an explicit length.
struct Argument {
  std::string text;
  std::vector<unsigned short> units;
  const void* placed = nullptr;
  EI_Text record{};

  static Argument Narrow(const std::string& text, int length = -1) {
    Argument a;
    a.text = text;
    a.record = {nullptr, 0, 0, length < 0 ? static_cast<int32_t>(text.size()) : length};
    return a;
  }
  static Argument Wide(std::vector<unsigned short> units, int length) {
    Argument a;
    a.units = std::move(units);
    a.units.push_back(0);
    a.record = {nullptr, 2, 0, length};
    return a;
  }
  // Characters the test placed itself.
  static Argument At(const void* characters, uint16_t encoding, int length) {
    Argument a;
    a.placed = characters;
    a.record = {nullptr, encoding, 0, length};
    return a;
  }
  const EI_Text* Record() {
    record.characters = placed != nullptr  ? placed
                        : units.empty()    ? static_cast<const void*>(text.c_str())
                                           : units.data();
    return &record;
  }
};

class Launch : public DeviceTest {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("vz-launch-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Launches python3 on the recording script, which writes `args` to `out`.
  // A null entry of `args` is passed as a null argument.
  int LaunchRecorder(const fs::path& out, std::vector<Argument*> args) {
    std::vector<Argument> fixed = {Argument::Narrow("/usr/bin/python3"),
                                   Argument::Narrow(VZ_TEST_SOURCE_DIR "/device/record_args.py"),
                                   Argument::Narrow(out.string())};
    std::vector<const EI_Text*> records;
    for (Argument& a : fixed) records.push_back(a.Record());
    for (Argument* a : args) records.push_back(a != nullptr ? a->Record() : nullptr);
    return SIInterface::SI_Launch(&handle, static_cast<unsigned short>(records.size()),
                                  records.data(), nullptr, 0);
  }

  // The recorded arguments, once the launched program has written them.
  static std::string WaitForRecord(const fs::path& out) {
    for (int i = 0; i < 1000 && !fs::exists(out); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  static bool HasChildren() {
    errno = 0;
    return !(waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD);
  }

  fs::path dir;
};

TEST_F(Launch, ProgramRunsWithTheArgumentsVerbatim) {
  // Words a shell would split, expand or run: passed through untouched.
  Argument spaced = Argument::Narrow("two words");
  Argument meta = Argument::Narrow("$(touch x);`y` *|&>z");
  Argument cut = Argument::Narrow("hello world", 5);
  fs::path out = dir / "args.txt";
  EXPECT_EQ(LaunchRecorder(out, {&spaced, &meta, &cut}), 1);
  EXPECT_EQ(WaitForRecord(out), "two words\n$(touch x);`y` *|&>z\nhello\n");
  EXPECT_EQ(host.LogMessages(), std::vector<std::string>{"SI_Launch\r\n"});
}

TEST_F(Launch, UTF16ArgumentsAreNarrowedAndEndWhereTheirTextEnds) {
  // U+0100 has a zero low byte: the narrowed text ends there, before the
  // length the engine gave, and nothing beyond it is read.
  Argument ended = Argument::Wide({'a', 'b', 'c', 0x0100, 'd', 'e', 'f'}, 7);
  Argument shortened = Argument::Wide({'l', 'o', 'n', 'g'}, 2);
  Argument widened = Argument::Wide({0x20AC, 'x'}, 2);  // high bytes dropped
  fs::path out = dir / "args.txt";
  EXPECT_EQ(LaunchRecorder(out, {&ended, &shortened, &widened}), 1);
  std::string expected = "abc\nlo\n";
  expected += static_cast<char>(0xAC);
  expected += "x\n";
  EXPECT_EQ(WaitForRecord(out), expected);
}

// Bytes placed so that they end where an unreadable page begins: reading one
// byte past them faults.
class BytesBeforeGuardPage {
 public:
  explicit BytesBeforeGuardPage(const std::vector<unsigned char>& bytes) {
    size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* map = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) return;
    m_map = static_cast<unsigned char*>(map);
    m_size = 2 * page;
    mprotect(m_map + page, page, PROT_NONE);
    m_start = m_map + page - bytes.size();
    std::memcpy(m_start, bytes.data(), bytes.size());
  }
  ~BytesBeforeGuardPage() {
    if (m_map != nullptr) munmap(m_map, m_size);
  }
  const void* Start() const { return m_start; }

 private:
  unsigned char* m_map = nullptr;
  size_t m_size = 0;
  unsigned char* m_start = nullptr;
};

TEST_F(Launch, TextsWithoutATerminatorAreReadOnlyToTheirLength) {
  BytesBeforeGuardPage narrow({'a', 'b', 'c'});
  BytesBeforeGuardPage wide({'x', 0, 'y', 0});
  ASSERT_NE(narrow.Start(), nullptr);
  ASSERT_NE(wide.Start(), nullptr);
  Argument narrowText = Argument::At(narrow.Start(), 0, 3);
  Argument wideText = Argument::At(wide.Start(), 2, 2);
  fs::path out = dir / "args.txt";
  EXPECT_EQ(LaunchRecorder(out, {&narrowText, &wideText}), 1);
  EXPECT_EQ(WaitForRecord(out), "abc\nxy\n");
}

TEST_F(Launch, ANullArgumentEndsTheVector) {
  Argument kept = Argument::Narrow("kept");
  Argument dropped = Argument::Narrow("dropped");
  fs::path out = dir / "args.txt";
  EXPECT_EQ(LaunchRecorder(out, {&kept, nullptr, &dropped}), 1);
  EXPECT_EQ(WaitForRecord(out), "kept\n");
}

TEST_F(Launch, AProgramThatCannotStartGivesZero) {
  Argument missing = Argument::Narrow((dir / "no-such-program").string());
  const EI_Text* args[] = {missing.Record()};
  testing::internal::CaptureStderr();
  EXPECT_EQ(SIInterface::SI_Launch(&handle, 1, args, nullptr, 0), 0);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Error:: No such file or directory"), std::string::npos) << err;

  Argument notExecutable = Argument::Narrow(VZ_TEST_SOURCE_DIR "/device/DeviceFixtures.h");
  const EI_Text* plain[] = {notExecutable.Record()};
  EXPECT_EQ(SIInterface::SI_Launch(&handle, 1, plain, nullptr, 0), 0);

  const EI_Text* none[] = {nullptr, missing.Record()};
  EXPECT_EQ(SIInterface::SI_Launch(&handle, 2, none, nullptr, 0), 0);
  EXPECT_EQ(SIInterface::SI_Launch(&handle, 0, args, nullptr, 0), 0);
  EXPECT_EQ(SIInterface::SI_Launch(&handle, 1, nullptr, nullptr, 0), 0);
  EXPECT_EQ(SIInterface::SI_Launch(&noHost, 1, args, nullptr, 0), 0);
}

TEST_F(Launch, NoChildIsLeftBehind) {
  Argument word = Argument::Narrow("w");
  fs::path out = dir / "args.txt";
  ASSERT_EQ(LaunchRecorder(out, {&word}), 1);
  EXPECT_FALSE(HasChildren());
  Argument missing = Argument::Narrow((dir / "no-such-program").string());
  const EI_Text* args[] = {missing.Record()};
  testing::internal::CaptureStderr();
  ASSERT_EQ(SIInterface::SI_Launch(&handle, 1, args, nullptr, 0), 0);
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(HasChildren());
  EXPECT_EQ(WaitForRecord(out), "w\n");
}

TEST_F(Launch, AFailedStartDoesNotFlushTheCallersBuffersAgain) {
  Argument missing = Argument::Narrow((dir / "no-such-program").string());
  const EI_Text* args[] = {missing.Record()};
  testing::internal::CaptureStderr();  // flushes every stream: before the write below
  fs::path log = dir / "buffered.txt";
  FILE* file = std::fopen(log.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs("written once", file);  // still in the stdio buffer
  EXPECT_EQ(SIInterface::SI_Launch(&handle, 1, args, nullptr, 0), 0);
  testing::internal::GetCapturedStderr();
  std::fclose(file);
  std::ifstream in(log);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "written once");
}

}  // namespace

}  // namespace vz
