#include "platform/OwnFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/AccountDatabase.h"

namespace plat {

namespace {

constexpr const char* kWhy = ": the program keeps its files only in folders of the user's own that nobody else may change.";

// A group that holds the user alone, as systems that give every user a group of their own make
// it: writing permitted to it is writing permitted to the user.
bool UsersOwnGroup(gid_t gid) {
  passwd user{};
  group grp{};
  std::vector<char> userBuffer, groupBuffer;
  if (!FindUser(::geteuid(), user, userBuffer) || !FindGroup(gid, grp, groupBuffer)) return false;
  if (user.pw_gid != gid || std::strcmp(user.pw_name, grp.gr_name) != 0) return false;
  for (char** member = grp.gr_mem; member && *member; ++member)
    if (std::strcmp(*member, user.pw_name) != 0) return false;
  return true;
}

bool OthersMayWrite(const struct stat& st) {
  return (st.st_mode & S_IWOTH) || ((st.st_mode & S_IWGRP) && !UsersOwnGroup(st.st_gid));
}

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// A path quoted, and where it leads when that is elsewhere: what the user typed and what is at fault.
std::string Named(const std::string& path) {
  char real[PATH_MAX];
  if (!::realpath(path.c_str(), real) || path == real) return Quoted(path);
  return Quoted(real) + " (reached as " + Quoted(path) + ")";
}

std::string AnotherUsers(const std::string& what, const std::string& name, uid_t owner) {
  return what + " " + name + " belongs to another user (user id " + std::to_string(owner) + ")" + kWhy;
}

// A folder above the one that holds the files.
std::string AboveRefusal(const std::string& path, const struct stat& st) {
  if (!S_ISDIR(st.st_mode)) return Named(path) + " is not a folder" + kWhy;
  if (st.st_uid != ::geteuid() && st.st_uid != 0) return AnotherUsers("The folder", Named(path), st.st_uid);
  if (OthersMayWrite(st) && !(st.st_mode & S_ISVTX)) return "Others may write in the folder " + Named(path) + kWhy;
  return {};
}

// The folder that holds the files.
std::string FolderRefusal(const std::string& path, const struct stat& st) {
  if (!S_ISDIR(st.st_mode)) return Named(path) + " is not a folder" + kWhy;
  if (st.st_uid != ::geteuid()) return AnotherUsers("The folder", Named(path), st.st_uid);
  if (OthersMayWrite(st)) return "Others may write in the folder " + Named(path) + kWhy;
  return {};
}

// "/", "/a", "/a/b", ... up to path itself ("." and empty parts dropped).
std::vector<std::string> Chain(const std::string& path) {
  std::vector<std::string> chain{"/"};
  std::string prefix;
  for (size_t at = 1; at <= path.size();) {
    size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(at, end - at);
    if (!part.empty() && part != ".") chain.push_back(prefix += "/" + part);
    at = end + 1;
  }
  return chain;
}

std::string Unexaminable(const std::string& path, int error) {
  return "Cannot examine the folder " + Quoted(path) + ": " + std::strerror(error);
}

// The folders of chain that exist, from the root down, the last one as the folder that holds the
// files when endsAtFolder; how many exist is left in existing.
std::string ExamineChain(const std::vector<std::string>& chain, bool endsAtFolder, size_t& existing) {
  existing = 0;
  for (const std::string& path : chain) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0) {
      if (errno == ENOENT) break;
      return Unexaminable(path, errno);
    }
    if (S_ISLNK(link.st_mode) && link.st_uid != ::geteuid() && link.st_uid != 0)
      return AnotherUsers("The link", Quoted(path), link.st_uid);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
      if (errno == ENOENT) break;  // a link to nothing: what it leads to is not there yet
      return Unexaminable(path, errno);
    }
    const bool folder = endsAtFolder && existing + 1 == chain.size();
    if (std::string refusal = folder ? FolderRefusal(path, st) : AboveRefusal(path, st); !refusal.empty())
      return refusal;
    ++existing;
  }
  return {};
}

std::string Examine(const std::string& folder, bool& missing) {
  const std::vector<std::string> given = Chain(folder);
  size_t existing = 0;
  if (std::string refusal = ExamineChain(given, true, existing); !refusal.empty()) return refusal;
  missing = existing < given.size();
  // Where the links on the way lead: the folders there are judged too.
  char real[PATH_MAX];
  if (existing == 0) return {};
  if (!::realpath(given[existing - 1].c_str(), real)) return Unexaminable(given[existing - 1], errno);
  size_t found = 0;
  return ExamineChain(Chain(real), !missing, found);
}

}  // namespace

std::string OwnFolderRefusal(const std::string& folder, bool create) {
  if (folder.empty() || folder[0] != '/') return "The folder " + Quoted(folder) + " is not an absolute path" + kWhy;
  bool missing = false;
  if (std::string refusal = Examine(folder, missing); !refusal.empty() || !missing) return refusal;
  if (!create) return {};
  for (const std::string& path : Chain(folder))
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
      return "Cannot create the folder " + Quoted(path) + ": " + std::strerror(errno);
  if (std::string refusal = Examine(folder, missing); !refusal.empty()) return refusal;
  return missing ? "Cannot create the folder " + Quoted(folder) : std::string();
}

}  // namespace plat
