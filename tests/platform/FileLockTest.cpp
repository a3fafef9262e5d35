#include "platform/FileLock.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "tests/support/ChildProcesses.h"
#include "tests/support/OtherUser.h"

namespace plat {
namespace {

namespace fs = std::filesystem;

class FileLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/orascheme-lock-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    file_ = (dir_ / "schemes.sch").string();
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Another program holding the lock: a forked copy that takes it, says so and waits to be
  // killed. Record locks belong to a process, so only another process can show a conflict.
  pid_t HolderElsewhere() {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(ready[0]);
      FileLock::Outcome held = FileLock::Take(file_);
      const char ok = held.lock ? '1' : '0';
      [[maybe_unused]] auto n = ::write(ready[1], &ok, 1);
      ::pause();
      ::_exit(0);
    }
    ::close(ready[1]);
    char ok = '0';
    const bool said = schtest::ReadFromChild(ready[0], &ok, 1, "the holder to take the lock");
    ::close(ready[0]);
    if (said && ok == '1') return pid;
    ::kill(pid, SIGKILL);
    schtest::WaitForExit(pid, testsupport::kPatience, "the holder that failed, killed");
    return -1;
  }
  fs::path dir_;
  std::string file_;
};

// A second taker learns who holds the file; once the holder is killed outright (no chance to let
// go), the system has dropped the lock and the file is free again.
TEST_F(FileLockTest, SecondTakerLearnsTheHolderAndAKilledHolderLeavesItFree) {
  const pid_t holder = HolderElsewhere();
  ASSERT_GT(holder, 0);
  FileLock::Outcome second = FileLock::Take(file_);
  EXPECT_FALSE(second.lock);
  EXPECT_EQ(second.holder, holder);
  EXPECT_EQ(FileLock::HolderOf(file_), holder);
  EXPECT_TRUE(second.error.empty());
  EXPECT_TRUE(fs::exists(dir_ / ".schemes.sch.lock"));
  EXPECT_FALSE(fs::exists(file_)) << "the guarded file itself is not touched";

  ::kill(holder, SIGKILL);
  ASSERT_EQ(::waitpid(holder, nullptr, 0), holder);
  EXPECT_EQ(FileLock::HolderOf(file_), 0);
  FileLock::Outcome third = FileLock::Take(file_);
  ASSERT_TRUE(third.lock);
  EXPECT_EQ(third.holder, 0);
  std::string text;
  std::ifstream(FileLock::LockFileOf(file_)) >> text;
  EXPECT_EQ(text, std::to_string(::getpid()));
}

TEST_F(FileLockTest, ALockFileThatCannotBeMadeIsAnErrorNotAHolder) {
  FileLock::Outcome out = FileLock::Take((dir_ / "missing-folder" / "schemes.sch").string());
  EXPECT_FALSE(out.lock);
  EXPECT_EQ(out.holder, 0);
  EXPECT_NE(out.error.find("missing-folder"), std::string::npos) << out.error;
}

// Whatever stands where the lock file belongs, other than a regular file of the user's own, is
// refused with the lock file named and left as it is: never written through, never taken. A link
// would otherwise have the process id written over the file it names.
TEST_F(FileLockTest, OnlyARegularFileOfTheUsersOwnIsTaken) {
  const std::string lock = FileLock::LockFileOf(file_);
  const std::string precious = (dir_ / "precious").string();
  struct Case {
    const char* name;
    std::function<void()> plant;
    const char* reason;
  };
  const Case cases[] = {
      {"a link to a file", [&] { fs::create_symlink(precious, lock); }, "it is a symbolic link"},
      {"a link to nothing", [&] { fs::create_symlink(dir_ / "nothing", lock); }, "it is a symbolic link"},
      {"a folder", [&] { fs::create_directory(lock); }, "it is a folder"},
      {"a pipe", [&] { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }, "it is not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(lock);
    { std::ofstream(precious) << "keep me"; }
    c.plant();
    FileLock::Outcome out = FileLock::Take(file_);
    EXPECT_FALSE(out.lock);
    EXPECT_EQ(out.holder, 0);
    EXPECT_EQ(out.error, "Cannot take the lock file \"" + lock + "\": " + c.reason + ".");
    std::string kept;
    std::getline(std::ifstream(precious), kept);
    EXPECT_EQ(kept, "keep me");
    EXPECT_FALSE(fs::exists(dir_ / "nothing")) << "the link was followed";
  }
}

// A lock file the user may not open for writing, or may not make: refused, naming it and why.
// Root may write anything, so the check runs as an ordinary user.
TEST_F(FileLockTest, ALockFileTheUserCannotWriteOrMakeIsRefused) {
  const std::string lock = FileLock::LockFileOf(file_);
  const uid_t user = ::geteuid() == 0 ? 65534 : ::geteuid();
  const gid_t group = ::geteuid() == 0 ? 65534 : ::getegid();
  const auto refused = [&] {
    const FileLock::Outcome out = FileLock::Take(file_);
    return !out.lock && out.holder == 0 &&
           out.error == "Cannot take the lock file \"" + lock + "\": " + std::strerror(EACCES) + ".";
  };
  { std::ofstream(lock) << "1\n"; }
  ASSERT_EQ(::chown(dir_.c_str(), user, group) | ::chown(lock.c_str(), user, group), 0);
  ASSERT_EQ(::chmod(lock.c_str(), 0400), 0);
  std::optional<bool> ok = testsupport::CheckAsUser(user, group, refused);
  if (!ok) GTEST_SKIP() << "no unprivileged user can be had here";
  EXPECT_TRUE(*ok) << "a read-only lock file";

  fs::remove(lock);
  ASSERT_EQ(::chmod(dir_.c_str(), 0500), 0);
  ok = testsupport::CheckAsUser(user, group, refused);
  ASSERT_TRUE(ok);
  EXPECT_TRUE(*ok) << "a folder the user may not write";
  EXPECT_FALSE(fs::exists(lock));
  ::chmod(dir_.c_str(), 0700);
}

TEST_F(FileLockTest, AnotherUsersLockFileIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make a file of another user";
  const std::string lock = FileLock::LockFileOf(file_);
  { std::ofstream(lock) << "1\n"; }
  ASSERT_EQ(::chown(lock.c_str(), 65534, 65534), 0);
  FileLock::Outcome out = FileLock::Take(file_);
  EXPECT_FALSE(out.lock);
  EXPECT_EQ(out.error, "Cannot take the lock file \"" + lock + "\": it belongs to another user (user id 65534).");
  std::string text;
  std::ifstream(lock) >> text;
  EXPECT_EQ(text, "1") << "the other user's file was written";
}

}  // namespace
}  // namespace plat
