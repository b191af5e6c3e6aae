/*
 * Runs tests against a started library whose store lies in the private data directory. Both
 * storage limits are set before Start, and TakeResults reduces the engine's recorded calls to
 * their argument text.
 */
#include "EntryFixture.h"

namespace vz {

namespace storetest {

void EntryTest::SetUp() {
  DataDirTest::SetUp();
  h.host.storageTotalLimit = 10000;
  h.host.storageNameSpaceLimit = 1000;
  ASSERT_TRUE(h.Start()) << h.library.Error();
  t = &h.library.T().initDataAccessFncsTable;
  obj = h.Handle();
}

void EntryTest::TearDown() {
  h.library.Stop();
  DataDirTest::TearDown();
}

std::vector<std::string> EntryTest::TakeResults() {
  const std::string prefix = "sharedObjectRequestDone(";
  std::vector<std::string> results;
  // "sharedObjectRequestDone(1,abc,2)" becomes "1,abc,2": the -1 drops the closing parenthesis.
  for (const std::string& call : h.engine.Calls())
    if (call.compare(0, prefix.size(), prefix) == 0)
      results.push_back(call.substr(prefix.size(), call.size() - prefix.size() - 1));
  h.engine.ClearRecords();
  return results;
}

}  // namespace storetest

}  // namespace vz
