/*
 * Chooses where the scheme, settings, log and picture files live, and remembers that choice.
 * LocateProgramFiles decides afresh each time it is called: beside the program when its folder is
 * writable, already holds the scheme file, lies outside any build tree and passes the own-folder
 * check; otherwise under the four XDG base folders, all of which are examined before any is used.
 * InstallProgramFiles stores one result under g_mutex and points the log writer at its log file.
 * The path getters read that stored result through Current, or decide anew while nothing is
 * installed.
 */
#include "foundation/files/ProgramFiles.h"

#include <unistd.h>

#include <optional>

#include "foundation/files/Folders.h"
#include "foundation/files/LogWriter.h"
#include "foundation/files/PosixFile.h"
#include "platform/AtomicFile.h"
#include "platform/OwnFolder.h"
#include "platform/ThreadAnnotations.h"
#include "platform/UserFolders.h"

namespace olv {
namespace {

// The subfolder created under each XDG base folder.
constexpr const char* kAppFolder = "orascheme";

plat::Mutex g_mutex;
// Empty until InstallProgramFiles runs, and emptied again by ResetProgramFiles.
std::optional<ProgramFileLocations> g_installed GUARDED_BY(g_mutex);

// A build tree (CMake's cache at its top) is no place for the user's data: "rm -rf build" or a
// clean would take the schemes with it.
bool InBuildTree(const std::string& folder) {
  // Walks upward from the folder to the root, looking for CMakeCache.txt at each level:
  // "/home/u/build/bin/" checks ".../build/bin", then ".../build", "/home/u", "/home" and "/".
  std::string dir = folder;
  while (!dir.empty()) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (olv::FileExists(dir + "/CMakeCache.txt")) return true;
    const std::size_t slash = dir.rfind('/');
    // Stops once "/" itself has been checked, and also for a relative path that has no slash left.
    if (slash == std::string::npos || dir == "/") break;
    // A slash at index 0 means the parent is the root, which becomes "/" rather than an empty
    // string.
    dir = slash == 0 ? "/" : dir.substr(0, slash);
  }
  return false;
}

std::string FileNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Copies the installed locations while the lock is held. LocateProgramFiles runs outside the lock,
// and its result is not stored, so every call made before installation decides again.
ProgramFileLocations Current() {
  {
    plat::MutexLock lock(g_mutex);
    if (g_installed) return *g_installed;
  }
  return LocateProgramFiles();
}

}  // namespace

// Creating a file in a folder needs both write and search permission on that folder.
bool FolderWritable(const std::string& folder) {
  return DirExists(folder) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

ProgramFileLocations LocateProgramFiles() {
  ProgramFileLocations loc;
  const std::string dir = GetProgramDir();
  if (FolderWritable(dir) && olv::FileExists(GetProgramFile("sch")) && !InBuildTree(dir)) {
    // GetProgramDir ends in "/", so the last character is dropped to name the folder itself. When
    // the check refuses, the result carries the refusal and no paths.
    loc.refusal = plat::OwnFolderRefusal(dir.substr(0, dir.size() - 1), false);
    if (!loc.refusal.empty()) return loc;
    loc.schemeFile = GetProgramFile("sch");
    loc.settingsFile = GetProgramFile("ini");
    loc.logFile = GetProgramFile("LOG");
    loc.pictureDir = dir + "Temp/";
    loc.besideProgram = true;
    return loc;
  }
  loc.besideProgram = false;
  std::string data, config, cache, state;
  try {
    data = plat::XdgBase("XDG_DATA_HOME", ".local/share") + "/" + kAppFolder;
    config = plat::XdgBase("XDG_CONFIG_HOME", ".config") + "/" + kAppFolder;
    cache = plat::XdgBase("XDG_CACHE_HOME", ".cache") + "/" + kAppFolder;
    state = plat::XdgBase("XDG_STATE_HOME", ".local/state") + "/" + kAppFolder;
  } catch (const plat::FileError& e) {
    loc.refusal = e.what();
    return loc;
  }
  // All four are examined before anything is made, so a refused start leaves no folder behind;
  // the runs' folders are made when a run needs them (WorkFiles.h), examined again then.
  for (const std::string& folder : {data, config, cache, state})
    if (loc.refusal = plat::OwnFolderRefusal(folder, false); !loc.refusal.empty()) return loc;
  // Only after all four folders pass the first check are data and config examined again with the
  // second argument set to true.
  for (const std::string& folder : {data, config})
    if (loc.refusal = plat::OwnFolderRefusal(folder, true); !loc.refusal.empty()) return loc;
  // Each file keeps the program's own base name with the new extension, so two programs sharing
  // one XDG folder do not collide.
  loc.schemeFile = data + "/" + FileNameOf(GetProgramFile("sch"));
  loc.settingsFile = config + "/" + FileNameOf(GetProgramFile("ini"));
  loc.logFile = data + "/" + FileNameOf(GetProgramFile("LOG"));
  loc.pictureDir = data + "/Temp/";
  return loc;
}

void InstallProgramFiles() { InstallProgramFiles(LocateProgramFiles()); }

void InstallProgramFiles(const ProgramFileLocations& locations) {
  {
    plat::MutexLock lock(g_mutex);
    g_installed = locations;
  }
  // The log writer is pointed at the log file only after the lock has been released.
  SetLogFileName(locations.logFile);
}

void ResetProgramFiles() {
  {
    plat::MutexLock lock(g_mutex);
    g_installed.reset();
  }
  SetLogFileName("");
}

// Each getter copies the whole locations struct, so a call costs one lock, or one full decision
// while nothing is installed.
std::string SchemeFilePath() { return Current().schemeFile; }
std::string SettingsFilePath() { return Current().settingsFile; }
std::string LogFilePath() { return Current().logFile; }
std::string PictureDir() { return Current().pictureDir; }
std::string ProgramFilesRefusal() { return Current().refusal; }

}  // namespace olv
