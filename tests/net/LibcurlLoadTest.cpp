// libcurl joins the process with its first network stream, not with the
// library, and a libcurl that cannot be loaded fails network streams the way
// a transfer that cannot start does.
#include <curl/curl.h>
#include <dlfcn.h>

#include "StreamSupport.h"

namespace vz {

namespace {

bool LibcurlInProcess() {
  void* handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD);
  if (handle != nullptr) dlclose(handle);
  return handle != nullptr;
}

// Every case runs in a process of its own (as ctest runs them), which links
// no libcurl of its own.
class LibcurlLoad : public nettest::StreamTest {
 protected:
  void SetUp() override {
    ASSERT_FALSE(LibcurlInProcess()) << "libcurl is in the process before the library";
    StreamTest::SetUp();
  }
  // The error lines of stream `id` in the log.
  std::vector<std::string> ErrorLines(unsigned short id) {
    std::string mark = "E/morvastream: stream " + std::to_string(id) + ": ";
    std::string log = Log();
    std::vector<std::string> lines;
    for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1))
      lines.push_back(log.substr(at + mark.size(), log.find('\n', at) - at - mark.size()));
    return lines;
  }
};

TEST_F(LibcurlLoad, OnlyTheFirstNetworkStreamLoadsLibcurl) {
  EXPECT_FALSE(LibcurlInProcess()) << "loading the library and filling its tables";
  std::string path = WriteFile("local", 5000);
  ASSERT_EQ(Open(1, "file://" + path), 1);
  ASSERT_TRUE(TickUntilClosed(1));
  EXPECT_EQ(Sink(1).status, 200);
  EXPECT_FALSE(LibcurlInProcess()) << "a file:// stream";

  StartServer();
  ASSERT_EQ(Open(2, server.URL("/data?size=3000")), 1);
  ASSERT_TRUE(TickUntilClosed(2));
  EXPECT_EQ(Sink(2).status, 200);
  EXPECT_EQ(Sink(2).data.size(), 3000u);
  EXPECT_TRUE(LibcurlInProcess());
}

struct UnloadableLibrary {
  const char* label;
  const char* name;    // VZ_CURL_LIBRARY
  const char* reason;  // part of the error line after the name
};

void PrintTo(const UnloadableLibrary& library, std::ostream* out) { *out << library.label; }

class UnloadableLibcurl : public LibcurlLoad, public ::testing::WithParamInterface<UnloadableLibrary> {};

// Both streams fail as when libcurl cannot start a transfer; the load is not
// tried again for the second, yet each has its line saying why.
TEST_P(UnloadableLibcurl, FailsNetworkStreamsWithOneErrorLineEach) {
  setenv("VZ_CURL_LIBRARY", GetParam().name, 1);
  ASSERT_EQ(Open(1, "http://127.0.0.1:1/x"), 1);
  ASSERT_EQ(Open(2, "ftp://127.0.0.1:1/y"), 1);
  ASSERT_TRUE(TickUntil([&] { return Sink(1).closed && Sink(2).closed; }));
  for (unsigned short id : {1, 2}) {
    EXPECT_EQ(Sink(id).success, 0) << id;
    EXPECT_EQ(Sink(id).status, CURLE_FAILED_INIT) << id;
    EXPECT_EQ(Count("urlStreamOpened(" + std::to_string(id) + ")"), 0) << id;
    std::vector<std::string> lines = ErrorLines(id);
    ASSERT_EQ(lines.size(), 1u) << id;
    std::string named = std::string("cannot load ") + GetParam().name + ": ";
    EXPECT_EQ(lines[0].rfind(named, 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(GetParam().reason), std::string::npos) << lines[0];
  }
  // A file:// stream does not need libcurl.
  std::string path = WriteFile("local", 100);
  ASSERT_EQ(Open(3, "file://" + path), 1);
  ASSERT_TRUE(TickUntilClosed(3));
  EXPECT_EQ(Sink(3).status, 200);
  EXPECT_FALSE(LibcurlInProcess());
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, UnloadableLibcurl,
    ::testing::Values(UnloadableLibrary{"absentFile", "libvz-absent-curl.so.4", "No such file"},
                      UnloadableLibrary{"noLibcurlFunctions", "libc.so.6", "it lacks curl_global_init"}),
    [](const ::testing::TestParamInfo<UnloadableLibrary>& info) { return std::string(info.param.label); });

}  // namespace

}  // namespace vz
