// vzhost store: the shared-object store through the library's data-access
// table, as an engine uses it: asynchronous calls answered on timer ticks,
// or with --sync the synchronous calls. What the engine received is
// reported on standard error; standard output holds only the result (the
// value read, the size, the limits).
#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "harness/Library.h"
#include "util/Settings.h"
#include "vorazaduz/SIFunctionTables.h"
#include "vzhost/Command.h"
#include "vzhost/Console.h"
#include "vzhost/Invocation.h"

namespace {

enum StoreStatus { kMissing = 4, kRefused = 5, kWriteFailed = 6, kReadFailed = 7 };

const char* StatusMeaning(int status) {
  static const char* const meanings[] = {
      "size query failed", "size known",           "read done",
      "read failed",       "write or delete done", "write or delete failed"};
  return status >= 0 && status <= 5 ? meanings[status] : "unknown status";
}

void Report(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Report(const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  vzh::Console::Get().Message(line);
}

// Where the library keeps the store (its own rule, from the same setting).
std::string StoreRoot() { return vz::settings::Get("VZ_DATA_DIR") + "/lumarin/sharedobjects"; }

// Why the store cannot write under its root: the first folder on the way
// that is missing and cannot be made, or is not writable. Empty when the
// root is fine.
std::string RootProblem(const std::string& root) {
  std::string folder = root;
  struct stat st;
  while (stat(folder.c_str(), &st) != 0) {
    size_t slash = folder.rfind('/');
    if (slash == std::string::npos || slash == 0) return "";
    folder.resize(slash);
  }
  if (!S_ISDIR(st.st_mode)) return folder + ": " + std::strerror(ENOTDIR);
  if (access(folder.c_str(), W_OK | X_OK) != 0) return folder + ": " + std::strerror(errno);
  return "";
}

class StoreSession {
 public:
  bool Start() {
    if (!vzh::StartForCommand(h, "store")) return false;
    t = &h.library.T().initDataAccessFncsTable;
    h.engine.onSharedObjectDone = [this](unsigned long id, unsigned long value, int status) {
      m_answered = true;
      m_value = value;
      m_status = status;
    };
    return true;
  }
  ~StoreSession() { h.library.Stop(); }

  // After a queued call: ticks until the engine has the answer, reports the
  // status and tells whether it is `good`.
  bool Await(const char* what, int queued, int good, unsigned long* value = nullptr) {
    if (!queued) {
      Report("%s: refused", what);
      return false;
    }
    m_answered = false;
    if (!h.TickUntil([this] { return m_answered; }, 100, 0)) {
      Report("%s: no answer after 100 ticks", what);
      return false;
    }
    Report("%s: status %d (%s), value %lu", what, m_status, StatusMeaning(m_status), m_value);
    if (value != nullptr) *value = m_value;
    return m_status == good;
  }

  static bool Done(const char* what, int result) {
    Report("%s: result %d (%s)", what, result, result ? "done" : "failed");
    return result != 0;
  }

  vzh::Harness h;
  SI_DataAccessFncs* t = nullptr;

 private:
  bool m_answered = false;
  unsigned long m_value = 0;
  int m_status = -1;
};

const unsigned char* Bytes(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

bool Set(StoreSession& s, const std::string& ns, const std::string& name, const std::string& value,
         bool sync) {
  if (sync)
    return StoreSession::Done(
        "set", s.t->SI_SetPersistentDataSync(s.h.Handle(), ns.c_str(), name.c_str(), Bytes(value),
                                             value.size()));
  return s.Await("set",
                 s.t->SI_SetPersistentData(s.h.Handle(), ns.c_str(), name.c_str(), Bytes(value),
                                           value.size(), 1),
                 4);
}

bool Size(StoreSession& s, const std::string& ns, const std::string& name, bool sync,
          unsigned long* size) {
  if (!sync)
    return s.Await("size", s.t->SI_GetPersistentDataSize(s.h.Handle(), ns.c_str(), name.c_str(), 2),
                   1, size);
  return StoreSession::Done(
      "size", s.t->SI_GetPersistentDataSizeSync(s.h.Handle(), ns.c_str(), name.c_str(), size));
}

// Reads with a buffer of exactly `size` bytes.
bool Get(StoreSession& s, const std::string& ns, const std::string& name, bool sync,
         unsigned long size, std::string* value) {
  value->assign(size, '\0');
  auto* buffer = reinterpret_cast<unsigned char*>(&(*value)[0]);
  if (sync) {
    unsigned long length = size;
    bool done = StoreSession::Done(
        "get",
        s.t->SI_GetPersistentDataSync(s.h.Handle(), ns.c_str(), name.c_str(), buffer, &length));
    value->resize(done ? length : 0);
    return done;
  }
  return s.Await(
      "get", s.t->SI_GetPersistentData(s.h.Handle(), ns.c_str(), name.c_str(), buffer, size, 3), 2);
}

bool Delete(StoreSession& s, const std::string& ns, const std::string& name, bool sync) {
  if (sync)
    return StoreSession::Done("delete", s.t->SI_SetPersistentDataSync(s.h.Handle(), ns.c_str(),
                                                                      name.c_str(), nullptr, 0));
  return s.Await("delete",
                 s.t->SI_SetPersistentData(s.h.Handle(), ns.c_str(), name.c_str(), nullptr, 0, 4),
                 4);
}

bool ReadInput(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// A store answers a missing object as an empty one: size 0.
int Missing(const std::string& ns, const std::string& name) {
  return vzh::Fail("store", kMissing, "no object '" + name + "' in namespace '" + ns + "'",
                   "not stored under " + StoreRoot());
}

// After a failed write: the root's problem when it has one, else the store
// refused the name or the value.
int WriteFailure(StoreSession& s, const std::string& ns, const std::string& name,
                 const std::string& value) {
  std::string what = "cannot store '" + name + "' in namespace '" + ns + "'";
  std::string problem = RootProblem(StoreRoot());
  if (!problem.empty()) return vzh::Fail("store", kWriteFailed, what, problem);
  unsigned long limit = 0;
  s.t->SI_GetMaxPersistentStorage(s.h.Handle(), nullptr, &limit);
  if (value.size() > limit)
    return vzh::Fail("store", kRefused, what,
                     std::to_string(value.size()) + " bytes exceed the namespace limit of " +
                         std::to_string(limit));
  return vzh::Fail("store", kRefused, what,
                   "refused: a namespace may hold no '..' or hidden part, a name no '..' part");
}

// The value read: to the file `out` when given, else exactly its bytes to
// standard output.
int Show(const std::string& value, const std::string& out) {
  if (out.empty()) {
    vzh::Console::Get().Settle();
    return vzh::WriteResult(value.data(), value.size())
               ? vzh::kSuccess
               : vzh::Fail("store", kWriteFailed, "cannot write the value to standard output",
                           std::strerror(errno));
  }
  std::ofstream o(out, std::ios::binary | std::ios::trunc);
  if (!(o << value) || !o.flush())
    return vzh::Fail("store", kWriteFailed, "cannot write " + out, std::strerror(errno));
  Report("get: %zu bytes written to %s", value.size(), out.c_str());
  return vzh::kSuccess;
}

// What one store command works on, its operands and options checked.
struct StoreArgs {
  std::string ns, name;  // empty for the commands without an object
  std::string value;     // the bytes to set
  std::string output;    // where get writes the value; empty for standard output
  bool sync = false;
};

int RunSet(StoreSession& s, const StoreArgs& a) {
  return Set(s, a.ns, a.name, a.value, a.sync) ? vzh::kSuccess
                                               : WriteFailure(s, a.ns, a.name, a.value);
}

int RunLimits(StoreSession& s, const StoreArgs&) {
  unsigned long limit = 0;
  s.t->SI_GetMaxPersistentStorage(s.h.Handle(), nullptr, &limit);
  vzh::Print("per-namespace limit: %lu bytes\ntotal limit: %lu bytes\n", limit,
             s.h.host.storageTotalLimit);
  return vzh::kSuccess;
}

int RunClear(StoreSession& s, const StoreArgs&) {
  return StoreSession::Done("clear", s.h.library.Object()->deleteAllSharedObjects())
             ? vzh::kSuccess
             : vzh::Fail("store", kWriteFailed, "cannot clear " + StoreRoot(),
                         RootProblem(StoreRoot()));
}

// The object's size as the engine learns it; kSuccess, or the failure.
int LearnSize(StoreSession& s, const StoreArgs& a, unsigned long* size) {
  if (Size(s, a.ns, a.name, a.sync, size)) return vzh::kSuccess;
  return vzh::Fail("store", kReadFailed, "cannot learn the size of '" + a.name + "'");
}

int RunSize(StoreSession& s, const StoreArgs& a) {
  unsigned long size = 0;
  if (int failed = LearnSize(s, a, &size)) return failed;
  vzh::Print("%lu\n", size);
  return vzh::kSuccess;
}

int RunDelete(StoreSession& s, const StoreArgs& a) {
  unsigned long size = 0;
  if (int failed = LearnSize(s, a, &size)) return failed;
  if (size == 0) return Missing(a.ns, a.name);
  return Delete(s, a.ns, a.name, a.sync) ? vzh::kSuccess : WriteFailure(s, a.ns, a.name, "");
}

// Reads with a buffer of the size learnt first, as an engine does.
int RunGet(StoreSession& s, const StoreArgs& a) {
  unsigned long size = 0;
  if (int failed = LearnSize(s, a, &size)) return failed;
  if (size == 0) return Missing(a.ns, a.name);
  std::string value;
  if (!Get(s, a.ns, a.name, a.sync, size, &value))
    return vzh::Fail("store", kReadFailed, "cannot read '" + a.name + "' from " + StoreRoot());
  return Show(value, a.output);
}

struct Subcommand {
  const char* name;
  size_t operands;  // after the subcommand's name
  int (*run)(StoreSession& s, const StoreArgs& args);
};
const Subcommand kSubcommands[] = {{"set", 3, RunSet},     {"get", 2, RunGet},
                                   {"size", 2, RunSize},   {"delete", 2, RunDelete},
                                   {"clear", 0, RunClear}, {"limits", 0, RunLimits}};

// Checks the operands and options of `sub` into *args; kSuccess, or the
// usage error or unreadable input file.
int ParseArgs(const vzh::Invocation& call, const Subcommand& sub, StoreArgs* args) {
  std::vector<std::string> rest = call.Operands();
  const std::string name = sub.name;
  bool hasFile = call.Has("file"), hasOut = call.Has("output");
  size_t wanted = sub.operands + 1 - (name == "set" && hasFile ? 1 : 0);
  if (rest.size() != wanted) return call.UsageError("wrong number of arguments for " + name);
  if ((hasFile && name != "set") || (hasOut && name != "get"))
    return call.UsageError("option not valid for " + name);
  if (hasFile && !ReadInput(call.Value("file"), &args->value))
    return vzh::Fail("store", kReadFailed, "cannot read " + call.Value("file"),
                     std::strerror(errno));
  if (name == "set" && !hasFile) args->value = rest[3];
  if (rest.size() > 2) args->ns = rest[1], args->name = rest[2];
  args->output = call.Value("output");
  args->sync = call.Has("sync");
  return vzh::kSuccess;
}

int RunStore(const vzh::Invocation& call) {
  std::vector<std::string> rest = call.Operands();
  if (rest.empty()) return call.UsageError("missing subcommand");
  const Subcommand* known = nullptr;
  for (const Subcommand& k : kSubcommands)
    if (rest[0] == k.name) known = &k;
  if (known == nullptr) return call.UsageError("unknown subcommand '" + rest[0] + "'");
  StoreArgs args;
  if (int failed = ParseArgs(call, *known, &args)) return failed;

  StoreSession s;
  if (!s.Start()) return vzh::kNoLibrary;
  Report("store root: %s", StoreRoot().c_str());
  return known->run(s, args);
}

// A write, its size and a read back through the asynchronous calls, a
// synchronous read, a delete, in a scratch data directory removed afterwards.
bool DemoStore() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/vzhost-store-XXXXXX";
  if (mkdtemp(&pattern[0]) == nullptr) return false;
  const char* dir = pattern.c_str();
  const char* saved = std::getenv("VZ_DATA_DIR");
  std::string previous = saved != nullptr ? saved : "";
  setenv("VZ_DATA_DIR", dir, 1);
  bool ok = false;
  {
    StoreSession s;
    const std::string value = "level=3;score=4200";
    std::string back, syncBack;
    unsigned long size = 0;
    ok = s.Start() && Set(s, "demo/movie.swf", "save", value, false) &&
         Size(s, "demo/movie.swf", "save", false, &size) &&
         Get(s, "demo/movie.swf", "save", false, size, &back) && back == value &&
         Get(s, "demo/movie.swf", "save", true, size, &syncBack) && syncBack == value &&
         Delete(s, "demo/movie.swf", "save", false) && !Delete(s, "demo/movie.swf", "save", false);
    vzh::Print("round trip: %s\n", ok ? "bytes read back equal the bytes written" : "mismatch");
  }
  nftw(
      dir, [](const char* p, const struct stat*, int, struct FTW*) { return std::remove(p); }, 16,
      FTW_DEPTH | FTW_PHYS);
  if (saved != nullptr)
    setenv("VZ_DATA_DIR", previous.c_str(), 1);
  else
    unsetenv("VZ_DATA_DIR");
  return ok;
}

}  // namespace

VZHOST_COMMAND(
    "store",
    "set NS NAME (VALUE | --file F) | get NS NAME | size NS NAME | delete NS NAME | clear | limits",
    "use the shared-object store under VZ_DATA_DIR; get prints the value's bytes alone",
    {{"sync", 0, nullptr, "use the synchronous calls, not the queued ones"},
     {"file", 'f', "FILE", "set: the value is FILE's bytes"},
     {"output", 'o', "FILE", "get: write the value to FILE"}},
    {{kMissing, "no such object (get, delete)"},
     {kRefused, "the store refused the name, or the value is over the namespace limit"},
     {kWriteFailed, "writing failed (the store's folder, or the output file)"},
     {kReadFailed, "reading failed (the stored object, or the --file input)"}},
    RunStore);
VZHOST_DEMO("store round trip", 60, DemoStore);
