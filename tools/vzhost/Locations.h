#pragma once
// Where vzhost finds what it loads, wherever it was built or installed to,
// and where the library keeps its data when vzhost runs on a desktop.
#include <string>
#include <vector>

namespace vzh {

// The folder this executable lies in.
std::string ExecutableFolder();
// The folders searched for vorazaduz.so when VZ_LIBRARY is not set, in
// order: next to vzhost, the build tree's top folder, the installed
// plug-in folder.
std::vector<std::string> PluginFolderCandidates();
// The folder of the library loaded: the stand-in decoder libraries lie there.
std::string PluginFolder();

// Points VZ_DATA_DIR and VZ_PLAYER_DATA_DIR, when the user set neither, at
// $XDG_DATA_HOME/vorazaduz (else ~/.local/share/vorazaduz), so a desktop run
// never writes to the device's folders at the file system's root. Says so
// on standard error when it makes that folder.
void UseDesktopDataFolder();

}  // namespace vzh
