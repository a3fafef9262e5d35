#pragma once
// Another user, for tests about whose files and folders the program trusts, had without needing
// root: as root a child process changes its user; otherwise it enters a user namespace of its own
// in which its user id is the one asked for (what it makes still belongs to the caller outside).
// Either way it keeps no privilege: a folder without write permission stops it.
//
// A child forked from a test that may run threads can only make system calls: prepare the switch
// in the parent (PrepareUser), make it in the child (BecomeUser).
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace testsupport {

// A user id that the password database does not know.
uid_t UnknownUserId();

struct UserSwitch {
  uid_t uid = 0;
  gid_t gid = 0;
  bool asRoot = false;  // by setuid; otherwise by a user namespace with these maps
  std::string uidMap, gidMap;
};
UserSwitch PrepareUser(uid_t uid, gid_t gid);
// In the forked child: true when it now runs as the user, without privileges.
bool BecomeUser(const UserSwitch& user);

// Runs check in a child process that became uid (group gid); its answer, or none when no child
// could become that user here (the test then says so and skips). A child still running after
// limit is killed (the test failing, naming the wait) and counts as a failed check.
std::optional<bool> CheckAsUser(uid_t uid, gid_t gid, const std::function<bool()>& check,
                                std::chrono::milliseconds limit = std::chrono::seconds(30));

}  // namespace testsupport
