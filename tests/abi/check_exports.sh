#!/usr/bin/env bash
# The library's dynamic symbol table holds exactly the entry point, the
# exported C interface for embedders and decoder libraries, and the three
# exported integers of the sound timing: nothing of the internal classes.
# Names starting with "__" belong to the toolchain (sanitizer instrumentation)
# and are left out of the comparison.
set -euo pipefail
library=${1:?usage: check_exports.sh path/to/vorazaduz.so}
expected="CFAllocator_CreateComponentSingleton
CFAllocator_Delete
CFAllocator_FreeComponentSingleton
CFAllocator_New
CFAllocator_ZeroNew
ConvertCStringToUTF16String
ConvertUTF16StringToCString
GetSoundTimerInterval
GetTime
GetVolume
SetSoundTimerInterval
SetVolume
g_int_enabled
g_tick_int
g_ticks
getSILibraryFactoryObject
regtimer
sigalarm"
actual=$(nm -D --defined-only --format=posix "$library" | awk '{print $1}' | grep -v '^__' | LC_ALL=C sort)
if [[ "$actual" != "$(LC_ALL=C sort <<<"$expected")" ]]; then
  echo "exported symbols differ (< expected, > exported):"
  diff <(LC_ALL=C sort <<<"$expected") <(echo "$actual") || true
  exit 1
fi
echo "exported symbols ok: $(wc -l <<<"$actual") names"
