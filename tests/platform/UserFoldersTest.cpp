#include "platform/UserFolders.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <string>

#include "platform/AtomicFile.h"
#include "tests/support/OtherUser.h"
#include "tests/support/ScopedEnv.h"

namespace plat {
namespace {

std::string AccountHomeOfThisUser() {
  const passwd* entry = ::getpwuid(::geteuid());
  return entry && entry->pw_dir ? entry->pw_dir : "";
}

// A program started as a service or by "env -i" has no usable HOME: its files go under the home
// folder of its account, never under a folder that every user may make first.
TEST(UserFolders, WithoutAnAbsoluteHomeTheAccountsHomeFolderServes) {
  const std::string account = AccountHomeOfThisUser();
  ASSERT_EQ(account.front(), '/') << "this user's account has no home folder";
  struct Case {
    const char* name;
    const char* home;  // null: unset
  };
  for (const Case c : {Case{"unset", nullptr}, Case{"empty", ""}, Case{"relative", "home/x"}}) {
    SCOPED_TRACE(c.name);
    testsupport::ScopedEnv env;
    if (c.home) env.Set("HOME", c.home);
    else env.Unset("HOME");
    env.Unset("XDG_DATA_HOME");
    EXPECT_EQ(HomeFolder(), account);
    EXPECT_EQ(XdgBase("XDG_DATA_HOME", ".local/share"), account + "/.local/share");
  }
  testsupport::ScopedEnv env;
  env.Set("HOME", "/somewhere/else/");
  env.Set("XDG_CONFIG_HOME", "/cfg//");
  EXPECT_EQ(XdgBase("XDG_DATA_HOME", ".local/share"), "/somewhere/else/.local/share");
  EXPECT_EQ(XdgBase("XDG_CONFIG_HOME", ".config"), "/cfg");
}

// Without HOME and without an account there is no home folder: an error that says so, and no
// folder at all, rather than a shared stand-in.
TEST(UserFolders, WithNeitherHomeNorAccountThereIsNoHomeFolder) {
  testsupport::ScopedEnv env;
  env.Unset("HOME");
  env.Unset("XDG_STATE_HOME");
  const uid_t stranger = testsupport::UnknownUserId();
  const std::string idText = "user id " + std::to_string(stranger);
  const auto refused = [&](const std::function<std::string()>& find) {
    try {
      find();
      return false;
    } catch (const FileError& e) {
      return std::string(e.what()).find(idText) != std::string::npos &&
             std::string(e.what()).find("No home folder") != std::string::npos;
    }
  };
  const std::optional<bool> ok = testsupport::CheckAsUser(stranger, stranger, [&] {
    return refused([] { return HomeFolder(); }) && refused([] { return XdgBase("XDG_STATE_HOME", ".local/state"); });
  });
  if (!ok) GTEST_SKIP() << "no user without an account can be had here (not root, no user namespaces)";
  EXPECT_TRUE(*ok) << "a home folder was found for a user without HOME and without an account";
}

}  // namespace
}  // namespace plat
