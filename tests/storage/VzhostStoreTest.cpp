// `vzhost store` through the built library: each subcommand, asynchronous
// and with --sync, reports the status the engine received, prints its
// result and leaves the bytes on disk.
#include <string>
#include <vector>

#include "StoreFixture.h"
#include "harness/ProcessRun.h"

namespace vz {

namespace {

using storetest::Exists;
using storetest::ReadAll;

// The command lines run one after another on one data directory, so a later one sees what an
// earlier one stored, and the files left behind are inspected afterwards. Each run is judged by
// its exit status and by its output.
class VzhostStoreTest : public storetest::DataDirTest {
 protected:
  vzh::ProcessRun Run(std::vector<std::string> args) {
    // args is a by-value copy, so putting the program and subcommand in front leaves the step
    // table unchanged.
    args.insert(args.begin(), {VZ_VZHOST, "store"});
    return vzh::RunProgram(args);
  }
};

struct Step {
  std::vector<std::string> args;
  int exitStatus;
  std::vector<std::string> output;  // in this order
};

TEST_F(VzhostStoreTest, EachSubcommandReportsWhatTheEngineReceived) {
  // The length is explicit because the embedded NUL would otherwise end the string after 3 bytes.
  const std::string binary("bin\0ary\n", 8);
  const std::string in = m_dataDir + "/in.bin", out = m_dataDir + "/out.bin";
  storetest::WriteAll(in, binary);
  // Order matters: the first delete removes obj, so the identical second one finds nothing and
  // exits with 4.
  const Step steps[] = {
      {{"set", "a/b", "obj", "hello"}, 0, {"set: status 4"}},
      {{"size", "a/b", "obj"}, 0, {"size: status 1 (size known), value 5", "5\n"}},
      {{"get", "a/b", "obj"}, 0, {"size: status 1", "get: status 2 (read done), value 5", "hello"}},
      {{"get", "a/b", "obj", "--sync"}, 0, {"size: result 1 (done)", "get: result 1 (done)", "hello"}},
      {{"set", "a/b", "bin", "--file", in, "--sync"}, 0, {"set: result 1 (done)"}},
      {{"get", "a/b", "bin", "-o", out}, 0, {"get: 8 bytes written to " + out}},
      {{"size", "a/b", "none", "--sync"}, 0, {"size: result 1 (done)", "0\n"}},
      {{"delete", "a/b", "obj"}, 0, {"delete: status 4"}},
      {{"delete", "a/b", "obj"}, 4, {"vzhost store: no object 'obj' in namespace 'a/b'"}},
      {{"set", "..", "obj", "x"}, 5, {"set: status 5", "vzhost store: cannot store 'obj' in namespace '..': refused"}},
      {{"set", "a/b", "obj"}, 2, {"wrong number of arguments"}},
      {{"limits"}, 0, {"per-namespace limit: 102400 bytes", "total limit: 1048576 bytes"}},
  };
  for (const Step& s : steps) {
    vzh::ProcessRun run = Run(s.args);
    SCOPED_TRACE(run.output);
    EXPECT_EQ(run.status, s.exitStatus);
    EXPECT_TRUE(vzh::InOrder(run.output, s.output));
  }
  EXPECT_EQ(ReadAll(At("a/b/bin")), binary);
  EXPECT_EQ(ReadAll(out), binary);
  EXPECT_FALSE(Exists(At("a/b/obj")));
  // Only the 8 bytes of bin still count; the 5 of obj went with its deletion.
  EXPECT_EQ(storetest::SizeRecord(Root()), 8);
  EXPECT_EQ(storetest::Entries(m_dataDir),
            (std::vector<std::string>{"in.bin", "lumarin", "out.bin"}));

  // Clearing comes last because the checks above need the stored files.
  vzh::ProcessRun clear = Run({"clear"});
  EXPECT_EQ(clear.status, 0) << clear.output;
  EXPECT_FALSE(Exists(Root()));
}

}  // namespace

}  // namespace vz
