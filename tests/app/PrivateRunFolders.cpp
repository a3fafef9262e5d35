// The runs' private work folder and kept logs (XDG_CACHE_HOME, XDG_STATE_HOME) go below a folder
// of the test process's own under TMPDIR: never into the user's home, and never below the build
// tree, whose parent folders may belong to another user (a clone made by one user and tested by
// root), which the program rightly refuses to keep its files in.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>

#include "tests/support/ScratchFolder.h"

namespace {

class PrivateRunFolders : public ::testing::Environment {
 public:
  // Before the first test, while the process has no other thread to read the environment.
  void SetUp() override {
    folder_ = std::make_unique<testsupport::ScratchFolder>();
    ::setenv("XDG_CACHE_HOME", (*folder_ / "cache").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (*folder_ / "state").c_str(), 1);
  }
  void TearDown() override { folder_.reset(); }

 private:
  std::unique_ptr<testsupport::ScratchFolder> folder_;
};

[[maybe_unused]] ::testing::Environment* const kPrivateRunFolders =
    ::testing::AddGlobalTestEnvironment(new PrivateRunFolders);

}  // namespace
