// The factory's and the library's operations sit in the virtual slots that a
// separately built engine calls (the destructor takes slots 0 and 1): each
// slot is called through the raw virtual table and must do its operation.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "TempDataDir.h"
#include "harness/Library.h"

namespace vz {

namespace {

template <class Result, class Object, class... Args>
Result CallSlot(Object* object, int slot, Args... args) {
  using Fn = Result (*)(Object*, Args...);
  Fn* table = *reinterpret_cast<Fn**>(object);
  return table[slot](object, args...);
}

// The init operations in the engine's slot order, from slot 6 on.
const char* const kInitSlots[] = {
    "initSoundControlFncs",    "initFileAccessFncs",         "initTestAutomationFncs",
    "initCharacterEncodingFncs", "initTextRenderingFncs",    "initDeviceControlFncs",
    "initDebugFncs",           "initSocketFncs",             "initFrameBufferFncs",
    "initSVGFncs",             "initURLAccessFncs",          "initDataAccessFncs",
    "initKeyInputFncs",        "initInlineTextEntryFncs",    "initErrorNotifyFncs",
    "initMorvaPlayerControlFncs", "init2DHWBlitFncs",        "initFontSourceFunctions",
    "initImageFncs",           "initFLVFncs",                "initVideoDllFncs",
    "initExternalAPIFncs"};
const int kFirstInitSlot = 6;

// A table as the engine hands it over: every word, and a few beyond the
// last position, pre-filled.
template <class Record>
struct EngineTable {
  EngineTable() {
    void** words = reinterpret_cast<void**>(this);
    for (size_t i = 0; i < sizeof *this / sizeof(void*); ++i) words[i] = vzh::kUntouched;
  }
  Record table;
  void* beyond[4];
};

void CallInit(ISILibrary* library, int slot, void* table) { CallSlot<void>(library, slot, table); }
void CallInit(ISILibrary* library, int slot, SI_TextRenderingFncs* table) {
  CallSlot<void>(library, slot, table, false);
}

class LibrarySlots : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dataDir.Made());
    dl = dlopen(vzh::DefaultLibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(dl, nullptr) << dlerror();
    auto entry = reinterpret_cast<GetSILibraryFactoryObjectFn>(dlsym(dl, "getSILibraryFactoryObject"));
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry(&factory), 1);
    ASSERT_EQ(CallSlot<int>(factory, 2, &library), 1);  // createSILibrary
    ASSERT_NE(library, nullptr);
    engine.Handle()->host = &host;
    host.playerObject = engine.Handle();
  }
  void TearDown() override {
    if (library != nullptr) {
      EXPECT_EQ(CallSlot<int>(library, 3), 1);  // release
    }
    if (factory != nullptr) {
      EXPECT_EQ(CallSlot<int>(factory, 3), 1);  // release
    }
    if (dl != nullptr) dlclose(dl);
  }

  sitest::TempDataDir dataDir;
  vzh::RecordingHost host;
  vzh::RecordingEngine engine;
  void* dl = nullptr;
  ISILibraryFactory* factory = nullptr;
  ISILibrary* library = nullptr;
};

TEST_F(LibrarySlots, InitOperationsFillTheirOwnTables) {
  int index = 0;
  // The slot the engine calls must write exactly what the named operation
  // writes into the same table.
#define VZH_CHECK_SLOT(record, list, init)                                        \
  {                                                                               \
    SCOPED_TRACE(#init);                                                          \
    ASSERT_LT(index, 22);                                                         \
    EXPECT_STREQ(kInitSlots[index], #init);                                       \
    EngineTable<record> bySlot, byName;                                           \
    CallInit(library, kFirstInitSlot + index, &bySlot.table);                     \
    library->init(&byName.table);                                                 \
    EXPECT_EQ(std::memcmp(&bySlot, &byName, sizeof bySlot), 0);                   \
    ++index;                                                                      \
  }
#define initTextRenderingFncs(table) initTextRenderingFncs(table, false)
  VZ_ALL_TABLES(VZH_CHECK_SLOT)
#undef initTextRenderingFncs
#undef VZH_CHECK_SLOT
  EXPECT_EQ(index, 22);
}

TEST_F(LibrarySlots, LifecycleAndTimerOperations) {
  CallSlot<void>(library, 2, static_cast<WMClientInterface*>(&host));  // initialize
  EXPECT_EQ(host.CountCalls("setSIInterface"), 1);
  EngineTable<SI_DataAccessFncs> data;
  library->initDataAccessFncs(&data.table);
  VZ_Object* handle = engine.Handle();

  GenTimer timer;
  CallSlot<void>(library, 28, &timer);  // registerWithTimer
  ASSERT_NE(timer.head, nullptr);

  // reset drops a queued size request: the next tick answers nothing.
  ASSERT_EQ(data.table.SI_GetPersistentDataSize(handle, "ns", "x", 1), 1);
  CallSlot<void>(library, 4);  // reset
  timer.doTick(0);
  EXPECT_EQ(engine.CountCalls("sharedObjectRequestDone"), 0);

  CallSlot<void>(library, 5, 0, static_cast<unsigned long*>(nullptr));  // updateSoundInfo
  EXPECT_EQ(engine.CountCalls("soundInfoChanged"), 1);

  static const unsigned char kBytes[] = "hello";
  ASSERT_EQ(data.table.SI_SetPersistentDataSync(handle, "ns", "kept", kBytes, 5), 1);
  unsigned long size = 0;
  ASSERT_EQ(data.table.SI_GetPersistentDataSizeSync(handle, "ns", "kept", &size), 1);
  ASSERT_EQ(size, 5u);
  CallSlot<int>(library, 30);  // deleteAllSharedObjects
  size = 0;
  data.table.SI_GetPersistentDataSizeSync(handle, "ns", "kept", &size);
  EXPECT_EQ(size, 0u);

  CallSlot<void>(library, 29, &timer);  // unRegisterWithTimer
  EXPECT_EQ(timer.head, nullptr);
}

}  // namespace

}  // namespace vz
