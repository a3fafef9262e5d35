// The program itself attacked from outside as a user's machine meets it: killed outright during
// a run, started a second time on the same data, asked to close by a signal while a box waits
// for a click. Nothing may be lost, run twice, left running or left waiting.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ChildProcesses.h"
#include "tests/app_gui/RealProgram.h"
#include "tests/support/WaitUntil.h"
#include "tools/fake_listener/FakeListener.h"
#include "tools/fake_listener/FakeOracle.h"

namespace {

using namespace schtest;
namespace fs = std::filesystem;

std::string LongRunWithFamily(const testsupport::ScratchFolder& dir) {
  return "--sleep 60 --grandchild " + (dir / "gc.pid") + " --setsid-grandchild " + (dir / "loner.pid");
}

// Killed with SIGKILL during a run: the run's whole family goes with it (a background sleeper
// and one in a session of its own too), and the file holds the run's open record. The next start
// closes that record as interrupted (101, with the reason); the run, not having succeeded, is
// still due by its run time, so the timer starts it again.
TEST(ProgramEnds, AKillDuringARunLeavesAnOpenRecordAndNoProcessAndTheNextStartClosesIt) {
  testsupport::ScratchFolder dir;
  const std::string file = SchemeFileUnder(dir);
  WriteDueCommandScheme(file, LongRunWithFamily(dir));
  const pid_t program = StartProgram(dir, dir / "out.txt");
  ASSERT_GT(program, 0);
  const pid_t grandchild = WaitForPidFile(dir / "gc.pid");
  const pid_t loner = WaitForPidFile(dir / "loner.pid");
  ASSERT_GT(grandchild, 0) << "no run within 30 s: " << testsupport::ReadAll(dir / "out.txt");
  ASSERT_GT(loner, 0);
  ::kill(program, SIGKILL);
  ASSERT_EQ(::waitpid(program, nullptr, 0), program);
  EXPECT_TRUE(ProcessGoneSoon(grandchild)) << "the background sleeper outlived the program by 5 s";
  EXPECT_TRUE(ProcessGoneSoon(loner)) << "the sleeper in its own session outlived the program by 5 s";
  {
    auto saved = sch::LoadObjectFromFile(file);
    ASSERT_TRUE(saved && saved->Count() == 1);
    ASSERT_EQ(saved->GetScheme(0)->LogCount(), 1) << "the run left no record";
    const sch::TSchemeLog* open = saved->GetScheme(0)->GetLog(0);
    EXPECT_EQ(open->ExitCode, -1);
    EXPECT_EQ(open->EndTime, 0);
  }

  fs::remove(dir / "gc.pid");
  fs::remove(dir / "loner.pid");
  const pid_t next = StartProgram(dir, dir / "out2.txt");
  ASSERT_GT(next, 0);
  const pid_t again = WaitForPidFile(dir / "gc.pid");
  ASSERT_GT(again, 0) << "the due run did not start again within 30 s";
  ::kill(next, SIGTERM);
  const int status = WaitForExit(next);
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status << ": " << testsupport::ReadAll(dir / "out2.txt");
  EXPECT_TRUE(ProcessGoneSoon(again));
  auto saved = sch::LoadObjectFromFile(file);
  ASSERT_TRUE(saved && saved->Count() == 1);
  ASSERT_EQ(saved->GetScheme(0)->LogCount(), 2);
  const sch::TSchemeLog* interrupted = saved->GetScheme(0)->GetLog(0);
  EXPECT_EQ(interrupted->ExitCode, 101);
  EXPECT_EQ(interrupted->EndTime, interrupted->StartTime);
  EXPECT_NE(interrupted->ResultMsgs.find("Terminate by main program"), std::string::npos) << interrupted->ResultMsgs;
  EXPECT_EQ(saved->GetScheme(0)->GetLog(1)->ExitCode, 101) << "the run started again ended with the close";
}

// A second program on the same data says who has the file, on stderr and in a box, and ends
// (here asked by a signal while its box waits) without touching the file or running anything,
// and writes nothing at all: no settings file where there was none; the first goes on with its
// run.
TEST(ProgramEnds, ASecondProgramOnTheSameFileSaysWhoHasItAndTouchesNothing) {
  testsupport::ScratchFolder dir;
  const std::string file = SchemeFileUnder(dir);
  WriteDueCommandScheme(file, "--sleep 60 --grandchild " + (dir / "gc.pid"));
  const pid_t first = StartProgram(dir, dir / "out1.txt");
  ASSERT_GT(first, 0);
  const pid_t grandchild = WaitForPidFile(dir / "gc.pid");
  ASSERT_GT(grandchild, 0) << "no run within 30 s: " << testsupport::ReadAll(dir / "out1.txt");
  const std::string before = testsupport::ReadAll(file);
  const auto stamp = fs::last_write_time(file);
  fs::remove(dir / "gc.pid");
  const std::string pictures = dir / "data/orascheme/Temp";
  const std::vector<std::string> firstsPictures = testsupport::NamesIn(pictures);
  EXPECT_FALSE(firstsPictures.empty()) << "the first program's page pictures are not in " << pictures;

  const std::string settings = dir / "config/orascheme/orascheme.ini";
  ASSERT_FALSE(fs::exists(settings)) << "the first program wrote its settings before its end";
  const std::string everything = TreeState(dir);
  const pid_t second = StartProgram(dir, dir / "out2.txt");
  ASSERT_GT(second, 0);
  const std::string said = "is in use by the program with process id " + std::to_string(first) + ".";
  EXPECT_TRUE(WaitForText(dir / "out2.txt", said)) << testsupport::ReadAll(dir / "out2.txt");
  ::kill(second, SIGTERM);
  const int status = WaitForExit(second);
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_FALSE(fs::exists(dir / "gc.pid")) << "the second program ran the scheme too";
  EXPECT_TRUE(testsupport::ReadAll(file) == before && fs::last_write_time(file) == stamp)
      << "the second program wrote the file";
  EXPECT_EQ(testsupport::NamesIn(pictures), firstsPictures) << "the second program took the first's pictures";
  EXPECT_FALSE(fs::exists(settings)) << "the second program wrote settings";
  EXPECT_EQ(TreeState(dir), everything) << "the second program wrote something";
  EXPECT_TRUE(::kill(first, 0) == 0 && !ProcessGone(grandchild)) << "the first program's run was disturbed";

  ::kill(first, SIGTERM);
  ASSERT_TRUE(WIFEXITED(WaitForExit(first)));
  auto saved = sch::LoadObjectFromFile(file);
  ASSERT_TRUE(saved && saved->Count() == 1);
  ASSERT_EQ(saved->GetScheme(0)->LogCount(), 1);
  EXPECT_EQ(saved->GetScheme(0)->GetLog(0)->ExitCode, 101);
}

// A close asked by a signal ends the program whatever box is up: the start-up box of a damaged
// scheme file, and the close's own failed save on a full disk, which goes to stderr, not to a
// box, naming the scheme file and keeping its previous version.
TEST(ProgramEnds, ASignalClosesTheProgramWhateverBoxWaits) {
  {
    SCOPED_TRACE("the start-up box of a damaged file");
    testsupport::ScratchFolder dir;
    const std::string file = SchemeFileUnder(dir);
    testsupport::WriteAll(file, "not a scheme file");
    const pid_t program = StartProgram(dir, dir / "out.txt");
    ASSERT_GT(program, 0);
    ASSERT_TRUE(WaitForText(file + ".unreadable", "not a scheme file")) << "the file was not refused within 30 s";
    // The box comes right after the file is moved aside; the signal may find it up or coming.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::kill(program, SIGTERM);
    const int status = WaitForExit(program, std::chrono::seconds(20));
    EXPECT_TRUE(status != -1 && WIFEXITED(status)) << "status " << status << " 20 s after SIGTERM";
  }
  {
    SCOPED_TRACE("a failed save at the close on a full disk");
    testsupport::ScratchFolder dir;
    const std::string file = SchemeFileUnder(dir);
    WriteDueCommandScheme(file, "--sleep 60 --grandchild " + (dir / "gc.pid"));
    const std::string before = testsupport::ReadAll(file);
    // No file may grow past the scheme file as it is: every save of it with a record fails.
    const pid_t program = StartProgram(dir, dir / "out.txt", before.size());
    ASSERT_GT(program, 0);
    const pid_t grandchild = WaitForPidFile(dir / "gc.pid");
    ASSERT_GT(grandchild, 0) << "no run within 30 s: " << testsupport::ReadAll(dir / "out.txt");
    ::kill(program, SIGTERM);
    const int status = WaitForExit(program, std::chrono::seconds(20));
    EXPECT_TRUE(status != -1 && WIFEXITED(status)) << "status " << status << " 20 s after SIGTERM";
    EXPECT_TRUE(ProcessGoneSoon(grandchild));
    // The output is copied to out.txt as it comes: waited for.
    EXPECT_TRUE(WaitForText(dir / "out.txt", "The scheme file \"" + file + "\" could not be saved"))
        << testsupport::ReadAll(dir / "out.txt");
    EXPECT_TRUE(WaitForText(dir / "out.txt", "its previous version is kept")) << testsupport::ReadAll(dir / "out.txt");
    const std::string out = testsupport::ReadAll(dir / "out.txt");
    EXPECT_EQ(out.find("/.save"), std::string::npos) << "the hidden temporary file is named: " << out;
    EXPECT_TRUE(testsupport::ReadAll(file) == before) << "the previous version was not kept";
  }
}

// A close asked by a signal while the window's own thread waits in the database ends the program
// at once: here the character set read on an export's start (a scheme that allows no conversion)
// from a server that goes silent right after the logon, with a client character set configured
// (NLS_LANG), so that the connect runs its statements after the logon. The wait is broken off,
// not waited out; the time from the signal to the program's end goes to the test's output.
TEST(ProgramEnds, ASignalClosesTheProgramWhileTheWindowWaitsInTheDatabase) {
  ora::fake::ListenerOptions lo;
  lo.makeService = [] { return std::make_unique<ora::fake::FakeOracleService>(ora::fake::FakeOracleOptions{}); };
  // The client's sixth packet is its first call after the logon: never answered.
  constexpr int kFirstCallPacket = 6;
  lo.rawSteps = {{kFirstCallPacket, ora::fake::RawStep::Action::Stall, {}}};
  lo.waitLimit = std::chrono::seconds(60);
  ora::fake::FakeListener listener(lo);

  testsupport::ScratchFolder dir;
  const std::string file = SchemeFileUnder(dir);
  {
    sch::RegisterSchemeClasses();
    sch::TSchemeWrapper w;
    sch::TSchemeObject* s = w.AddScheme("nightly", sch::skOracleExport);
    s->FindParam("cmdfilename")->SetKeyValue(ORASCHEME_SOURCE_DIR "/tools/fake_exp.sh");
    s->FindParam("dbusername")->SetKeyValue("SCOTT");
    s->FindParam("dbpassword")->SetKeyValue("TIGER");
    s->FindParam("service")->SetKeyValue("127.0.0.1:" + std::to_string(listener.Port()) + ":orcl");
    s->FindParam("charset")->SetKeyValue("No");
    s->FindParam("file")->SetKeyValue(dir / "nightly.dmp");
    MakeDueAtStart(*s);
    sch::SaveObjectToFile(file, &w, true);
  }
  const pid_t program = StartProgram(dir, dir / "out.txt", 0,
                                     {"ORACLE_HOME=" + (dir / "home"), "NLS_LANG=AMERICAN_AMERICA.AL32UTF8"});
  ASSERT_GT(program, 0);
  const bool waiting = testsupport::WaitUntil(
      [&] {
        std::size_t sent = 0;
        for (const ora::fake::LogEntry& e : listener.Log().Entries(1)) sent += e.fromClient;
        return sent >= std::size_t(kFirstCallPacket);
      },
      "the window's first call after its logon");
  if (!waiting) {
    ::kill(program, SIGKILL);
    ::waitpid(program, nullptr, 0);
    FAIL() << testsupport::ReadAll(dir / "out.txt");
  }
  const auto signalled = std::chrono::steady_clock::now();
  ::kill(program, SIGTERM);
  // Far under the listener's minute of silence: only a wait that is not broken off reaches it.
  const int status = WaitForExit(program, std::chrono::seconds(15));
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - signalled).count();
  RecordProperty("ms from SIGTERM to the end", std::to_string(ms));
  std::printf("SIGTERM to the program's end while the window waited in the database: %lld ms\n",
              static_cast<long long>(ms));
  EXPECT_TRUE(status != -1 && WIFEXITED(status)) << "status " << status << " 15 s after SIGTERM: "
                                                 << testsupport::ReadAll(dir / "out.txt");
}

// Many schemes due at the start (a machine back after a night off): the program keeps up. Every
// run's record is saved within a bound only a stall misses, and a close signal, sent while the
// runs go on or after they have ended, ends the program at once, every record it listed ended.
TEST(ProgramEnds, TwoHundredDueSchemesAreAllRecordedAndASignalEndsTheProgramAtOnce) {
  constexpr int kSchemes = 200;
  for (const bool whileRunning : {false, true}) {
    SCOPED_TRACE(whileRunning ? "SIGTERM while the runs go on" : "SIGTERM once every run is recorded");
    testsupport::ScratchFolder dir;
    const std::string file = SchemeFileUnder(dir);
    WriteDueCommandSchemes(file, kSchemes, "/bin/true", "");
    const auto written = fs::last_write_time(file);
    const pid_t program = StartProgram(dir, dir / "out.txt");
    ASSERT_GT(program, 0);
    // Finished records of successful runs in the file as it is now.
    auto recorded = [&] {
      int done = 0;
      try {
        auto saved = sch::LoadObjectFromFile(file);
        for (int i = 0; saved && i < saved->Count(); ++i) {
          sch::TSchemeObject* s = saved->GetScheme(i);
          plat::MutexLock lock(s->DataLock());
          done += s->LogCount() == 1 && s->GetLog(0)->ExitCode == 0 && s->GetLog(0)->EndTime != 0;
        }
      } catch (const std::exception&) {
        // Read while it was replaced: read again.
      }
      return done;
    };
    if (whileRunning) {
      ASSERT_TRUE(testsupport::WaitUntil([&] { return fs::last_write_time(file) != written; }, "the first save"));
    } else {
      EXPECT_TRUE(testsupport::WaitUntil(
          [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return recorded() == kSchemes;
          },
          std::chrono::seconds(60), "every run's record"))
          << recorded() << " of " << kSchemes;
    }
    ::kill(program, SIGTERM);
    const int status = WaitForExit(program, std::chrono::seconds(10));
    ASSERT_TRUE(status != -1 && WIFEXITED(status)) << "status " << status << " 10 s after SIGTERM";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    auto saved = sch::LoadObjectFromFile(file);
    ASSERT_TRUE(saved && saved->Count() == kSchemes);
    for (int i = 0; i < kSchemes; ++i) {
      sch::TSchemeObject* s = saved->GetScheme(i);
      plat::MutexLock lock(s->DataLock());
      ASSERT_LE(s->LogCount(), 1) << s->SchName() << " ran twice";
      if (s->LogCount() == 1) EXPECT_NE(s->GetLog(0)->EndTime, 0) << s->SchName() << "'s record was left open";
      if (!whileRunning) EXPECT_EQ(s->LogCount(), 1) << s->SchName() << " has no record";
    }
  }
}

}  // namespace
