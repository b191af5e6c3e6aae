#pragma once
// The real library started by the harness over a private data directory, with
// the data-access table at hand and the engine's shared-object results.
#include <string>
#include <vector>

#include "StoreFixture.h"
#include "harness/Library.h"
#include "vorazaduz/SIFunctionTables.h"

namespace vz {

namespace storetest {

class EntryTest : public DataDirTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The engine's sharedObjectRequestDone calls since the last call, as "id,value,status".
  std::vector<std::string> TakeResults();
  static const unsigned char* Bytes(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
  }

  vzh::Harness h;
  SI_DataAccessFncs* t = nullptr;
  VZ_Object* obj = nullptr;
};

}  // namespace storetest

}  // namespace vz
