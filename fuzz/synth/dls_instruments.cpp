// libFuzzer target: a DLS instrument set attached from a file (the RIFF walk,
// instrument index and wave pool), then one note of the first melodic and
// the first drum instrument built from its region, articulation and wave.
// The corpus holds only a level-2 file, so the target also seeds its own
// corpus folder with a generated level-1 set.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzSet.h"
#include "TempPath.h"
#include "sound/synth/InstrumentBanks.h"
#include "sound/synth/CPatchManager.h"
#include "sound/synth/MidiMemory.h"

using namespace vz;

namespace {

std::string setPath;

// A tenth of a second at 22050 Hz: long enough for attack, loop and release.
constexpr unsigned long kNoteFrames = 2205;

void RenderFirst(CPatchManager* manager, const CPatchBank* bank, unsigned char drum) {
  if (bank == nullptr) return;
  for (unsigned char program = 0; program < 128; ++program) {
    if (bank->Slot(program) == nullptr) continue;
    unsigned long extra = 0;
    unsigned char key = drum ? 38 : 60;
    manager->GetPatch(static_cast<unsigned short>(bank->BankKey()), program, key, 100, 127, drum, kNoteFrames,
                      &extra);
    return;
  }
}

// The first corpus folder on the command line, where libFuzzer also keeps
// what it finds; empty when there is none.
std::string FirstCorpusFolder(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    struct stat st;
    if (argv[i][0] != '-' && stat(argv[i], &st) == 0 && S_ISDIR(st.st_mode)) return argv[i];
  }
  return std::string();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  std::string folder = FirstCorpusFolder(*argc, *argv);
  if (!folder.empty()) fuzzset::WriteFuzzSet(folder + "/generated-level1.dls");
  std::string pattern = fuzztemp::Pattern("dls");
  int fd = mkstemp(&pattern[0]);
  if (fd < 0) std::abort();
  close(fd);
  setPath = pattern;
  setenv("VZ_DLS", setPath.c_str(), 1);
  std::atexit([] { unlink(setPath.c_str()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  fuzztemp::WriteScratch(setPath, bytes, size);
  CPatchManager* manager = CPatchManager::GetInstance();
  if (manager->OpenPatchsetFile()) {
    const InstrumentBanks& banks = manager->Instruments();
    // The melodic bank met last in the set, and the drum bank.
    RenderFirst(manager, banks.MelodicBanks().empty() ? nullptr : banks.MelodicBanks().back().get(), 0);
    RenderFirst(manager, banks.DrumBank(), 1);
  }
  manager->ClosePatchsetFile();
  return 0;
}
