// Every exit status a command's help lists, each brought about by a real
// cause, with the message that says what failed and why.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "VzhostFixture.h"
#include "harness/Library.h"
#include "harness/MelodyFixtures.h"
#include "harness/SocketFixtures.h"
#include "harness/SoundFixtures.h"

namespace vz {

namespace {

using vzhtest::Vzhost;

// One row of a test's table: Check builds the arguments, runs the command and compares the exit
// status. The message is a fragment, so text that varies from run to run, such as a port, can be
// left out.
struct Case {
  const char* cause;
  // Building the arguments can itself start a server or look for a closed port, so it waits until
  // Check reaches the case.
  std::function<std::vector<std::string>()> args;  // made when the case runs
  int status;
  std::string message;  // on standard error, in the line "vzhost COMMAND: what: why"
  std::vector<std::pair<std::string, std::string>> environment = {};
};

class VzhostExitStatus : public vzhtest::VzhostTest {
 protected:
  // Runs the cases in order. The checks are EXPECTs, so a case that fails does not keep the later
  // ones from running.
  void Check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      // Set before args() is called, so that a failure recorded while the arguments are made also
      // names its case.
      SCOPED_TRACE(c.cause);
      for (const auto& e : c.environment) setenv(e.first.c_str(), e.second.c_str(), 1);
      std::vector<std::string> args = c.args();
      vzh::ProcessRun run = Vzhost(args);
      for (const auto& e : c.environment) unsetenv(e.first.c_str());
      EXPECT_EQ(run.status, c.status) << run.output;
      // args[0] is the command's name, so a case's list must not be empty. Standard error is part
      // of run.output here because Vzhost joins it by default.
      EXPECT_TRUE(vzh::InOrder(run.output, {"vzhost " + args[0] + ": ", c.message})) << run.output;
    }
  }
  // A copy of the library in a folder of its own, without the sound
  // decoder library that lies beside the built one.
  std::string LibraryWithoutDecoder() {
    // The copy is made once per scratch folder; a later call in the same test finds it and returns
    // the same path.
    std::string folder = File("lonely"), copy = folder + "/vorazaduz.so";
    if (!vzhtest::Exists(copy)) {
      mkdir(folder.c_str(), 0700);
      // DefaultLibraryPath prefers VZ_LIBRARY to the built library, so this has to run before a
      // case points that variable elsewhere.
      vzhtest::WriteBytes(copy, vzhtest::ReadBytes(vzh::DefaultLibraryPath()));
    }
    return copy;
  }
};

// Commands that need operands get well-formed ones, so that each run ends with status 3 for the
// library and not with a complaint about its arguments.
TEST_F(VzhostExitStatus, EveryCommandSaysWhenTheLibraryCannotBeLoaded) {
  std::vector<Case> cases;
  for (const char* command : {"tables", "device", "time", "store", "socket", "image", "text",
                              "fonttables", "fetch", "play", "video"}) {
    std::vector<std::string> args = {command};
    std::string path = File("in");
    // One byte is neither an image nor a sound. The image and play cases still expect status 3, so
    // the library's failure has to be reported ahead of the file's.
    vzhtest::WriteBytes(path, "x");
    if (std::string(command) == "store") args.push_back("limits");
    if (std::string(command) == "socket") args.insert(args.end(), {"127.0.0.1", "1"});
    if (std::string(command) == "image" || std::string(command) == "play") args.push_back(path);
    if (std::string(command) == "text") args.insert(args.end(), {"hi", "-o", File("t.png")});
    if (std::string(command) == "fetch") args.push_back("file:///nonexistent");
    if (std::string(command) == "video") args.insert(args.end(), {"4", "--decoders", dir});
    // The list is captured by value because Check calls the function after this loop's args is
    // gone.
    cases.push_back({command, [args] { return args; }, 3,
                     "cannot start the library: cannot load /nonexistent-folder/vorazaduz.so",
                     {{"VZ_LIBRARY", "/nonexistent-folder/vorazaduz.so"}}});
  }
  Check(cases);
}

// The causes run through statuses 4 to 10 in order, one case for each. The numbers belong to the
// command: 4 is an unopened stream here but an unreadable file for image.
TEST_F(VzhostExitStatus, Fetch) {
  Check({
      {"unknown scheme", [] { return std::vector<std::string>{"fetch", "gopher://127.0.0.1/x"}; }, 4,
       "cannot fetch gopher://127.0.0.1/x: the library did not open the stream"},
      {"refused port",
       [] {
         // The port is picked only when the case runs, so the expected message stops at the colon
         // before it.
         return std::vector<std::string>{
             "fetch", "http://127.0.0.1:" + std::to_string(vzh::ClosedLoopbackPort()) + "/x"};
       },
       5, "cannot fetch http://127.0.0.1:"},
      {"self-signed certificate",
       [&] {
         // The certificate and the HTTPS server are made on this call. ADD_FAILURE does not leave
         // the function, so the command still runs with the empty URL after the failure is noted.
         std::string url = SelfSignedUrl("/data");
         if (url.empty()) ADD_FAILURE() << "openssl cannot make a certificate";
         return std::vector<std::string>{"fetch", url};
       },
       6, "cannot fetch https://127.0.0.1:"},
      {"404", [&] { return std::vector<std::string>{"fetch", Url("/status?code=404")}; }, 7,
       "/status?code=404: HTTP status 404"},
      {"stalled transfer past --max-time",
       [&] { return std::vector<std::string>{"fetch", Url("/trickle"), "--max-time", "1.5"}; }, 8,
       "/trickle: not done within --max-time 1.5 s"},
      {"redirect loop", [&] { return std::vector<std::string>{"fetch", Url("/loop")}; }, 9,
       "/loop: "},
      {"unwritable output",
       [&] { return std::vector<std::string>{"fetch", Url("/data"), "-o", File("no/such/file")}; },
       10, "cannot write " + File("no/such/file") + ": No such file or directory"},
  });
}

TEST_F(VzhostExitStatus, ImageStoreSocketVideoAndDemo) {
  // The length of 16 is given because the literal holds NUL bytes: 8 of PNG signature, 4 of chunk
  // length and 4 of chunk name. The length says 13 (the \r), but only the 7 bytes of "cut off"
  // follow, so the file is recognised as a PNG and then fails to decode.
  vzhtest::WriteBytes(File("corrupt.png"), std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + "cut off");
  // VZ_DATA_DIR later names a folder below this regular file, which the system refuses with "Not a
  // directory".
  vzhtest::WriteBytes(File("plain"), "a file, not a folder");
  // Both servers are locals of the test, so they outlive the Check call whose cases capture them
  // by reference and ask for their ports.
  vzh::LoopbackServer closer(vzh::LoopbackServer::Mode::AcceptAndClose);
  vzh::StalledListener stalled;
  ASSERT_TRUE(closer.Start());
  ASSERT_TRUE(stalled.Start());
  // Turns a fixed list into the function a Case wants. Its File() paths are worked out while the
  // table is built, which is fine because SetUp has already set dir.
  auto words = [](std::vector<std::string> w) { return [w] { return w; }; };
  Check({
      {"missing image", words({"image", File("missing.png")}), 4,
       "cannot read " + File("missing.png") + ": No such file or directory"},
      {"corrupt image", words({"image", File("corrupt.png")}), 5, "cannot decode " + File("corrupt.png") + ": "},
      {"missing object", words({"store", "get", "ns", "absent"}), 4, "no object 'absent' in namespace 'ns'"},
      {"refused name", words({"store", "set", "..", "obj", "x"}), 5,
       "cannot store 'obj' in namespace '..': refused"},
      {"store folder under a file", words({"store", "set", "ns", "obj", "x"}), 6,
       "cannot store 'obj' in namespace 'ns': " + File("plain") + ": Not a directory",
       {{"VZ_DATA_DIR", File("plain/data")}}},
      {"unreadable value file", words({"store", "set", "ns", "obj", "--file", File("none")}), 7,
       "cannot read " + File("none")},
      {"refused port",
       [] { return std::vector<std::string>{"socket", "127.0.0.1", std::to_string(vzh::ClosedLoopbackPort())}; },
       4, "no exchange with 127.0.0.1:"},
      {"connection never completes",
       [&] { return std::vector<std::string>{"socket", "127.0.0.1", std::to_string(stalled.Port()), "--timeout", "1"}; },
       5, "not connected within 1 s"},
      {"peer closes at once",
       [&] {
         // "hello" is five bytes, which is where "0 of 5 bytes" in the message comes from.
         return std::vector<std::string>{"socket", "127.0.0.1", std::to_string(closer.Port()), "--send", "hello"};
       },
       6, "closed after 0 of 5 bytes"},
      {"no decoder library for H.264", words({"video", "7"}), 4,
       "no decompressor for codec 7: no decoder library exists for it"},
  });
  // The demo is run outside the table because it marks the failure with FAILED in its own report.
  // The same missing library gives status 4 here, not the 3 of the single commands.
  setenv("VZ_LIBRARY", "/nonexistent-folder/vorazaduz.so", 1);
  setenv("VZ_DEMO_DIR", File("demo").c_str(), 1);
  vzh::ProcessRun demo = Vzhost({"demo"});
  unsetenv("VZ_LIBRARY");
  EXPECT_EQ(demo.status, 4) << demo.output;
  EXPECT_NE(demo.output.find("FAILED"), std::string::npos);
}

TEST_F(VzhostExitStatus, ImageOutputAndText) {
  std::vector<unsigned char> bmp = {'B', 'M'};
  // A 1 x 1 24-bit BMP: headers, one blue pixel padded to four bytes.
  bmp.resize(54, 0);
  // BMP fields are little-endian, so the low byte is enough for small values: pixels start at 54
  // (14 + 40 bytes of headers), the second header is 40 bytes long, width, height and planes are
  // 1, and a pixel has 24 bits. With the four pixel bytes the file is 58 bytes long.
  bmp[10] = 54, bmp[14] = 40, bmp[18] = 1, bmp[22] = 1, bmp[26] = 1, bmp[28] = 24;
  bmp.insert(bmp.end(), {255, 0, 0, 0});
  vzhtest::WriteBytes(File("one.bmp"), std::string(bmp.begin(), bmp.end()));
  // This folder stays empty, for the case without fonts. The other one gets a file with the right
  // name and useless contents, so the font is found but cannot be loaded.
  ASSERT_EQ(mkdir(File("fonts").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(File("damaged").c_str(), 0700), 0);
  vzhtest::WriteBytes(File("damaged/DroidSans.ttf"), std::string(300, 'x'));
  auto words = [](std::vector<std::string> w) { return [w] { return w; }; };
  // The fonttables case needs no preparation: SetUp made the player folder and left it empty.
  Check({
      {"unwritable image output", words({"image", File("one.bmp"), "-o", File("no/such/out.png")}), 6,
       "cannot write " + File("no/such/out.png")},
      {"no system fonts", words({"text", "hi", "-o", File("t.png")}), 4,
       "no system fonts: no DroidSans.ttf in VZ_SYSTEM_FONTS " + File("fonts"),
       {{"VZ_SYSTEM_FONTS", File("fonts")}}},
      {"damaged font", words({"text", "hi", "-o", File("t.png")}), 5, "cannot load a font for 'sans': ",
       {{"VZ_SYSTEM_FONTS", File("damaged")}}},
      {"unwritable text output", words({"text", "hi", "-o", File("no/such/t.png")}), 6,
       "cannot write " + File("no/such/t.png")},
      {"no private font", words({"fonttables"}), 4, "no private font " + File("player") + "/font.otf"},
  });
}

TEST_F(VzhostExitStatus, PlayAndMp3Info) {
  std::string mp3 = vzh::MakeMp3(dir, "tone", 22050, 1, 0.5, "-b 64");
  if (mp3.empty()) GTEST_SKIP() << "sox or lame missing";
  std::vector<unsigned char> smf = vzh::DemoSmfMelody();
  vzhtest::WriteBytes(File("song.mid"), std::string(smf.begin(), smf.end()));
  // An MPEG frame starts with a byte of 0xFF, and this file has none, so no frame can be found in
  // it.
  vzhtest::WriteBytes(File("noise"), std::string(400, '\x5a'));
  // Made before Check, while VZ_LIBRARY does not yet name this copy.
  std::string lonely = LibraryWithoutDecoder();
  auto words = [](std::vector<std::string> w) { return [w] { return w; }; };
  Check({
      {"missing file", words({"play", File("none.mp3")}), 4, "cannot read " + File("none.mp3")},
      {"not a sound", words({"play", File("noise")}), 5, "cannot play " + File("noise") + ": not an MP3"},
      {"unwritable output", words({"play", mp3, "-o", File("no/such/out.wav")}), 6,
       "cannot write " + File("no/such/out.wav") + ": No such file or directory"},
      {"not a WAV output", words({"play", mp3, "-o", File("out.raw")}), 7,
       "cannot render into " + File("out.raw") + ": only WAV output"},
      {"melody without instruments", words({"play", File("song.mid"), "-o", File("song.wav")}), 8,
       File("song.mid") + " would play silent: no instrument set /nonexistent.dls",
       {{"VZ_DLS", "/nonexistent.dls"}}},
      {"no sound decoder", words({"play", mp3, "-o", File("out.wav")}), 9, "cannot play " + mp3,
       {{"VZ_LIBRARY", lonely}}},
      {"mp3info of a missing file", words({"mp3info", File("none.mp3")}), 4, "cannot read"},
      {"mp3info of noise", words({"mp3info", File("noise")}), 5, "no MPEG audio stream found"},
      {"mp3info --decode without a decoder", words({"mp3info", mp3, "--decode"}), 9,
       "cannot decode " + mp3, {{"VZ_LIBRARY", lonely}}},
  });
  // The melody that would play silent must be refused without leaving an output file behind.
  EXPECT_FALSE(vzhtest::Exists(File("song.wav")));
}

}  // namespace

}  // namespace vz
