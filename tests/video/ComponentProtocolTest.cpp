// The registration broker, the component request through the framework and
// the exported allocator component.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>

#include "harness/Library.h"
#include "video/RegistrationBroker.h"
#include "video/VideoDecompressor.h"

namespace vz {

namespace {

// Exercises a broker that holds one component factory, the request path from a decompressor object
// to that factory, the plain opening and closing of a library, and the allocator's function table.
// The broker is tried first as a local object, then as the one inside a decompressor object, where
// a recording factory notes its arguments. The registration helper borrows the functions of a
// throwaway broker and passes the real target as an argument, so a null target can be tried too.
// The allocator is used in process, then its functions are looked up by name in the shared
// library.
int RegisterWith(IRegistrationBroker* broker, ComponentFactory factory) {
  IRegistrationBroker table;
  InitRegistrationBroker(&table);  // the functions, usable on any broker
  return table.functions->registerFactory(broker, 1, 2, 3, factory);
}

int FactoryA(CFFrameworkObject*, void**, IGenericComponent**) { return 0; }
int FactoryB(CFFrameworkObject*, void**, IGenericComponent**) { return 1; }

TEST(RegistrationBroker, HoldsExactlyOneFactory) {
  IRegistrationBroker broker;
  InitRegistrationBroker(&broker);
  // The pointer refers to the broker's own table, so a plain copy of a broker would still point
  // into the one it was copied from.
  EXPECT_EQ(broker.functions, &broker.table);
  EXPECT_EQ(broker.table.empty, nullptr);
  EXPECT_EQ(broker.m_factory, nullptr);

  EXPECT_EQ(broker.functions->unregisterFactory(&broker), kComponentInvalid);
  EXPECT_EQ(RegisterWith(&broker, FactoryA), kComponentOk);
  // A second registration is refused and does not replace the first. FactoryB is accepted only
  // after FactoryA has been unregistered.
  EXPECT_EQ(RegisterWith(&broker, FactoryB), kComponentInvalid);
  EXPECT_EQ(broker.m_factory, &FactoryA);
  EXPECT_EQ(broker.functions->unregisterFactory(&broker), kComponentOk);
  EXPECT_EQ(broker.m_factory, nullptr);
  EXPECT_EQ(RegisterWith(&broker, FactoryB), kComponentOk);

  EXPECT_EQ(RegisterWith(nullptr, FactoryA), kComponentInvalid);
  EXPECT_EQ(broker.functions->unregisterFactory(nullptr), kComponentInvalid);
}

struct FactoryCall {
  CFFrameworkObject* framework = nullptr;
  // Starts as 1 so that the later check for null proves that the factory ran and was handed a null
  // slot.
  void* scratchValue = reinterpret_cast<void*>(1);
  IGenericComponent** out = nullptr;
} g_call;
IGenericComponent g_component{nullptr};

int RecordingFactory(CFFrameworkObject* framework, void** scratch, IGenericComponent** out) {
  // The slot is read through scratch, so a request must pass the address of a pointer; a null
  // scratch would crash here.
  g_call = {framework, *scratch, out};
  *out = &g_component;
  return 7;  // passed through unchanged
}

TEST(RegistrationBroker, ComponentRequestsGoThroughTheFrameworksBroker) {
  PlatformDynamicLibrary_VideoDecompressor object(kVP6Codec, nullptr);
  IGenericComponent* component = nullptr;
  EXPECT_EQ(object.CreateComponentInstance(&object.Framework(), nullptr, &component),
            kComponentInvalid);  // nothing registered yet

  ASSERT_EQ(RegisterWith(&object.Broker(), RecordingFactory), kComponentOk);
  EXPECT_EQ(object.CreateComponentInstance(&object.Framework(), nullptr, &component), 7);
  EXPECT_EQ(g_call.framework, &object.Framework());
  EXPECT_EQ(g_call.scratchValue, nullptr);
  EXPECT_EQ(g_call.out, &component);
  EXPECT_EQ(component, &g_component);

  // The factory is still registered at this point. Clearing the table entry alone makes the
  // request fail, which shows that requests depend on the table and not just on m_factory.
  object.Broker().table.createInstance = nullptr;
  EXPECT_EQ(object.CreateComponentInstance(&object.Framework(), nullptr, &component),
            kComponentInvalid);
  // The framework passed in decides: one built from two nulls is refused although object has a
  // broker of its own.
  CFFrameworkObject detached{nullptr, nullptr};
  EXPECT_EQ(object.CreateComponentInstance(&detached, nullptr, &component), kComponentInvalid);
}

// The plain dlopen form of a library, without the component protocol.
struct PlainLibrary : PlatformDynamicLibrary {
  explicit PlainLibrary(const char* path) { SetDllPath(path); }
};

TEST(PlatformLibrary, OpensAndClosesItsPath) {
  PlainLibrary library(VZ_NO_REGISTER_ON2);
  EXPECT_EQ(library.PlatformLoad(), 1);
  EXPECT_TRUE(library.IsLoaded());
  EXPECT_EQ(library.PlatformUnload(), 1);
  EXPECT_FALSE(library.IsLoaded());
  // Nothing is open any more, so a repeated unload reports 0 rather than closing twice.
  EXPECT_EQ(library.PlatformUnload(), 0);

  for (const char* path : {"", "/nonexistent-folder/libon2.so"}) {
    PlainLibrary missing(path);
    testing::internal::CaptureStdout();
    EXPECT_EQ(missing.PlatformLoad(), 0) << path;
    // A search from position 0 with rfind can match only at the very start, so the message has to
    // begin the output.
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("error :", 0), 0u) << path;
    EXPECT_FALSE(missing.IsLoaded());
  }
}

TEST(AllocatorComponent, SingletonAllocatesThroughItsTable) {
  IAllocator* allocator = reinterpret_cast<IAllocator*>(1);
  ASSERT_EQ(CFAllocator_CreateComponentSingleton(&allocator), kComponentOk);
  ASSERT_NE(allocator, nullptr);
  const IAllocatorFunctions* f = allocator->functions;

  // A freed block that is handed out again must still come back zeroed.
  auto* dirty = static_cast<unsigned char*>(f->New(allocator, 64));
  ASSERT_NE(dirty, nullptr);
  std::memset(dirty, 0xAB, 64);
  f->Delete(allocator, dirty);
  auto* zeroed = static_cast<unsigned char*>(f->ZeroNew(allocator, 64));
  ASSERT_NE(zeroed, nullptr);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(zeroed[i], 0) << i;
  f->Delete(allocator, zeroed);
  f->Delete(allocator, nullptr);

  EXPECT_EQ(CFAllocator_FreeComponentSingleton(allocator), kComponentOk);
  EXPECT_EQ(CFAllocator_FreeComponentSingleton(nullptr), kComponentInvalid);
}

TEST(AllocatorComponent, IsExportedByTheSharedLibrary) {
  // A lookup on this handle searches the library and its dependencies, so functions of the same
  // name linked into the test program cannot satisfy the checks below.
  void* library = dlopen(vzh::DefaultLibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  for (const char* name : {"CFAllocator_CreateComponentSingleton", "CFAllocator_FreeComponentSingleton",
                           "CFAllocator_New", "CFAllocator_ZeroNew", "CFAllocator_Delete"})
    EXPECT_NE(dlsym(library, name), nullptr) << name;
  dlclose(library);
}

}  // namespace

}  // namespace vz
