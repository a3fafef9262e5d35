#include "platform/OwnFolder.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "tests/support/ScratchFolder.h"

namespace plat {
namespace {

namespace fs = std::filesystem;

class OwnFolderTest : public ::testing::Test {
 public:
  // A folder with exactly this mode (the umask does not count).
  std::string Dir(const std::string& name, mode_t mode) {
    const std::string path = scratch_ / name;
    fs::create_directories(path);
    EXPECT_EQ(::chmod(path.c_str(), mode), 0);
    return path;
  }
  std::string Link(const std::string& name, const std::string& to) {
    const std::string path = scratch_ / name;
    fs::create_symlink(to, path);
    return path;
  }
  std::string At(const std::string& name) const { return scratch_ / name; }
  static std::string Mode(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return "none";
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return text;
  }

 protected:
  struct Case {
    const char* name;
    std::function<std::string(OwnFolderTest&)> folder;  // prepares the scratch folder, names the one examined
    bool create;
    std::function<std::string(OwnFolderTest&)> refused;  // a text the refusal holds; empty: accepted
  };
  void Check(const Case& c) {
    SCOPED_TRACE(c.name);
    const std::string folder = c.folder(*this);
    const std::string expected = c.refused(*this);
    const std::string refusal = OwnFolderRefusal(folder, c.create);
    if (expected.empty()) EXPECT_EQ(refusal, "");
    else EXPECT_NE(refusal.find(expected), std::string::npos) << refusal;
  }

  testsupport::ScratchFolder scratch_;
};

std::string Accepted(OwnFolderTest&) { return {}; }

// What the rules let through and what they refuse, each by a folder laid out for it: the files
// belong in a folder nobody else may change, below folders nobody else may change either,
// wherever the links lead.
TEST_F(OwnFolderTest, NobodyElseMayWriteInTheFolderOrAboveIt) {
  using T = OwnFolderTest;
  const Case cases[] = {
      {"the user's own, private", [](T& t) { return t.Dir("mine", 0700); }, false, Accepted},
      {"readable by others, written by the user alone", [](T& t) { return t.Dir("shown", 0755); }, false, Accepted},
      {"others may write in it", [](T& t) { return t.Dir("open", 0757); }, false,
       [](T& t) { return "Others may write in the folder \"" + t.At("open") + "\""; }},
      {"sticky, but others may still add files", [](T& t) { return t.Dir("tmp", 01777); }, false,
       [](T& t) { return "Others may write in the folder \"" + t.At("tmp") + "\""; }},
      {"below a folder others may write", [](T& t) { return t.Dir("open", 0777), t.Dir("open/f", 0700); }, false,
       [](T& t) { return "Others may write in the folder \"" + t.At("open") + "\""; }},
      {"below a sticky folder others may write, as /tmp",
       [](T& t) { return t.Dir("tmp", 01777), t.Dir("tmp/f", 0700); }, false, Accepted},
      {"a link to a folder others may write", [](T& t) { return t.Dir("open", 0777), t.Link("l", t.At("open")); },
       false, [](T& t) { return "Others may write in the folder \"" + t.At("open") + "\""; }},
      {"a link to a folder of the user's own", [](T& t) { return t.Dir("mine", 0700), t.Link("l", t.At("mine")); },
       false, Accepted},
      {"through a link into a folder below one others may write",
       [](T& t) { return t.Dir("open", 0777), t.Dir("open/sub", 0700), t.Link("l", t.At("open/sub")) + "/f"; }, true,
       [](T& t) { return "Others may write in the folder \"" + t.At("open") + "\""; }},
      {"a file in the way", [](T& t) { return std::ofstream(t.At("file")).put('x'), t.At("file") + "/f"; }, true,
       [](T& t) { return "\"" + t.At("file") + "\" is not a folder"; }},
      {"a file in its place", [](T& t) { return std::ofstream(t.At("file")).put('x'), t.At("file"); }, false,
       [](T& t) { return "\"" + t.At("file") + "\" is not a folder"; }},
      {"a link to nothing on the way", [](T& t) { return t.Link("l", t.At("nothing")) + "/f"; }, true,
       [](T& t) { return "Cannot create the folder \"" + t.At("l/f") + "\""; }},
      {"a relative path", [](T&) { return std::string("relative/f"); }, true,
       [](T&) { return std::string("\"relative/f\" is not an absolute path"); }},
  };
  for (const Case& c : cases) {
    Check(c);
    fs::remove_all(scratch_.path());
    fs::create_directory(scratch_.path());
  }
}

// A folder not there yet is made for the user alone, missing parents too, but only once what
// exists above it has passed: a refused folder leaves nothing made.
TEST_F(OwnFolderTest, AMissingFolderIsMadePrivateOnlyBelowFoldersThatPass) {
  EXPECT_EQ(OwnFolderRefusal(At("a/b/c"), false), "");
  EXPECT_FALSE(fs::exists(At("a"))) << "examining alone made a folder";
  EXPECT_EQ(OwnFolderRefusal(At("a/b/c"), true), "");
  for (const char* made : {"a", "a/b", "a/b/c"}) EXPECT_EQ(Mode(At(made)), "0700") << made;
  Dir("tmp", 01777);
  EXPECT_EQ(OwnFolderRefusal(At("tmp/f"), true), "");
  EXPECT_EQ(Mode(At("tmp/f")), "0700");

  Dir("open", 0777);
  EXPECT_NE(OwnFolderRefusal(At("open/x/y"), true), "");
  EXPECT_FALSE(fs::exists(At("open/x"))) << "a folder was made below one others may write";
}

// Folders of another user, and a group's write permission, which counts for others unless the
// group is the user's own private one. Making another user's folder takes root.
TEST_F(OwnFolderTest, AnotherUsersFolderOrLinkOnTheWayIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make a folder or link of another user";
  constexpr uid_t kOther = 65534;
  using T = OwnFolderTest;
  const auto give = [](const std::string& path) {
    EXPECT_EQ(::lchown(path.c_str(), kOther, kOther), 0) << path;
    return path;
  };
  // A group other than root's own, which holds no one but root.
  gid_t foreignGroup = 0;
  for (const char* name : {"users", "staff", "adm", "disk", "daemon"})
    if (const group* g = ::getgrnam(name)) {
      foreignGroup = g->gr_gid;
      break;
    }
  ASSERT_NE(foreignGroup, 0u) << "no group but root's here";
  const Case cases[] = {
      {"the folder is another user's", [&](T& t) { return give(t.Dir("theirs", 0700)); }, false,
       [](T& t) { return "The folder \"" + t.At("theirs") + "\" belongs to another user (user id 65534)"; }},
      {"a folder above is another user's", [&](T& t) { return give(t.Dir("theirs", 0755)) + "/f"; }, true,
       [](T& t) { return "The folder \"" + t.At("theirs") + "\" belongs to another user"; }},
      {"a link on the way is another user's",
       [&](T& t) { return t.Dir("mine", 0700), give(t.Link("l", t.At("mine"))); }, false,
       [](T& t) { return "The link \"" + t.At("l") + "\" belongs to another user"; }},
      {"a group not the user's own may write in it",
       [&](T& t) {
         const std::string d = t.Dir("shared", 0770);
         EXPECT_EQ(::chown(d.c_str(), 0, foreignGroup), 0);
         return d;
       },
       false, [](T& t) { return "Others may write in the folder \"" + t.At("shared") + "\""; }},
      {"root's own private group may write in it", [&](T& t) { return t.Dir("ours", 0770); }, false, Accepted},
  };
  for (const Case& c : cases) {
    Check(c);
    fs::remove_all(scratch_.path());
    fs::create_directory(scratch_.path());
  }
}

}  // namespace
}  // namespace plat
