// The program started where it has no safe place for its files, or cannot take its scheme file's
// lock: it says why on stderr and in a box, ends with exit code 1 once the box goes (here a close
// signal ends it, as a service stop would), and leaves everything as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/app_gui/RealProgram.h"
#include "tests/support/OtherUser.h"
#include "tests/support/WaitUntil.h"

namespace {

using namespace schtest;
namespace fs = std::filesystem;

// Waits until the program has said `reason` (or ended by itself), closes its box with a signal
// and returns its exit code (-1: it did not end, or not by exit).
int RefusedWith(pid_t program, const std::string& out, const std::string& reason) {
  int status = 0;
  bool ended = false;
  testsupport::WaitUntil([&] {
    ended = ended || ::waitpid(program, &status, WNOHANG) == program;
    return ended || testsupport::ReadAll(out).find(reason) != std::string::npos;
  }, testsupport::kPatience, "the program to say \"" + reason + "\"");
  if (!ended) {
    EXPECT_TRUE(WaitForCloseHandler(program)) << "the program does not catch SIGTERM";
    ::kill(program, SIGTERM);
    status = WaitForExit(program, std::chrono::seconds(20));
  }
  return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Started as a service starts it (no HOME, no XDG folders) by a user the password database does
// not know: no home folder, so no start, instead of files in a folder any user may make first.
TEST(StartRefusals, WithoutHomeAndAccountTheProgramSaysSoAndEnds) {
  testsupport::ScratchFolder dir;
  const uid_t stranger = testsupport::UnknownUserId();
  if (::geteuid() == 0) ASSERT_EQ(::chown(dir.path().c_str(), stranger, stranger), 0);
  const testsupport::UserSwitch user = testsupport::PrepareUser(stranger, stranger);
  // The build tree may lie where that user cannot go (a clone in root's own home folder): the
  // user starts a copy of the program in the folder made theirs.
  const std::string copy = dir / "orascheme";
  fs::copy_file(kProgram, copy);
  fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  const pid_t program =
      StartProgramWith({"QT_QPA_PLATFORM=offscreen", "PATH=/usr/bin:/bin"}, dir / "out.txt", 0, &user, copy);
  ASSERT_GT(program, 0);
  const std::string out = dir / "out.txt";
  const int code = RefusedWith(program, out, "No home folder");
  if (code == kNoSuchUser) GTEST_SKIP() << "no user without an account can be had here (not root, no user namespaces)";
  EXPECT_EQ(code, 1) << testsupport::ReadAll(out);
  EXPECT_NE(testsupport::ReadAll(out).find("user id " + std::to_string(stranger)), std::string::npos)
      << testsupport::ReadAll(out);
}

// The data folder set to one every user may write (a careless setting, a shared mount): no start,
// the folder named, and nothing made there or anywhere else.
TEST(StartRefusals, ADataFolderOthersMayWriteIsNamedAndLeftAlone) {
  testsupport::ScratchFolder dir;
  fs::create_directories(dir / "shared");
  fs::permissions(dir / "shared", fs::perms::all);
  std::vector<std::string> env = ProgramEnvironment(dir);
  for (std::string& e : env)
    if (e.starts_with("XDG_DATA_HOME=")) e = "XDG_DATA_HOME=" + (dir / "shared");
  const pid_t program = StartProgramWith(env, dir / "out.txt");
  ASSERT_GT(program, 0);
  const std::string out = dir / "out.txt";
  EXPECT_EQ(RefusedWith(program, out, "Others may write in the folder \"" + (dir / "shared") + "\""), 1)
      << testsupport::ReadAll(out);
  EXPECT_TRUE(testsupport::NamesIn(dir / "shared").empty());
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"out.txt", "shared"}));
}

// Where the scheme file's lock file belongs stands something that is not a lock file of the
// user's own: no lock, so no start, rather than a second program on the same schemes unguarded
// or a process id written through a link. The lock file is named with the reason; the due
// scheme does not run and nothing is written anywhere.
TEST(StartRefusals, ALockFileThatCannotBeTakenIsNamedAndNothingIsWritten) {
  struct Case {
    const char* name;
    std::function<void(const testsupport::ScratchFolder& dir, const std::string& lock)> plant;
    const char* reason;
  };
  const Case cases[] = {
      {"a link to a file", [](const auto& dir, const std::string& lock) { fs::create_symlink(dir / "precious", lock); },
       "it is a symbolic link"},
      {"a folder", [](const auto&, const std::string& lock) { fs::create_directory(lock); }, "it is a folder"},
      {"another user's file",
       [](const auto&, const std::string& lock) {
         testsupport::WriteAll(lock, "1\n");
         ASSERT_EQ(::chown(lock.c_str(), 65534, 65534), 0);
       },
       "it belongs to another user (user id 65534)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) == "another user's file" && ::geteuid() != 0) {
      std::printf("Not tried as an ordinary user: %s (only root can make another user's file).\n", c.name);
      continue;
    }
    // The program has run here before: its folders are there.
    testsupport::ScratchFolder dir;
    const std::string file = SchemeFileUnder(dir);
    fs::create_directories(dir / "config/orascheme");
    WriteDueCommandScheme(file, "--grandchild " + (dir / "ran.pid"));
    testsupport::WriteAll(dir / "precious", "keep me");
    const std::string lock = fs::path(file).parent_path() / ".orascheme.sch.lock";
    c.plant(dir, lock);
    const std::string before = TreeState(dir);
    const pid_t program = StartProgram(dir, dir / "out.txt");
    ASSERT_GT(program, 0);
    const std::string out = dir / "out.txt";
    EXPECT_EQ(RefusedWith(program, out, "Cannot take the lock file \"" + lock + "\": " + c.reason + "."), 1)
        << testsupport::ReadAll(out);
    EXPECT_EQ(TreeState(dir), before) << testsupport::ReadAll(out);
    EXPECT_EQ(testsupport::ReadAll(dir / "precious"), "keep me");
  }
}

}  // namespace
