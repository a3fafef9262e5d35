#pragma once
// Entries of the password and group databases, read with the reentrant calls (any thread), the
// buffer growing while the call asks for more (up to 1 MiB).
#include <grp.h>
#include <pwd.h>
#include <sys/types.h>

#include <vector>

namespace plat {

// The user's entry; false when the database has none (or cannot be read). Its texts live in
// buffer.
bool FindUser(uid_t uid, passwd& entry, std::vector<char>& buffer);
// The group's entry, likewise.
bool FindGroup(gid_t gid, group& entry, std::vector<char>& buffer);

}  // namespace plat
