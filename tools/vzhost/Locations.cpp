// vzhost's answers to the harness's questions about where things are: the
// harness's tests answer them with the build tree's paths, vzhost with the
// folders it finds relative to itself.
#include "vzhost/Locations.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "harness/Library.h"
#include "harness/SoundFixtures.h"

namespace vzh {

namespace {

namespace fs = std::filesystem;

const char kLibraryName[] = "vorazaduz.so";
const char kSoundDecoderName[] = "libmorvasnddec.so";

bool IsFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool Unset(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr || *value == '\0';
}

}  // namespace

std::string ExecutableFolder() {
  std::error_code error;
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? std::string(".") : self.parent_path().string();
}

std::vector<std::string> PluginFolderCandidates() {
  std::string here = ExecutableFolder();
  std::vector<std::string> folders = {here, here + "/../.."};
  // The installed plug-in folder, relative to the installed vzhost.
  if (*VZHOST_INSTALLED_PLUGIN_DIR != '\0') folders.push_back(here + "/" + VZHOST_INSTALLED_PLUGIN_DIR);
  for (std::string& folder : folders) folder = fs::path(folder).lexically_normal().string();
  for (std::string& folder : folders)
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folders;
}

std::string PluginFolder() {
  std::string library = vzh::DefaultLibraryPath();
  size_t slash = library.rfind('/');
  return slash == std::string::npos ? std::string(".") : library.substr(0, slash);
}

void UseDesktopDataFolder() {
  if (!Unset("VZ_DATA_DIR") && !Unset("VZ_PLAYER_DATA_DIR")) return;
  std::string base;
  if (!Unset("XDG_DATA_HOME")) {
    base = std::getenv("XDG_DATA_HOME");
  } else if (!Unset("HOME")) {
    base = std::string(std::getenv("HOME")) + "/.local/share";
  } else {
    return;  // nowhere to go but the library's own defaults
  }
  std::string folder = base + "/vorazaduz";
  std::error_code error;
  bool made = fs::create_directories(folder, error);
  if (error) {
    std::fprintf(stderr, "vzhost: cannot make the data folder %s: %s\n", folder.c_str(),
                 error.message().c_str());
    return;
  }
  if (made)
    std::fprintf(stderr, "vzhost: keeping the library's data in %s (VZ_DATA_DIR and "
                         "VZ_PLAYER_DATA_DIR choose other folders)\n", folder.c_str());
  for (const char* name : {"VZ_DATA_DIR", "VZ_PLAYER_DATA_DIR"})
    if (Unset(name)) setenv(name, folder.c_str(), 1);
}

}  // namespace vzh

namespace vzh {

// VZ_LIBRARY, when set, is the user's explicit choice and wins; otherwise the
// first candidate folder that holds the library.
std::string DefaultLibraryPath() {
  const char* given = std::getenv("VZ_LIBRARY");
  if (given != nullptr && *given != '\0') return given;
  std::vector<std::string> folders = vzh::PluginFolderCandidates();
  for (const std::string& folder : folders)
    if (vzh::IsFile(folder + "/" + vzh::kLibraryName)) return folder + "/" + vzh::kLibraryName;
  return folders.front() + "/" + vzh::kLibraryName;
}

std::string SoundDecoderLibraryPath() {
  std::string path = vzh::PluginFolder() + "/" + vzh::kSoundDecoderName;
  return vzh::IsFile(path) ? path : std::string();
}

}  // namespace vzh
