// The program and its supervisor program copied together to a folder of their own, as an
// installation lays them out: the program's runs go under the supervisor beside it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/ProcessList.h"
#include "tests/app_gui/RealProgram.h"

namespace {

using namespace schtest;
namespace fs = std::filesystem;

TEST(InstalledProgram, RunsGoUnderTheSupervisorBesideTheProgram) {
  testsupport::ScratchFolder dir;
  const fs::path install = dir / "install";
  fs::create_directories(install);
  fs::copy_file(kProgram, install / "orascheme");
  fs::copy_file(ORASCHEME_BINARY_DIR "/app/orascheme-supervisor", install / "orascheme-supervisor");
  WriteDueCommandScheme(SchemeFileUnder(dir), "--sleep 60 --grandchild " + (dir / "gc.pid"));
  const pid_t program = StartProgramWith(ProgramEnvironment(dir), dir / "out.txt", 0, nullptr, install / "orascheme");
  ASSERT_GT(program, 0);
  const pid_t grandchild = WaitForPidFile(dir / "gc.pid");
  EXPECT_GT(grandchild, 0) << "no run within 30 s: " << testsupport::ReadAll(dir / "out.txt");

  // The background sleeper's parent is the command file, whose parent is its supervisor.
  const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(proc, 0);
  const pid_t command = grandchild > 0 ? plat::ParentOf(proc, std::to_string(grandchild).c_str()) : -1;
  const pid_t supervisor = command > 0 ? plat::ParentOf(proc, std::to_string(command).c_str()) : -1;
  EXPECT_EQ(supervisor > 0 ? plat::ParentOf(proc, std::to_string(supervisor).c_str()) : -1, program);
  ::close(proc);
  std::error_code ec;
  EXPECT_TRUE(fs::equivalent(fs::read_symlink("/proc/" + std::to_string(supervisor) + "/exe", ec),
                             install / "orascheme-supervisor", ec))
      << "the run's supervisor is " << fs::read_symlink("/proc/" + std::to_string(supervisor) + "/exe", ec);

  ::kill(program, SIGTERM);
  const int status = WaitForExit(program);
  EXPECT_TRUE(WIFEXITED(status)) << "status " << status << ": " << testsupport::ReadAll(dir / "out.txt");
  if (grandchild > 0) EXPECT_TRUE(ProcessGoneSoon(grandchild));
}

}  // namespace
