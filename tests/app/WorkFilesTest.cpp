#include "app/core/WorkFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "foundation/base/Exception.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;

// The runs' work files and kept logs hold what a run writes and reads back: under a base folder
// that others may write, no folder is made there and the run is refused, naming it.
TEST(WorkFiles, ABaseFolderOthersMayWriteIsRefusedAndGetsNoFolder) {
  struct Case {
    const char* variable;
    std::function<std::string()> folder;
  };
  for (const Case& c : {Case{"XDG_CACHE_HOME", sch::WorkFolder}, Case{"XDG_STATE_HOME", sch::KeptLogFolder}}) {
    SCOPED_TRACE(c.variable);
    testsupport::ScratchFolder dir;
    fs::create_directories(dir / "open");
    fs::permissions(dir / "open", fs::perms::all);
    testsupport::ScopedEnv env;
    env.Set(c.variable, dir / "open");
    try {
      ADD_FAILURE() << "a folder was given: " << c.folder();
    } catch (const olv::Exception& e) {
      EXPECT_NE(std::string(e.what()).find("Others may write in the folder \"" + (dir / "open") + "\""),
                std::string::npos)
          << e.what();
    }
    EXPECT_EQ(dir.names(), std::vector<std::string>{"open"});
    EXPECT_TRUE(testsupport::NamesIn(dir / "open").empty()) << "a folder was made in the open folder";
  }
}

}  // namespace
