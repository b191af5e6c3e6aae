// vzhost store: the shared-object store through the library's data-access
// table, as an engine uses it: asynchronous calls answered on timer ticks,
// or with --sync the synchronous calls.
#include <ftw.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "harness/Library.h"
#include "vorazaduz/SIFunctionTables.h"
#include "vzhost/Command.h"

namespace {

const char kUsage[] =
    "set NS NAME (VALUE | --file F) | get NS NAME [-o F] | size NS NAME | delete NS NAME | clear"
    " | limits  [--sync]  use the shared-object store under VZ_DATA_DIR";

const char* StatusMeaning(int status) {
  static const char* const meanings[] = {
      "size query failed", "size known",           "read done",
      "read failed",       "write or delete done", "write or delete failed"};
  return status >= 0 && status <= 5 ? meanings[status] : "unknown status";
}

class StoreSession {
 public:
  bool Start() {
    if (!vzhost::StartForCommand(h, "store")) return false;
    t = &h.library.T().initDataAccessFncsTable;
    h.engine.onSharedObjectDone = [this](unsigned long id, unsigned long value, int status) {
      m_answered = true;
      m_value = value;
      m_status = status;
    };
    return true;
  }
  ~StoreSession() { h.library.Stop(); }

  // After a queued call: ticks until the engine has the answer, prints the
  // status and tells whether it is one of `good`'s.
  bool Await(const char* what, int queued, int good, unsigned long* value = nullptr) {
    if (!queued) {
      std::printf("%s: refused\n", what);
      return false;
    }
    m_answered = false;
    if (!h.TickUntil([this] { return m_answered; }, 100, 0)) {
      std::printf("%s: no answer after 100 ticks\n", what);
      return false;
    }
    std::printf("%s: status %d (%s), value %lu\n", what, m_status, StatusMeaning(m_status),
                m_value);
    if (value != nullptr) *value = m_value;
    return m_status == good;
  }

  static bool Report(const char* what, int result) {
    std::printf("%s: result %d (%s)\n", what, result, result ? "done" : "failed");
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
    return StoreSession::Report(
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
  bool done = StoreSession::Report(
      "size", s.t->SI_GetPersistentDataSizeSync(s.h.Handle(), ns.c_str(), name.c_str(), size));
  if (done) std::printf("size: %lu bytes\n", *size);
  return done;
}

// Asks the size first, then reads with a buffer of exactly that size.
bool Get(StoreSession& s, const std::string& ns, const std::string& name, bool sync,
         std::string* value) {
  unsigned long size = 0;
  if (!Size(s, ns, name, sync, &size)) return false;
  value->assign(size, '\0');
  auto* buffer = reinterpret_cast<unsigned char*>(&(*value)[0]);
  if (sync) {
    unsigned long length = size;
    bool done = StoreSession::Report(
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
    return StoreSession::Report("delete", s.t->SI_SetPersistentDataSync(s.h.Handle(), ns.c_str(),
                                                                        name.c_str(), nullptr, 0));
  return s.Await("delete",
                 s.t->SI_SetPersistentData(s.h.Handle(), ns.c_str(), name.c_str(), nullptr, 0, 4),
                 4);
}

bool Limits(StoreSession& s) {
  unsigned long limit = 0;
  s.t->SI_GetMaxPersistentStorage(s.h.Handle(), nullptr, &limit);
  std::printf("per-namespace limit: %lu bytes\ntotal limit: %lu bytes\n", limit,
              s.h.host.storageTotalLimit);
  return true;
}

bool ReadInput(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// The value read: to the file `out` when given, else to standard output.
bool Show(const std::string& value, bool hasOut, const std::string& out) {
  if (!hasOut) {
    std::fwrite(value.data(), 1, value.size(), stdout);
    std::printf("\n");
    return true;
  }
  std::ofstream o(out, std::ios::binary | std::ios::trunc);
  bool written = static_cast<bool>(o << value);
  std::printf("get: %zu bytes %s %s\n", value.size(),
              written ? "written to" : "could not be written to", out.c_str());
  return written;
}

int RunStore(const vzhost::Args& args) {
  vzhost::Args rest = args;
  bool sync = vzhost::TakeFlag(rest, "--sync");
  std::string file, out;
  bool hasFile = vzhost::TakeOption(rest, "--file", &file);
  bool hasOut = vzhost::TakeOption(rest, "-o", &out);
  for (const std::string& a : rest)
    if (a == "--file" || a == "-o") return vzhost::UsageError("store", a + " needs a file name");
  if (rest.empty()) return vzhost::UsageError("store", "missing subcommand");
  const std::string sub = rest[0];
  const size_t wanted = sub == "clear" || sub == "limits" ? 1 : sub == "set" && !hasFile ? 4 : 3;
  if (sub != "set" && sub != "get" && sub != "size" && sub != "delete" && sub != "clear" &&
      sub != "limits")
    return vzhost::UsageError("store", "unknown subcommand '" + sub + "'");
  if (rest.size() != wanted)
    return vzhost::UsageError("store", "wrong number of arguments for " + sub);
  if ((hasFile && sub != "set") || (hasOut && sub != "get"))
    return vzhost::UsageError("store", "option not valid for " + sub);
  std::string value;
  if (hasFile && !ReadInput(file, &value))
    return vzhost::UsageError("store", "cannot read " + file);
  if (sub == "set" && !hasFile) value = rest[3];

  StoreSession s;
  if (!s.Start()) return 1;
  const char* dataDir = std::getenv("VZ_DATA_DIR");
  std::printf("store root: %s/lumarin/sharedobjects\n",
              dataDir != nullptr && *dataDir != '\0' ? dataDir : "(the built-in VZ_DATA_DIR)");
  bool ok = false;
  unsigned long size = 0;
  if (sub == "set") ok = Set(s, rest[1], rest[2], value, sync);
  if (sub == "size") ok = Size(s, rest[1], rest[2], sync, &size);
  if (sub == "delete") ok = Delete(s, rest[1], rest[2], sync);
  if (sub == "limits") ok = Limits(s);
  if (sub == "clear")
    ok = StoreSession::Report("clear", s.h.library.Object()->deleteAllSharedObjects());
  if (sub == "get") ok = Get(s, rest[1], rest[2], sync, &value) && Show(value, hasOut, out);
  return ok ? 0 : 1;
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
    ok = s.Start() && Set(s, "demo/movie.swf", "save", value, false) &&
         Get(s, "demo/movie.swf", "save", false, &back) && back == value &&
         Get(s, "demo/movie.swf", "save", true, &syncBack) && syncBack == value &&
         Delete(s, "demo/movie.swf", "save", false) && !Delete(s, "demo/movie.swf", "save", false);
    std::printf("round trip: %s\n", ok ? "bytes read back equal the bytes written" : "mismatch");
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

VZHOST_COMMAND("store", kUsage, RunStore);
VZHOST_DEMO("store round trip", 60, DemoStore);
