/*
 * Runs a test check in a forked child under another user and group. PrepareUser works out before
 * the fork whether the child switches by setgid and setuid (when running as root) or through a new
 * user namespace, and builds the one-line id maps that namespace needs. BecomeUser makes that
 * switch inside the child. CheckAsUser joins the two and turns the child's exit status into the
 * answer.
 */
#include "tests/support/OtherUser.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "tests/support/ChildProcesses.h"

namespace testsupport {

namespace {

// Opens without O_CREAT, so only an existing file such as a proc entry is written; the whole text
// must go in one write, and a short write counts as failure.
bool WriteFile(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

// A new user namespace gives its first process every capability inside it, over the files of
// the users it maps: dropped, so that permissions hold as for an ordinary user.
bool DropCapabilities() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  // Two zeroed halves empty the effective, permitted and inheritable sets for all 64 capabilities
  // of version 3.
  __user_cap_data_struct data[2] = {};
  return ::syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

// Counts up from 4242 while the password database knows the id; after 100000 ids it stops and
// returns the last one tried.
uid_t UnknownUserId() {
  uid_t uid = 4242;
  while (::getpwuid(uid) && uid < 4242 + 100000) ++uid;
  return uid;
}

UserSwitch PrepareUser(uid_t uid, gid_t gid) {
  UserSwitch user;
  user.uid = uid;
  user.gid = gid;
  user.asRoot = ::geteuid() == 0;
  // Maps the id asked for inside the namespace onto the caller's effective id outside, one id
  // wide: uid 4242 with euid 1000 gives "4242 1000 1".
  user.uidMap = std::to_string(uid) + " " + std::to_string(::geteuid()) + " 1";
  user.gidMap = std::to_string(gid) + " " + std::to_string(::getegid()) + " 1";
  return user;
}

bool BecomeUser(const UserSwitch& user) {
  // Groups go before the user id, because once setuid leaves root the process may no longer change
  // them.
  if (user.asRoot) return ::setgroups(0, nullptr) == 0 && ::setgid(user.gid) == 0 && ::setuid(user.uid) == 0;
  // An unprivileged process may write gid_map only after setgroups is set to deny, so the order of
  // these writes matters.
  return ::unshare(CLONE_NEWUSER) == 0 && WriteFile("/proc/self/setgroups", "deny") &&
         WriteFile("/proc/self/uid_map", user.uidMap) && WriteFile("/proc/self/gid_map", user.gidMap) &&
         DropCapabilities();
}

std::optional<bool> CheckAsUser(uid_t uid, gid_t gid, const std::function<bool()>& check,
                                std::chrono::milliseconds limit) {
  const UserSwitch user = PrepareUser(uid, gid);
  const pid_t child = ::fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    // Exit code 3 marks a failed switch, kept apart from 0 and 1, which carry the check's answer.
    if (!BecomeUser(user)) ::_exit(3);
    ::_exit(check() ? 0 : 1);
  }
  const int status = schtest::WaitForExit(child, limit, "the check run as user id " + std::to_string(uid));
  // A wait that was given up counts as a failed check, not as a skip.
  if (status == -1) return false;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 3) return std::nullopt;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace testsupport
