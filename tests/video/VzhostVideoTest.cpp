// `vzhost video` end to end: the built library, loaded as the engine loads it,
// finds the stand-in decoders through the loader's search path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/ProcessRun.h"

namespace vz {

namespace {

// Runs the vzhost program with `video` arguments and checks its exit status and output. One table
// covers served codecs, a codec without a library and folders with faulty decoders; each row lists
// texts that must appear in order and one that must not appear. A second list holds arguments that
// must be refused with status 2.
vzh::ProcessRun RunVzhost(std::vector<std::string> args) {
  args.insert(args.begin(), VZ_VZHOST);
  return vzh::RunProgram(args);
}

// Cuts at the last slash, so "/a/b/libon2.so" becomes "/a/b"; the --decoders option takes a
// folder, not a file.
std::string FolderOf(const std::string& file) { return file.substr(0, file.rfind('/')); }

TEST(VzhostVideo, EachStepOfTheProtocolRunsInOrder) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::vector<std::string> steps;
    const char* never;
  } cases[] = {
      {{"video", "4"}, 0,
       {"I/morvavideo: codecType=kVP6Codec", "[libon2.so] RegisterComponents",
        "[libon2.so] register: 0", "[libon2.so] factory", "[libon2.so] start",
        "[libon2.so] create decompressor", "instance answers codec 4",
        "[libon2.so] destroy decompressor", "[libon2.so] release", "done"},
       "notifyError"},
      {{"video", "2"}, 0,
       {"[libsorenson.so] start", "instance answers codec 2", "[libsorenson.so] release", "done"},
       "libon2"},
      {{"video", "7"}, 4,
       {"host notifyError(3)", "vzhost video: no decompressor for codec 7: no decoder library"},
       "[lib"},
      {{"video", "4", "--decoders", FolderOf(VZ_NO_REGISTER_ON2)}, 4,
       {"vzhost video: no decompressor for codec 4: its decoder library did not load"},
       "[libon2.so]"},
      {{"video", "4", "--decoders", FolderOf(VZ_REGISTER_TWICE_ON2)}, 4,
       {"[libon2.so] register: 0", "[libon2.so] register: -3", "no decompressor for codec 4"},
       "factory"},
  };
  for (const Case& c : cases) {
    vzh::ProcessRun run = RunVzhost(c.args);
    SCOPED_TRACE(run.output);
    EXPECT_EQ(run.status, c.status);
    EXPECT_TRUE(vzh::InOrder(run.output, c.steps));
    EXPECT_EQ(run.output.find(c.never), std::string::npos);
  }
}

TEST(VzhostVideo, BadArgumentsAreRefused) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"video"}, {"video", "vp6"}, {"video", "4", "5"},
        {"video", "4", "--decoders", "/nonexistent-folder"}}) {
    vzh::ProcessRun run = RunVzhost(args);
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find("vzhost video:"), std::string::npos) << run.output;
  }
}

}  // namespace

}  // namespace vz
