// What vzhost writes where: results alone on standard output, the rest on
// standard error; progress only on a terminal; fetch's outputs; the log's
// fallback; where an installed or moved vzhost finds the library and keeps
// its data.
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "VzhostFixture.h"
#include "harness/Library.h"
#include "harness/SoundFixtures.h"

namespace vz {

namespace {

using vzhtest::Vzhost;

// Adds nothing to VzhostTest but a suite name for the tests below.
class VzhostOutput : public vzhtest::VzhostTest {};

// The same fetch runs twice, first with standard output alone and then with both streams joined.
// What shows up only in the second run must have come from standard error.
TEST_F(VzhostOutput, FetchToStandardOutputGivesExactlyTheBody) {
  const size_t kSize = 3000000;
  std::string url = Url("/redirect?size=" + std::to_string(kSize));
  vzh::ProcessRun body = Vzhost({"fetch", url, "-o", "-"}, false);
  ASSERT_EQ(body.status, 0);
  // Compared inside EXPECT_TRUE so that a mismatch prints the size and not three million bytes.
  EXPECT_TRUE(body.output == vzhtest::PatternBytes(kSize)) << body.output.size() << " bytes";
  // The reports went to standard error instead.
  vzh::ProcessRun both = Vzhost({"fetch", url, "-o", "-"});
  EXPECT_NE(both.output.find("Content-Length: 3000000\n"), std::string::npos);
  EXPECT_NE(both.output.find("done: 3000000 bytes, status 200"), std::string::npos);
}

TEST_F(VzhostOutput, StoreGetGivesExactlyTheValue) {
  // The length is given because the literal holds a NUL: 3 + 1 + 3 + 1 + 5 = 13 bytes. Without it
  // the string would end after "bin".
  const std::string value("bin\0ary\nvalue", 13);
  vzhtest::WriteBytes(File("value"), value);
  // The value goes in through a file because a command-line argument cannot carry a NUL byte.
  ASSERT_EQ(Vzhost({"store", "set", "a/b", "obj", "--file", File("value")}).status, 0);
  for (bool sync : {false, true}) {
    std::vector<std::string> args = {"store", "get", "a/b", "obj"};
    if (sync) args.push_back("--sync");
    vzh::ProcessRun run = Vzhost(args, false);
    EXPECT_EQ(run.status, 0);
    // An exact comparison: a newline added after the value would fail it.
    EXPECT_EQ(run.output, value);
  }
  vzh::ProcessRun size = Vzhost({"store", "size", "a/b", "obj"}, false);
  EXPECT_EQ(size.output, "13\n");
}

TEST_F(VzhostOutput, TheLibrarysOutputAndLogGoToStandardErrorInOrder) {
  vzh::ProcessRun results = Vzhost({"video", "4"}, false);
  ASSERT_EQ(results.status, 0);
  EXPECT_TRUE(vzh::InOrder(results.output, {"create decompressor: codec 4", "instance answers codec 4", "done"}))
      << results.output;
  // Each of these marks a line of the library's own output or log, and none may mix with the
  // results.
  for (const char* chatter : {"sec diff", "[libon2.so]", "I/morvavideo"})
    EXPECT_EQ(results.output.find(chatter), std::string::npos) << chatter;
  // With the streams joined, the order counts too. A result line held back in a buffer until exit
  // would land after the library's lines and break the sequence.
  vzh::ProcessRun both = Vzhost({"video", "4"});
  EXPECT_TRUE(vzh::InOrder(both.output, {"create decompressor: codec 4", "I/morvavideo: codecType=kVP6Codec",
                                         "[libon2.so] create decompressor", "instance answers codec 4",
                                         "[libon2.so] release", "done"}))
      << both.output;
}

TEST_F(VzhostOutput, FetchRemovesAPartialFileUnlessToldToKeepIt) {
  // The server announces 100000 bytes and breaks off after 50000.
  std::string url = Url("/drop?size=100000&at=50000");
  vzh::ProcessRun failed = Vzhost({"fetch", url, "-o", File("part")});
  EXPECT_EQ(failed.status, 9) << failed.output;
  EXPECT_NE(failed.output.find("vzhost fetch: cannot fetch " + url + ": "), std::string::npos);
  // The second run writes to the same path, so this check also proves that the file found later
  // came from that run.
  EXPECT_FALSE(vzhtest::Exists(File("part")));
  vzh::ProcessRun kept = Vzhost({"fetch", url, "-o", File("part"), "--keep-partial"});
  EXPECT_EQ(kept.status, 9);
  // What the engine was handed before the failure; bytes the library still
  // held when the transfer broke off are never delivered.
  ASSERT_TRUE(vzhtest::Exists(File("part")));
  std::string part = vzhtest::ReadBytes(File("part"));
  EXPECT_LE(part.size(), 50000u);
  // The exact length is not fixed, so the file is compared with a pattern cut to its own size:
  // what was kept has to be an unbroken beginning of the body.
  EXPECT_TRUE(part == vzhtest::PatternBytes(part.size()));
  // A 404's error page is no file of the user's either.
  EXPECT_EQ(Vzhost({"fetch", Url("/status?code=404"), "-o", File("page")}).status, 7);
  EXPECT_FALSE(vzhtest::Exists(File("page")));
}

TEST_F(VzhostOutput, FetchNamesTheFileAfterTheUrlAndReadsIPv6Literals) {
  // With -O the file goes into the current folder, so the test moves into the scratch folder
  // first.
  ASSERT_EQ(chdir(dir.c_str()), 0);
  // An IPv6 literal that leads to 127.0.0.1.
  std::string url = Url("/data?size=5000");
  // The last colon of the URL stands before the port, so a URL ending in ":8080/data?size=5000"
  // keeps that part and only the host is replaced.
  std::string mapped = "http://[::ffff:127.0.0.1]" + url.substr(url.rfind(':'));
  vzh::ProcessRun run = Vzhost({"fetch", "-O", mapped});
  EXPECT_EQ(run.status, 0) << run.output;
  // The file is called "data": the query is not part of the name.
  EXPECT_TRUE(vzhtest::ReadBytes(File("data")) == vzhtest::PatternBytes(5000));
  EXPECT_EQ(Vzhost({"fetch", "-O", Url("/")}).status, 2);  // no file name in the URL
}

// vzhost run with its standard error on a terminal: what the terminal got.
// The script runs natively and puts the emulator of a cross build in front of
// vzhost itself.
vzh::ProcessRun OnTerminal(std::vector<std::string> args) {
  // Passed through the environment because the script, and not RunHostProgram, starts vzhost.
  setenv("VZ_TEST_EMULATOR", VZ_TEST_EMULATOR, 1);
  // The command line becomes the interpreter, the script, vzhost and then the caller's arguments.
  args.insert(args.begin(), {VZ_PYTHON, VZ_PTY_SCRIPT, VZ_VZHOST});
  return vzh::RunHostProgram(args, false);
}

// One slow download is run three ways: on a terminal, on a terminal with --quiet, and into a pipe.
// Only the first may draw progress. The delay leaves time for unfinished states to be drawn before
// the 100% line.
TEST_F(VzhostOutput, ProgressShowsOnATerminalOnly) {
  // About 2.5 s: 61 pieces of 64 KiB, 40 ms apart.
  std::string url = Url("/data?size=4000000&chunk=65536&delay=40");
  vzh::ProcessRun terminal = OnTerminal({"fetch", url, "-o", File("a")});
  EXPECT_EQ(terminal.status, 0) << terminal.output;
  // 4000000 / 1048576 is 3.81, shown as 3.8 MiB. Each \r goes back to the start of the line so
  // that the next state overwrites the last.
  EXPECT_TRUE(vzh::InOrder(terminal.output, {"\r", "% ", " of 3.8 MiB", "/s", " left", "\r100% 3.8 MiB of 3.8 MiB"}))
      << terminal.output;
  vzh::ProcessRun quiet = OnTerminal({"fetch", url, "-o", File("b"), "--quiet"});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.output.find(" of 3.8 MiB"), std::string::npos) << quiet.output;
  vzh::ProcessRun piped = Vzhost({"fetch", url, "-o", File("c")});
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.output.find('\r'), std::string::npos);
  EXPECT_EQ(piped.output.find(" of 3.8 MiB"), std::string::npos);
}

TEST_F(VzhostOutput, RealTimePlayShowsPositionAndLengthOnATerminal) {
  // A length of 1.5 s carries the position past the one-second mark, so the display has to be
  // redrawn: it must show 0:00 first and 0:01 later.
  std::string mp3 = vzh::MakeMp3(dir, "tone", 22050, 1, 1.5, "-b 64");
  if (mp3.empty()) GTEST_SKIP() << "sox or lame missing";
  setenv("VZ_AUDIO_OUT", "null", 1);  // real time, without a sound server
  vzh::ProcessRun terminal = OnTerminal({"play", mp3});
  EXPECT_EQ(terminal.status, 0) << terminal.output;
  // The length is the headers' estimate: lame pads the stream to whole frames.
  EXPECT_TRUE(vzh::InOrder(terminal.output, {"\rplaying 0:00.", " / 0:01.", "\rplaying 0:01."}))
      << terminal.output;
  vzh::ProcessRun piped = Vzhost({"play", mp3});
  // Removed only after the piped run, which needs the null output as well.
  unsetenv("VZ_AUDIO_OUT");
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.output.find("playing 0:"), std::string::npos) << piped.output;
}

TEST_F(VzhostOutput, AnUnopenableLogFileIsReportedOnceAndItsLinesGoToStandardError) {
  // The folders in this path do not exist, so opening the file fails.
  setenv("VZ_LOG", File("no/such/folder/log.txt").c_str(), 1);
  vzh::ProcessRun run = Vzhost({"video", "4"});
  std::string report = "cannot open VZ_LOG file " + File("no/such/folder/log.txt");
  size_t first = run.output.find(report);
  ASSERT_NE(first, std::string::npos) << run.output;
  // The search goes on one character after the first report, so a second one would be found.
  EXPECT_EQ(run.output.find(report, first + 1), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("I/morvavideo: codecType=kVP6Codec"), std::string::npos);
  setenv("VZ_LOG", "stderr", 1);
  // The log line seen above is at level I. With W as the lowest level it must disappear, although
  // the log still goes to standard error.
  setenv("VZ_LOG_LEVEL", "W", 1);
  run = Vzhost({"video", "4"});
  unsetenv("VZ_LOG_LEVEL");
  unsetenv("VZ_LOG");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output.find("I/morvavideo"), std::string::npos) << run.output;
}

// Cuts before the last slash, so "/a/b/x.so" gives "/a/b". A path without a slash comes back
// whole, because rfind then returns npos.
std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

// Starts the copy through RunProgram, since the Vzhost helper runs the built program at its fixed
// path.
TEST_F(VzhostOutput, AMovedVzhostFindsTheLibraryBesideItselfAndNowhereElse) {
  ASSERT_EQ(mkdir(File("bin").c_str(), 0700), 0);
  std::string moved = File("bin/vzhost");
  ASSERT_TRUE(vzhtest::WriteBytes(moved, vzhtest::ReadBytes(VZ_VZHOST)));
  // WriteBytes creates an ordinary file without execute permission, so the copy could not be
  // started without this.
  ASSERT_EQ(chmod(moved.c_str(), 0700), 0);
  // No build-tree path to fall back on.
  vzh::ProcessRun alone = vzh::RunProgram({moved, "tables"});
  EXPECT_EQ(alone.status, 3) << alone.output;
  EXPECT_NE(alone.output.find("(searched " + File("bin") + " "), std::string::npos) << alone.output;

  std::string built = FolderOf(vzh::DefaultLibraryPath());
  // The link is the only thing added between status 3 above and status 0 below, so finding the
  // library beside the program is what makes the difference.
  ASSERT_EQ(symlink(vzh::DefaultLibraryPath().c_str(), File("bin/vorazaduz.so").c_str()), 0);
  ASSERT_EQ(symlink((built + "/videodec").c_str(), File("bin/videodec").c_str()), 0);
  EXPECT_EQ(vzh::RunProgram({moved, "tables"}).status, 0);
  vzh::ProcessRun video = vzh::RunProgram({moved, "video", "4"});
  EXPECT_EQ(video.status, 0) << video.output;
  // The folder reported is the one beside the moved program, not the build folder that the link
  // leads to.
  EXPECT_NE(video.output.find("decoder folder: " + File("bin/videodec/standard")), std::string::npos)
      << video.output;
  // VZ_LIBRARY is the user's explicit choice and wins.
  setenv("VZ_LIBRARY", File("elsewhere/vorazaduz.so").c_str(), 1);
  // A working library still lies beside the program, so status 3 shows that a wrong VZ_LIBRARY is
  // not quietly passed over.
  EXPECT_EQ(vzh::RunProgram({moved, "tables"}).status, 3);
  unsetenv("VZ_LIBRARY");
}

TEST_F(VzhostOutput, DesktopDataGoesToTheUsersDataFolderAndSaysSoOnce) {
  // SetUp points these variables into the scratch folder. They have to go before the default
  // location can show itself.
  unsetenv("VZ_DATA_DIR");
  unsetenv("VZ_PLAYER_DATA_DIR");
  unsetenv("XDG_DATA_HOME");
  // HOME also lies in the scratch folder, so the test does not write into the real user's data.
  setenv("HOME", File("home").c_str(), 1);
  const std::string folder = File("home/.local/share/vorazaduz");
  vzh::ProcessRun first = Vzhost({"store", "set", "ns", "obj", "v"});
  EXPECT_EQ(first.status, 0) << first.output;
  EXPECT_NE(first.output.find("keeping the library's data in " + folder), std::string::npos) << first.output;
  EXPECT_EQ(vzhtest::ReadBytes(folder + "/lumarin/sharedobjects/ns/obj"), "v");
  vzh::ProcessRun second = Vzhost({"store", "get", "ns", "obj"});
  EXPECT_EQ(second.output.find("keeping the library's data"), std::string::npos) << second.output;

  // HOME is still set, so this shows that XDG_DATA_HOME takes precedence. The path then has no
  // .local/share part.
  setenv("XDG_DATA_HOME", File("xdg").c_str(), 1);
  EXPECT_EQ(Vzhost({"store", "set", "ns", "obj", "w"}).status, 0);
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(vzhtest::ReadBytes(File("xdg/vorazaduz/lumarin/sharedobjects/ns/obj")), "w");
}

TEST_F(VzhostOutput, Mp3InfoTellsTheEstimateFromTheDecodedLength) {
  // A VBR stream of two seconds, whose first frame misleads the estimate.
  std::string mp3 = vzh::MakeMp3(dir, "vbr", 44100, 2, 2.0, "-V 9");
  if (mp3.empty()) GTEST_SKIP() << "sox or lame missing";
  vzh::ProcessRun run = Vzhost({"mp3info", mp3, "--decode"}, false);
  ASSERT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("(estimated from the first frame's bitrate)"), std::string::npos) << run.output;
  double decoded = 0;
  size_t at = run.output.find("decoded duration ");
  ASSERT_NE(at, std::string::npos) << run.output;
  // "decoded duration " is 17 characters long, so this points at the number, and atof stops at the
  // first character that does not belong to it.
  decoded = std::atof(run.output.c_str() + at + 17);
  // An MP3 frame at 44100 Hz holds 1152 samples, about 26 ms, so 0.06 s leaves room for two frames
  // of padding.
  EXPECT_NEAR(decoded, 2.0, 0.06) << run.output;
}

TEST_F(VzhostOutput, TextSaysWhichFontStoodInForAnUnknownName) {
  vzh::ProcessRun run = Vzhost({"text", "Hi", "--font", "NoSuchFont", "-o", File("t.png")});
  // Status 4 from text means that no system fonts were found, so there is nothing to stand in.
  if (run.status == 4) GTEST_SKIP() << "no Debian fonts";
  EXPECT_EQ(run.status, 0) << run.output;
  // The slash at the end requires an absolute path, and the search for ".ttf" starts from here so
  // that it looks at this message.
  size_t at = run.output.find("vzhost text: no font 'NoSuchFont' (the device knows sans and _serif): drawn with /");
  ASSERT_NE(at, std::string::npos) << run.output;
  EXPECT_NE(run.output.find(".ttf\n", at), std::string::npos) << run.output;
  vzh::ProcessRun known = Vzhost({"text", "Hi", "--font", "_serif", "-o", File("s.png")});
  EXPECT_EQ(known.output.find("no font"), std::string::npos) << known.output;
}

TEST_F(VzhostOutput, DemoWritesEveryFileIntoOneFolderAndListsThem) {
  setenv("VZ_DEMO_DIR", File("demo").c_str(), 1);
  vzh::ProcessRun run = Vzhost({"demo"}, false);
  EXPECT_EQ(run.status, 0) << run.output;
  size_t list = run.output.find("files written to " + File("demo") + ":\n");
  ASSERT_NE(list, std::string::npos) << run.output;
  // Starts at the heading, which the first getline takes off. Every later line is checked as a
  // file, so the list has to be the last thing on standard output.
  std::istringstream listed(run.output.substr(list));
  std::string line;
  std::getline(listed, line);
  int files = 0;
  for (; std::getline(listed, line); ++files) {
    // Each line is two spaces, the demo folder and a name. A line shorter than the prefix simply
    // compares unequal.
    EXPECT_EQ(line.compare(0, 2 + File("demo/").size(), "  " + File("demo/")), 0) << line;
    EXPECT_TRUE(vzhtest::Exists(line.substr(2))) << line;
  }
  EXPECT_GE(files, 3);  // the stream's file, the text image, the stream sound at least
}

}  // namespace

}  // namespace vz
