/*
 * Finds and prepares the program's private folders under the user's XDG cache and state bases,
 * creates work files there and removes stale ones. Each path nests PrivateFolder twice: the
 * program's folder under the base, then "work" or "logs" under it, each checked on every call.
 */
#include "app/core/WorkFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "foundation/base/Exception.h"
#include "platform/AtomicFile.h"
#include "platform/OwnFolder.h"
#include "platform/UserFolders.h"

namespace sch {

namespace {

// Made for the user alone in a folder of the user's own (platform/OwnFolder.h), or refused.
std::string PrivateFolder(const std::string& parent, const std::string& name) {
  // A non-empty refusal text about the parent aborts before anything is made.
  if (const std::string refusal = plat::OwnFolderRefusal(parent, true); !refusal.empty()) throw olv::Exception(refusal);
  const std::string folder = parent + "/" + name;
  // EEXIST is accepted so an existing folder is reused; the lstat below still checks it.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    throw olv::Exception("Cannot create the folder \"" + folder + "\": " + std::strerror(errno));
  struct stat st {};
  // lstat does not follow a link, so a symlink in the folder's place fails S_ISDIR and is refused.
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
    throw olv::Exception("The folder \"" + folder + "\" is not a folder of this user's own");
  // Group or other bits on an existing folder are cleared, e.g. 0755 becomes 0700.
  if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
    throw olv::Exception("Cannot make the folder \"" + folder + "\" private: " + std::strerror(errno));
  return folder;
}

std::string XdgFolder(const char* variable, const char* underHome) {
  try {
    return plat::XdgBase(variable, underHome);
  } catch (const plat::FileError& e) {
    throw olv::Exception(e.what());
  }
}

const std::string& AppFolderName() {
  static const std::string name = "orascheme";
  return name;
}

}  // namespace

std::string WorkFolder() {
  return PrivateFolder(PrivateFolder(XdgFolder("XDG_CACHE_HOME", ".cache"), AppFolderName()), "work");
}

plat::TempFile CreateWorkFile(std::string_view prefix, std::string_view suffix) {
  const std::string folder = WorkFolder();
  try {
    // Mode 0600: readable and writable by the user alone.
    return plat::TempFile::Create(folder, prefix, suffix, 0600);
  } catch (const plat::FileError& e) {
    throw olv::Exception(e.what());
  }
}

int RemoveStaleWorkFiles() {
  const std::string folder = WorkFolder();
  // Log files are matched by prefix and suffix, expanded dumps by prefix only; the two counts are
  // summed.
  return plat::RemoveStaleTempFiles(folder, kTempLogPrefix, kTempLogSuffix) +
         plat::RemoveStaleTempFiles(folder, kExpandedDumpPrefix);
}

std::string KeptLogFolder() {
  return PrivateFolder(PrivateFolder(XdgFolder("XDG_STATE_HOME", ".local/state"), AppFolderName()), "logs");
}

}  // namespace sch
