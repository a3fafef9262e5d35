/*
 * Works out the user's home folder and XDG base folders: an absolute path from the environment
 * wins, else the effective user's entry in the password database; trailing slashes are trimmed.
 */
#include "platform/UserFolders.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/AccountDatabase.h"
#include "platform/AtomicFile.h"

namespace plat {

namespace {

std::string AccountHome() {
  passwd entry{};
  std::vector<char> buffer;
  // Empty for a failed lookup or a missing or relative folder, which HomeFolder turns into
  // FileError.
  if (!FindUser(::geteuid(), entry, buffer) || !entry.pw_dir || entry.pw_dir[0] != '/') return {};
  return entry.pw_dir;
}

std::string WithoutTrailingSlash(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

}  // namespace

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return WithoutTrailingSlash(home);
  std::string home = AccountHome();
  if (home.empty())
    throw FileError("No home folder: HOME does not name one and the password database gives none for user id " +
                    std::to_string(::geteuid()) +
                    ". Set HOME (or XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME and XDG_STATE_HOME) to "
                    "folders of your own.");
  return WithoutTrailingSlash(home);
}

std::string XdgBase(const char* variable, const char* underHome) {
  if (const char* v = std::getenv(variable); v && v[0] == '/') return WithoutTrailingSlash(v);
  const std::string home = HomeFolder();
  // A root home adds no second slash: "/" with ".cache" gives "/.cache".
  return WithoutTrailingSlash((home == "/" ? home : home + "/") + underHome);
}

}  // namespace plat
