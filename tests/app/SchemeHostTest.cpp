// The schemes' owner end to end: a scheme file is loaded, timers start, a command file runs on
// its timer through the stand-in program, notices reach the main thread, the file is saved after
// the run, and closing ends running children with 101.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/core/SchCommon.h"
#include "app/core/SchemeExecThread.h"
#include "app/core/SchemeFile.h"
#include "app/core/SchemeHost.h"
#include "app/core/WorkFiles.h"
#include "platform/Dialogs.h"
#include "platform/FileLock.h"
#include "platform/HeadlessMainThread.h"
#include "platform/Process.h"
#include "platform/ProcessRegistry.h"
#include "platform/TempFile.h"
#include "tests/support/ChildProcesses.h"
#include "tests/app/HostTestSupport.h"
#include "tests/support/FakeTools.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/SchemeTestSupport.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::kFakeCmd;

// Fixture for the host tests. It records every notice parameter the host posts to the main thread,
// in the order they are handled. When the start notice arrives, it checks that the run is already
// listed as running.
class SchemeHostTest : public schtest::HostTest {
 protected:
  // A scheme file of one command-file scheme, due every day at 08:00 (the clock says 10:20).
  void WriteSchemeFile(const std::string& params, bool autoExec) {
    sch::TSchemeWrapper w;
    sch::TSchemeObject* s = w.AddScheme("cmd", sch::skDosCommand);
    s->FindParam("cmdfilename")->SetKeyValue(kFakeCmd);
    s->FindParam("params")->SetKeyValue(params);
    DueDailyAt8(*s);
    // AutoExec decides whether Start starts this scheme's timer. The tests below expect a timer
    // right after Start only when it is true; with false, the scheme waits for SetAutoExec and
    // StartAllTimers.
    s->AutoExec = autoExec;
    sch::SaveObjectToFile(file, &w, true);
  }
  // Runs while the main thread handles each notice. Running() is checked inside the handler, so
  // the host must list the run before its start notice is delivered, not after.
  void OnNotice(int param) override {
    notices.push_back(param);
    if (param == sch::kSchemeRunStarted) {
      EXPECT_EQ(host.Running().size(), 1u);
    }
  }

  // Every notice seen, in order. Tests compare the whole vector, so an extra, missing or reordered
  // notice fails them.
  std::vector<int> notices;
};

// The clock reads 10:20 on the day the file is written, already past that day's 08:00, so a timer
// started by Start finds the scheme due at once and runs it.
TEST_F(SchemeHostTest, DueSchemeRunsOnceAndItsRecordIsInTheSavedFile) {
  WriteSchemeFile("--exit 4", true);
  host.Start(file);
  // TimerStarted is true right after Start because the file was written with AutoExec on.
  EXPECT_TRUE(Scheme().TimerStarted());
  // The run happens off the main thread. This pumps the main thread until the end notice has been
  // handled.
  RunUntilNotice(sch::kSchemeRunEnded);

  // The order is fixed: start, then the open record listed, then the end.
  EXPECT_EQ(notices, (std::vector<int>{sch::kSchemeRunStarted, sch::kSchemeRunRecorded, sch::kSchemeRunEnded}));
  EXPECT_TRUE(host.Running().empty());
  ASSERT_EQ(Scheme().LogCount(), 1);
  const sch::TSchemeLog* log = Scheme().GetLog(0);
  EXPECT_EQ(log->ExitCode, 4);
  // A nonzero exit code gives this failure text. The record's text is the step name followed by
  // the outcome and CRLF.
  EXPECT_EQ(log->ResultMsgs, "Run Scripts...Failed with exit code 4\r\n");
  // ActiveMode false marks a run started by the timer; a run started through Run is expected to
  // have it true.
  EXPECT_FALSE(log->ActiveMode);
  // Exact equality with olv::Now() relies on the fixture's clock staying where it was set for the
  // whole run.
  EXPECT_DOUBLE_EQ(Scheme().LastRunTime, olv::Now());

  // Reload reads the file from disk, so the matching checks below prove that the finished record
  // was saved, not only kept in memory.
  auto saved = Reload();
  ASSERT_TRUE(saved && saved->Count() == 1);
  const sch::TSchemeObject* again = saved->GetScheme(0);
  ASSERT_EQ(again->LogCount(), 1);
  EXPECT_EQ(again->GetLog(0)->ExitCode, 4);
  EXPECT_EQ(again->GetLog(0)->ResultMsgs, log->ResultMsgs);
  EXPECT_EQ(again->GetLog(0)->RunScripts, log->RunScripts);
  EXPECT_DOUBLE_EQ(again->LastRunTime, Scheme().LastRunTime);

  // Many intervals later, still the same period: no second run.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  // Handles whatever the timer posted during the sleep. The clock still reads 10:20 on the same
  // day, and that day's 08:00 moment was used by the first run, so no new notice arrives.
  main.processPending();
  EXPECT_EQ(notices.size(), 3u);
  EXPECT_EQ(Scheme().LogCount(), 1);

  // The next day's moment.
  clock.Set(schtest::LocalMoment(2024, 3, 7, 8, 0));
  // The clock now stands at 08:00 on March 7, a new daily period. The same timer runs again and
  // adds a second record.
  RunUntilNotice(sch::kSchemeRunEnded);
  EXPECT_EQ(Scheme().LogCount(), 2);
}

// With AutoExec off, Start starts no timer and StartAllTimers skips the scheme. Once it is
// switched on, StartAllTimers starts that one timer. A stopped timer ignores a due moment until it
// is started again.
TEST_F(SchemeHostTest, TimerWaitsUntilStartedAndStopsWhenStopped) {
  WriteSchemeFile("", false);
  host.Start(file);
  EXPECT_FALSE(Scheme().TimerStarted());
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  main.processPending();
  EXPECT_EQ(Scheme().LogCount(), 0) << "no timer, no run";
  EXPECT_EQ(host.StartAllTimers(), 0) << "only schemes that allow automatism";
  // The refused start created no timer thread at all.
  EXPECT_FALSE(Scheme().HasTimerThread());

  // SetAutoExec alone starts nothing. The following StartAllTimers does, and counts the one timer
  // it started.
  host.SetAutoExec(Scheme(), true);
  EXPECT_EQ(host.StartAllTimers(), 1);
  // The params are empty, so the run exits 0 and its record counts as a success.
  RunUntilNotice(sch::kSchemeRunEnded);
  EXPECT_EQ(Scheme().GetLog(0)->ExitCode, 0);
  EXPECT_TRUE(Scheme().GetLog(0)->IsSucceed);

  host.StopAllTimers();
  EXPECT_FALSE(Scheme().TimerStarted());
  // Moving the clock to 09:00 on March 7 passes that day's 08:00 moment while the timer is
  // stopped.
  clock.Set(schtest::LocalMoment(2024, 3, 7, 9, 0));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  main.processPending();
  EXPECT_EQ(Scheme().LogCount(), 1) << "a stopped timer does not run a due scheme";
  // On restart the timer finds the March 7 moment still unused and runs the scheme, adding the
  // second record.
  host.StartAllTimers();
  RunUntilNotice(sch::kSchemeRunEnded);
  EXPECT_EQ(Scheme().LogCount(), 2);
}

// Run starts a run by hand even with AutoExec off; that run's record has ActiveMode set.
TEST_F(SchemeHostTest, RunByHandIsMarkedAndReported) {
  WriteSchemeFile("", false);
  host.Start(file);
  EXPECT_TRUE(host.Run(Scheme()));
  RunUntilNotice(sch::kSchemeRunEnded);
  ASSERT_EQ(Scheme().LogCount(), 1);
  EXPECT_TRUE(Scheme().GetLog(0)->ActiveMode);
}

// Both terminate commands end a command file's whole process family as they end exp's: the
// record says so, saved with exit code 100.
TEST_F(SchemeHostTest, BothTerminateCommandsEndACommandFileRunAndItsFamily) {
  // Each entry pairs a trace name with a call that returns how many runs it ended, so both
  // commands are checked against the same value of 1.
  struct Command {
    const char* name;
    std::function<int(sch::SchemeHost&, sch::TSchemeObject&)> call;
  };
  // TerminateScheme answers with a bool; it is mapped to 1 or 0 so it compares like TerminateAll's
  // count.
  const Command commands[] = {
      {"Terminate Runing", [](sch::SchemeHost& h, sch::TSchemeObject& s) { return h.TerminateScheme(s) ? 1 : 0; }},
      {"Terminate all be runing schemes", [](sch::SchemeHost& h, sch::TSchemeObject&) { return h.TerminateAll(); }},
  };
  // The command file sleeps 30 seconds and starts a further process whose pid it writes to gc.pid.
  // The terminate therefore has to end a process the host did not start itself.
  WriteSchemeFile("--sleep 30 --grandchild " + (dir / "gc.pid"), false);
  host.Start(file);
  // Both commands act on the same scheme in turn. The first run must be ended and saved before the
  // second is started.
  for (const Command& command : commands) {
    SCOPED_TRACE(command.name);
    // Removing the previous pid file makes WaitForPidFile wait for this run's process instead of
    // reading the last run's pid.
    fs::remove(dir / "gc.pid");
    ASSERT_TRUE(host.Run(Scheme()));
    // The recorded notice guarantees the open record exists before the terminate is sent.
    ASSERT_TRUE(RunUntilNotice(sch::kSchemeRunRecorded, "the run's open record"));
    const pid_t grandchild = schtest::WaitForPidFile(dir / "gc.pid");
    ASSERT_GT(grandchild, 0);
    // ProcessHandle becomes nonzero once the child is started. A terminate sent before that point
    // could find no process to end.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Scheme().ProcessHandle.load() != 0; }, "the child's start"));
    EXPECT_EQ(command.call(host, Scheme()), 1);
    ASSERT_TRUE(RunUntilNotice(sch::kSchemeRunEnded, "the run's end after the terminate"));
    EXPECT_TRUE(schtest::ProcessGoneSoon(grandchild)) << "what the command file started is gone too";
    // No process of the run may remain in the registry once the end has been handled.
    EXPECT_TRUE(registry.running().empty());
    const auto saved = Reload();
    // The last record belongs to this run; the first command's run left its own record before it.
    const sch::TSchemeLog* rec = saved->GetScheme(0)->GetLog(saved->GetScheme(0)->LogCount() - 1);
    // 100 is the exit code for a cancel by the user; closing the program gives 101 instead.
    EXPECT_EQ(rec->ExitCode, 100);
    EXPECT_FALSE(rec->IsSucceed);
    EXPECT_EQ(rec->ResultMsgs, "Run Scripts...Cancel by user\r\n");
  }
  // Both runs have ended, so the commands find nothing to end: false, and a count of 0.
  EXPECT_FALSE(host.TerminateScheme(Scheme())) << "nothing runs";
  EXPECT_EQ(host.TerminateAll(), 0);
}

// Shutdown with a live run stops the timer and ends the child and its own child. It gives the
// record exit code 101 and the close text, and saves that record before it returns.
TEST_F(SchemeHostTest, ClosingEndsTheChildWith101AndSavesTheRecord) {
  WriteSchemeFile("--sleep 30 --grandchild " + (dir / "gc.pid"), true);
  host.Start(file);
  RunUntilNotice(sch::kSchemeRunRecorded);
  const pid_t grandchild = schtest::WaitForPidFile(dir / "gc.pid");
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Scheme().ProcessHandle.load() != 0; }, "the child's start"));
  // The child's pid is taken from ProcessHandle, so the check below can wait for that exact
  // process to go.
  const pid_t child = static_cast<pid_t>(Scheme().ProcessHandle.load());

  // No main-thread pumping follows. Every check below relies on Shutdown having finished its work
  // by the time it returns.
  host.Shutdown();
  EXPECT_FALSE(Scheme().TimerStarted());
  // The scheme goes back to waiting after the forced end rather than staying in the running state.
  EXPECT_EQ(Scheme().State.load(), sch::ssWaiting);
  EXPECT_EQ(Scheme().GetLog(0)->ExitCode, 101);
  EXPECT_TRUE(registry.running().empty());
  EXPECT_TRUE(schtest::ProcessGoneSoon(child));
  EXPECT_TRUE(schtest::ProcessGoneSoon(grandchild));
  auto saved = Reload();
  EXPECT_EQ(saved->GetScheme(0)->GetLog(0)->ExitCode, 101);
  EXPECT_EQ(saved->GetScheme(0)->GetLog(0)->ResultMsgs, "Run Scripts...Terminate by main program\r\n");
}

// The file holds a run's record from its start, open (exit code -1, no end), so that a program
// that dies during the run leaves it behind for the next start to close.
TEST_F(SchemeHostTest, TheFileHoldsTheOpenRecordWhileTheRunGoesOn) {
  WriteSchemeFile("--sleep 30 --grandchild " + (dir / "gc.pid"), true);
  host.Start(file);
  RunUntilNotice(sch::kSchemeRunRecorded);
  // The file is read mid-run, as a crash at this moment would leave it.
  auto saved = Reload();
  ASSERT_EQ(saved->GetScheme(0)->LogCount(), 1);
  const sch::TSchemeLog* open = saved->GetScheme(0)->GetLog(0);
  // kExitStartFailed is what the open record carries. Together with a set StartTime and an EndTime
  // of 0, this is the shape a later Start closes as a dead run.
  EXPECT_EQ(open->ExitCode, plat::kExitStartFailed);
  EXPECT_NE(open->StartTime, 0);
  EXPECT_EQ(open->EndTime, 0);
  // In memory the scheme is still running while the child sleeps.
  EXPECT_EQ(Scheme().State.load(), sch::ssRunning);
}

// The program died during a run (killed, crashed): the saved record has no end. At the next
// start nothing claims to be running: the record is closed as terminated, and work files the
// dead program left (a save's, a run's) are removed, while those of a program still running and
// the user's own files stay.
TEST_F(SchemeHostTest, AStartAfterADeathClosesTheRunsRecordAndRemovesItsWorkFiles) {
  // XDG_CACHE_HOME is pointed into the scratch folder. The test expects WorkFolder to resolve
  // under dir/cache, which the folder listing at the end shows.
  testsupport::ScopedEnv env;
  env.Set("XDG_CACHE_HOME", dir / "cache");
  {
    // The open record is built by hand: a start time, the step text and no end, as a program
    // killed mid-run leaves it.
    sch::TSchemeWrapper w;
    sch::TSchemeObject* s = w.AddScheme("cmd", sch::skDosCommand);
    s->FindParam("cmdfilename")->SetKeyValue(kFakeCmd);
    auto log = std::make_unique<sch::TSchemeLog>();
    // Any nonzero start works here. The closed record is expected to take it as its EndTime too.
    log->StartTime = 45000.5;
    log->ResultMsgs = "Run Scripts...";
    s->LogList->Add(std::move(log));
    sch::SaveObjectToFile(file, &w, true);
  }
  const std::string work = sch::WorkFolder();
  // These two names are expected to be deleted. notes.txt is expected to stay.
  for (const char* name : {"TempAbCd1234.log", "Tmp9xYz8wVu"}) testsupport::WriteAll(work + "/" + name, "left");
  // A half-written save beside the scheme file. It is expected to be gone after Start.
  testsupport::WriteAll(dir / ".saveQwEr5678", "half a save");
  testsupport::WriteAll(work + "/notes.txt", "not ours");
  // A log with the run-log prefix and suffix, created through TempFile and still alive in this
  // scope. The tidy-up must tell it from the dead program's files and keep it.
  plat::TempFile live = plat::TempFile::Create(work, sch::kTempLogPrefix, sch::kTempLogSuffix);

  // Start returns an empty string when it succeeds.
  EXPECT_EQ(host.Start(file), "");
  const sch::TSchemeLog* rec = Scheme().GetLog(0);
  EXPECT_EQ(rec->ExitCode, plat::kExitTerminatedOnClose);
  EXPECT_FALSE(rec->IsSucceed);
  // The closed record is given no real end time: EndTime is set equal to StartTime.
  EXPECT_EQ(rec->EndTime, rec->StartTime);
  EXPECT_EQ(rec->ResultMsgs, "Run Scripts...Terminate by main program\r\n");
  EXPECT_EQ(Scheme().State.load(), sch::ssWaiting);
  // Only the live log and the user's notes are left in the work folder.
  EXPECT_EQ(testsupport::NamesIn(work),
            (std::vector<std::string>{fs::path(live.path()).filename().string(), "notes.txt"}));
  // The folder now holds the lock file Start created, the cache folder and the scheme file. The
  // half save is gone.
  EXPECT_EQ(dir.names(), (std::vector<std::string>{".schemes.sch.lock", "cache", "schemes.sch"}));
}

// Without its lock a scheme file is not taken, at the start or by "Load...": a second program
// could run its schemes too and close this one's live runs as its own. Whatever stands in the
// lock file's place stays as it is, and so does the scheme file: its open record is not closed,
// its due scheme does not run, nothing is tidied or saved.
TEST_F(SchemeHostTest, AFileWhoseLockCannotBeTakenIsNeitherStartedNorLoaded) {
  // The lock path that LockFileOf derives from the scheme file; the earlier test listed it as
  // .schemes.sch.lock in the same folder.
  const std::string lock = plat::FileLock::LockFileOf(file);
  struct Case {
    const char* name;
    std::function<void()> plant;
    const char* reason;
  };
  // Each case puts something that is not a plain file at the lock path, and the error must name
  // which.
  const Case cases[] = {
      {"a link", [&] { fs::create_symlink(dir / "precious", lock); }, "it is a symbolic link"},
      {"a folder", [&] { fs::create_directory(lock); }, "it is a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::ScopedEnv env;
    env.Set("XDG_CACHE_HOME", dir / "cache");
    {
      // The same open record and due time as before. A host that took the file would close the
      // record and run the scheme, and that run would write ran.pid.
      sch::TSchemeWrapper w;
      sch::TSchemeObject* s = w.AddScheme("cmd", sch::skDosCommand);
      s->FindParam("cmdfilename")->SetKeyValue(kFakeCmd);
      s->FindParam("params")->SetKeyValue("--grandchild " + (dir / "ran.pid"));
      DueDailyAt8(*s);
      auto open = std::make_unique<sch::TSchemeLog>();
      open->StartTime = 45000.5;
      s->LogList->Add(std::move(open));
      sch::SaveObjectToFile(file, &w, true);
    }
    // precious is the link's target in the first case. Its content must survive, so nothing may
    // write through the link.
    testsupport::WriteAll(dir / "precious", "keep me");
    testsupport::WriteAll(dir / ".saveQwEr5678", "half a save");
    c.plant();
    // The file's bytes are kept so the end of the case can prove that nothing saved over them.
    const std::string before = testsupport::ReadAll(file);
    const std::string said = "Cannot take the lock file \"" + lock + "\": " + c.reason + ".";

    // A separate host runs Start, leaving the fixture's host unstarted for the Load check.
    sch::SchemeHost refused(Services({}, {}));
    const std::string error = refused.Start(file);
    // rfind(said, 0) == 0 holds only when the error begins with the lock message. The next check
    // finds the not-opened clause later in the same text.
    EXPECT_EQ(error.rfind(said, 0), 0u) << error;
    EXPECT_NE(error.find("the scheme file \"" + file + "\" is not opened"), std::string::npos) << error;
    EXPECT_TRUE(refused.FileRefused());
    EXPECT_EQ(refused.FileInUseBy(), 0);
    EXPECT_EQ(refused.FileName(), "");
    EXPECT_EQ(refused.Schemes().Count(), 0);
    // The refused host is closed before the fixture's host tries the same file.
    refused.Close();

    // Load with no password callback fails on the same lock and leaves the list empty.
    const sch::SchemeHost::LoadResult load = host.Load(file, nullptr);
    EXPECT_EQ(load.outcome, sch::SchemeHost::LoadOutcome::Failed);
    EXPECT_EQ(load.error.rfind(said, 0), 0u) << load.error;
    EXPECT_EQ(host.Schemes().Count(), 0);
    // Shutdown comes before the file checks, so a save on closing would also show up in them.
    host.Shutdown();

    EXPECT_EQ(testsupport::ReadAll(file), before) << "the scheme file was written";
    EXPECT_EQ(testsupport::ReadAll(dir / "precious"), "keep me");
    EXPECT_TRUE(fs::exists(dir / ".saveQwEr5678")) << "the folder was tidied";
    EXPECT_FALSE(fs::exists(dir / "ran.pid")) << "the due scheme ran";
    EXPECT_FALSE(fs::exists(dir / "cache")) << "the work folder was tidied";
    // The link or folder is removed so that the next case can plant its own at the same path.
    fs::remove_all(lock);
  }
}

// Unreadable content: Start moves the file to the same name plus .unreadable and says so in its
// error. It starts with an empty list, which can still be saved under the original name.
TEST_F(SchemeHostTest, DamagedFileIsMovedAsideAndAnEmptyListLoads) {
  { std::ofstream(file) << "not a scheme file"; }
  const std::string error = host.Start(file);
  EXPECT_NE(error.find("kept as " + file + ".unreadable"), std::string::npos) << error;
  EXPECT_EQ(host.Schemes().Count(), 0);
  EXPECT_TRUE(std::filesystem::exists(file + ".unreadable"));
  // The save writes the empty list to the original path, and Reload reads zero schemes from it.
  EXPECT_TRUE(host.Save());
  EXPECT_EQ(Reload()->Count(), 0);
}

}  // namespace

// --- Runs and saves at the same time --------------------------------------------------------

namespace {

// Two command files that run a while, each by hand.
class ConcurrentRunsTest : public schtest::HostTest {
 protected:
  // Counts the end notices so the save loop knows when both runs are over.
  void OnNotice(int param) override {
    if (param == sch::kSchemeRunEnded) ++ended;
  }
  // Only changed while the main thread handles notices, which is the same thread that reads it in
  // the loop.
  int ended = 0;
};

TEST_F(ConcurrentRunsTest, TwoRunsWriteTheirRecordsWhileTheFileIsSaved) {
  auto w = std::make_unique<sch::TSchemeWrapper>();
  for (const char* name : {"first", "second"}) {
    sch::TSchemeObject* s = w->AddScheme(name, sch::skDosCommand);
    s->FindParam("cmdfilename")->SetKeyValue(kFakeCmd);
    s->FindParam("params")->SetKeyValue("--sleep 0.2");
  }
  // Adopt installs this list under the name file without reading the file. The first save creates
  // the file.
  host.Adopt(std::move(w), file);
  // Both runs start by hand, so each saved record is checked for ActiveMode.
  ASSERT_TRUE(host.Run(*host.Schemes().GetScheme(0)));
  ASSERT_TRUE(host.Run(*host.Schemes().GetScheme(1)));
  // The main thread saves over and over while both runs list, update and trim their records.
  int saves = 0;
  // Each pass handles pending notices and then saves, while both runs change their records on
  // other threads. The cap of 200000 passes stops a run that never ends from spinning forever.
  for (int i = 0; ended < 2 && i < 200000; ++i) {
    main.processPending();
    EXPECT_TRUE(host.Save()) << host.LastSaveError();
    ++saves;
  }
  ASSERT_EQ(ended, 2);
  // More than two saves shows that saving overlapped the runs instead of only following them.
  EXPECT_GT(saves, 2);
  auto saved = Reload();
  ASSERT_EQ(saved->Count(), 2);
  for (int i = 0; i < 2; ++i) {
    // Exactly one finished record per scheme: the concurrent saves neither lost nor duplicated
    // any.
    ASSERT_EQ(saved->GetScheme(i)->LogCount(), 1) << i;
    EXPECT_EQ(saved->GetScheme(i)->GetLog(0)->ResultMsgs, "Run Scripts...Ok\r\n");
    EXPECT_TRUE(saved->GetScheme(i)->GetLog(0)->IsSucceed);
    EXPECT_TRUE(saved->GetScheme(i)->GetLog(0)->ActiveMode);
  }
}

// A timer's start notice waits on the main thread while Load replaces the list. Load must return
// without that notice being handled first.
TEST_F(ConcurrentRunsTest, LoadingWhileARunWaitsToReportItsStartDoesNotHang) {
  {
    sch::TSchemeWrapper w;
    sch::TSchemeObject* s = w.AddScheme("due", sch::skDosCommand);
    s->FindParam("cmdfilename")->SetKeyValue(kFakeCmd);
    DueDailyAt8(*s);
    sch::SaveObjectToFile(file, &w, true);
    sch::TSchemeWrapper other;
    other.AddScheme("other", sch::skDosCommand);
    sch::SaveObjectToFile(dir / "other.sch", &other, true);
  }
  host.Start(file);
  // The timer has claimed the due scheme and now waits on the main thread with its start notice.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return main.hasPending(); }, "the due scheme's start notice"));
  // With the run's start not yet handled, Load succeeds. Once a run is listed, as in
  // LoadAndDeleteWaitForRunsAndDeleteAsksAndSaves, it returns Running instead.
  EXPECT_EQ(host.Load(dir / "other.sch", nullptr).outcome, sch::SchemeHost::LoadOutcome::Loaded);
  EXPECT_EQ(host.FileName(), dir / "other.sch");
  // The old scheme's run goes on unseen and ends; the loaded schemes are not touched.
  main.processPending();
  EXPECT_TRUE(host.Running().empty());
  EXPECT_EQ(host.Schemes().GetScheme(0)->SchName(), "other");
}

// --- Runs that do not wait on the main thread -------------------------------------------------

// Command files due together, their timers' sleeps counted.
class RunsAtOnceTest : public schtest::HostTest {
 protected:
  // The base fixture is given the timer settings built below, so every timer in these tests
  // reports its sleeps.
  RunsAtOnceTest() : HostTest({}, Timers()) {}
  sch::TimerSettings Timers() {
    sch::TimerSettings timers;
    // Called with the scheme and a duration each time a timer sleeps; counting these shows when a
    // timer has gone back to sleep.
    timers.sleeps = [this](sch::TSchemeObject&, std::chrono::milliseconds) { ++sleeps; };
    return timers;
  }
  void OnNotice(int param) override {
    // Quits the main loop once wantRecorded records are listed. With the default of -1 the count
    // never matches, so it never quits.
    if (param == sch::kSchemeRunRecorded && ++recorded == wantRecorded) main.quit();
  }
  // count schemes due now, scheme i running the stand-in with params(i).
  void WriteDue(int count, const std::function<std::string(int)>& params) {
    sch::TSchemeWrapper w;
    for (int i = 0; i < count; ++i) {
      // Names are "due 0", "due 1" and so on, in the same order as the index.
      sch::TSchemeObject* s = w.AddScheme("due " + std::to_string(i), sch::skDosCommand);
      s->FindParam("cmdfilename")->SetKeyValue(kFakeCmd);
      s->FindParam("params")->SetKeyValue(params(i));
      DueDailyAt8(*s);
    }
    sch::SaveObjectToFile(file, &w, true);
  }
  // Atomic because timer threads increment it while the test thread reads it.
  std::atomic<int> sleeps{0};
  int recorded = 0;
  int wantRecorded = -1;
};

// The end of a run waits for nobody: with the main thread handling nothing after the run's record
// was listed, the run still ends and its timer goes back to sleep; the end, handled later, saves
// the finished record.
TEST_F(RunsAtOnceTest, ARunEndsWithoutWaitingForTheMainThreadAndItsEndIsSavedLater) {
  WriteDue(1, [](int) { return "--exit 0"; });
  host.Start(file);
  // From here the main thread handles nothing until the RunUntilNotice below, so the run's end
  // must come without it.
  ASSERT_TRUE(RunUntilNotice(sch::kSchemeRunRecorded, "the run's listed record"));
  // A due timer runs before it ever sleeps: its first sleep comes after the run's end (which may
  // already have come while the record's notice was handled).
  EXPECT_TRUE(testsupport::WaitUntil([&] { return sleeps > 0; }, std::chrono::seconds(10),
                                     "the run's end and its timer's sleep, with the main thread idle"));
  // The end is handled only now, and the finished record is saved with it.
  ASSERT_TRUE(RunUntilNotice(sch::kSchemeRunEnded, "the run's end on the main thread"));
  EXPECT_TRUE(host.Running().empty());
  auto saved = Reload();
  ASSERT_EQ(saved->GetScheme(0)->LogCount(), 1);
  const sch::TSchemeLog* record = saved->GetScheme(0)->GetLog(0);
  EXPECT_EQ(record->ExitCode, 0);
  EXPECT_NE(record->EndTime, 0);
  EXPECT_TRUE(record->IsSucceed);
  // The saved LastRunTime matches the in-memory value after the end was handled.
  EXPECT_DOUBLE_EQ(saved->GetScheme(0)->LastRunTime, Scheme().LastRun());
}

// Runs that start together may share a save, but each run's open record is in the file before
// its work begins: when its child runs, the file holds it.
TEST_F(RunsAtOnceTest, EachOfRunsStartingTogetherHasItsOpenRecordInTheFileBeforeItsChildRuns) {
  constexpr int kRuns = 12;
  // Each child writes its child<i> file and then sleeps 30 seconds, so all twelve runs stay open
  // while the file is read.
  WriteDue(kRuns, [&](int i) { return "--sleep 30 --out " + (dir / ("child" + std::to_string(i))); });
  // OnNotice quits the loop after the twelfth record notice.
  wantRecorded = kRuns;
  host.Start(file);
  ASSERT_TRUE(testsupport::RunUntilQuit(main, "every run's listed record"));
  // Every child's file exists, so every child ran. The reload below must then find each run's open
  // record.
  for (int i = 0; i < kRuns; ++i)
    ASSERT_TRUE(testsupport::WaitUntil([&] { return fs::exists(dir / ("child" + std::to_string(i))); },
                                       "child " + std::to_string(i)));
  auto saved = Reload();
  ASSERT_EQ(saved->Count(), kRuns);
  for (int i = 0; i < kRuns; ++i) {
    sch::TSchemeObject* s = saved->GetScheme(i);
    ASSERT_EQ(s->LogCount(), 1) << s->SchName();
    // An exit code of kExitStartFailed with EndTime 0 is the open record, present for each of the
    // twelve schemes.
    EXPECT_EQ(s->GetLog(0)->ExitCode, plat::kExitStartFailed) << s->SchName();
    EXPECT_EQ(s->GetLog(0)->EndTime, 0) << s->SchName();
  }
}

// --- The main window's commands -------------------------------------------------------------

class HostCommandsTest : public schtest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    // The scripted dialogs are installed so that any message box the host shows is logged; the
    // last test checks that the log stays empty.
    plat::SetDialogs(&boxes);
  }
  void TearDown() override {
    HostTest::TearDown();
    // The dialogs are removed only after the base teardown, which may still close the host.
    plat::SetDialogs(nullptr);
  }
  // One scheme of each kind; the command file's timer due at 08:00 when started.
  void StartWithEveryKind() {
    // The container holds three schemes. Index 2 is the command file, whose parameter 0 names the
    // program and parameter 1 holds its arguments.
    auto w = schtest::EveryKindContainer();
    // Scheme 0 gets AutoExec off, so Start starts no timer for it; the timer test relies on that.
    w->GetScheme(0)->AutoExec = false;
    sch::TSchemeObject* cmd = w->GetScheme(2);
    cmd->GetParam(0)->SetKeyValue(kFakeCmd);
    cmd->GetParam(1)->SetKeyValue("");
    sch::SaveObjectToFile(file, w.get(), true);
    host.Start(file);
  }
  // A reference into the host's current list. It must be taken again after a Load replaces that
  // list.
  sch::TSchemeObject& At(int i) { return *host.Schemes().GetScheme(i); }
  // The text of the most recent question asked, or empty if none was asked.
  std::string LastQuestion() const { return asked.empty() ? "" : asked.back(); }

  plat::ScriptedDialogs boxes;
};

TEST_F(HostCommandsTest, TimersStartAndStopOnlyWhereAutomatismIsAllowed) {
  StartWithEveryKind();
  // After Start none of the three schemes has a timer thread.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(At(i).HasTimerThread()) << i;
  // StartTimer refuses a scheme whose AutoExec is off.
  EXPECT_FALSE(host.StartTimer(At(2))) << "\"Start timer\" needs \"Allow automatism\"";
  host.SetAutoExec(At(0), true);
  EXPECT_EQ(host.StartAllTimers(), 1);
  EXPECT_TRUE(At(0).TimerStarted());
  EXPECT_FALSE(At(1).HasTimerThread());
  // A timer that is already counting is not started twice.
  EXPECT_FALSE(host.StartTimer(At(0))) << "already counting";

  // Switched on after the start: no timer thread, so "Stop all timer" leaves it be.
  host.SetAutoExec(At(1), true);
  // Only scheme 0 had a started timer, so the count is 1.
  EXPECT_EQ(host.StopAllTimers(), 1);
  EXPECT_FALSE(At(0).TimerStarted());
  EXPECT_FALSE(At(1).HasTimerThread());
  EXPECT_FALSE(host.StopTimer(At(0))) << "already stopped";
  // StartTimer and StopTimer return true only when they change the timer's state.
  EXPECT_TRUE(host.StartTimer(At(0)));
  EXPECT_TRUE(host.StopTimer(At(0)));
}

TEST_F(HostCommandsTest, SaveAsWritesACopyAndTheCurrentFileStays) {
  StartWithEveryKind();
  host.SetSchemeName(At(1), "renamed");
  ASSERT_TRUE(host.SaveAs(dir / "copy.sch"));
  EXPECT_EQ(host.FileName(), file);
  EXPECT_EQ(sch::LoadObjectFromFile(dir / "copy.sch")->GetScheme(1)->SchName(), "renamed");
  // "restore" is scheme 1's name as written to the file; SaveAs left that file untouched.
  EXPECT_EQ(Reload()->GetScheme(1)->SchName(), "restore") << "the current file is not written by Save as";
  EXPECT_TRUE(host.Save());
  EXPECT_EQ(Reload()->GetScheme(1)->SchName(), "renamed");
  // A path inside a missing folder makes SaveAs fail and fills LastSaveError.
  EXPECT_FALSE(host.SaveAs(dir / "no-such-folder/x.sch"));
  EXPECT_FALSE(host.LastSaveError().empty());

  // With no file name, "Save" is "Save as", and the name still stays empty.
  host.Adopt(nullptr, "");
  // An empty name from the callback counts as a cancel, and Save still returns true.
  EXPECT_TRUE(host.Save([] { return std::string(); })) << "cancelled: nothing to report";
  EXPECT_TRUE(host.Save([&] { return dir / "named.sch"; }));
  EXPECT_TRUE(std::filesystem::exists(dir / "named.sch"));
  // Saving through the callback does not take the chosen name as the host's file name.
  EXPECT_EQ(host.FileName(), "");
}

TEST_F(HostCommandsTest, LoadAsksThePasswordAndKeepsEverythingWhenItFails) {
  StartWithEveryKind();
  const std::string other = dir / "other.sch";
  {
    sch::TSchemeWrapper w;
    w.AddScheme("locked", sch::skDosCommand);
    w.SetPassword("Secret");
    sch::SaveObjectToFile(other, &w, true);
  }
  std::string asked;
  // Builds a password callback. It stores the password it is handed in asked and returns ok.
  auto answer = [&](bool ok) {
    return [&asked, ok](const std::string& password, bool) {
      asked = password;
      return ok;
    };
  };
  // A refused password cancels the Load. The callback is handed the file's password in plain form,
  // and the current file and its three schemes stay in place.
  EXPECT_EQ(host.Load(other, answer(false)).outcome, sch::SchemeHost::LoadOutcome::Cancelled);
  EXPECT_EQ(asked, "Secret");
  EXPECT_EQ(host.FileName(), file);
  EXPECT_EQ(host.Schemes().Count(), 3);
  EXPECT_TRUE(host.Save());
  // A save after the cancelled Load writes the old list to the old file.
  EXPECT_EQ(Reload()->Count(), 3) << "a later save writes the old schemes to the old file";

  EXPECT_EQ(host.Load(other, answer(true)).outcome, sch::SchemeHost::LoadOutcome::Loaded);
  EXPECT_EQ(host.FileName(), other);
  EXPECT_EQ(host.Schemes().GetScheme(0)->SchName(), "locked");
}

// A Load of a damaged file fails and leaves that file in place, unlike Start, which moves a
// damaged file aside.
TEST_F(HostCommandsTest, ADamagedFileIsMovedAsideOnlyWhenItWouldBeOverwritten) {
  StartWithEveryKind();
  const std::string bad = dir / "bad.sch";
  { std::ofstream(bad) << "not a scheme file"; }
  const auto result = host.Load(bad, nullptr);
  EXPECT_EQ(result.outcome, sch::SchemeHost::LoadOutcome::Failed);
  EXPECT_FALSE(result.error.empty());
  EXPECT_TRUE(std::filesystem::exists(bad)) << "not the current file: nothing overwrites it";
  EXPECT_EQ(host.FileName(), file);
  EXPECT_EQ(host.Schemes().Count(), 3);
}

TEST_F(HostCommandsTest, LoadAndDeleteWaitForRunsAndDeleteAsksAndSaves) {
  StartWithEveryKind();
  // The command file is given a 30-second sleep so it is still running during the checks below.
  At(2).GetParam(1)->SetKeyValue("--sleep 30");
  ASSERT_TRUE(host.Run(At(2)));
  RunUntilNotice(sch::kSchemeRunRecorded);
  EXPECT_FALSE(host.Run(At(2))) << "already running";
  // Load reports Running and changes nothing while a run is listed.
  EXPECT_EQ(host.Load(file, nullptr).outcome, sch::SchemeHost::LoadOutcome::Running);
  EXPECT_FALSE(host.DeleteScheme(At(2)));
  EXPECT_TRUE(asked.empty()) << "no question for a running scheme";
  EXPECT_FALSE(host.SetSchemeName(At(2), "x"));
  // SetParamValue gives back an empty result when it refuses the edit.
  EXPECT_FALSE(host.SetParamValue(At(2), 0, "/bin/true")) << "the run reads its parameters";
  ASSERT_TRUE(testsupport::WaitUntil([&] { return At(2).ProcessHandle.load() != 0; }, "the child's start"));
  // The list's own TerminateScheme ends the run here, rather than the host's command.
  EXPECT_TRUE(host.Schemes().TerminateScheme(At(2)));
  RunUntilNotice(sch::kSchemeRunEnded);

  // Each queued answer replies to the next question. false declines, so the delete leaves the
  // scheme in place.
  answers.push_back(false);
  EXPECT_FALSE(host.DeleteScheme(At(0)));
  EXPECT_EQ(LastQuestion(), "Are you sure to delete");
  answers.push_back(true);
  EXPECT_TRUE(host.DeleteScheme(At(0)));
  EXPECT_EQ(host.Schemes().Count(), 2);
  EXPECT_EQ(Reload()->Count(), 2) << "deleting saves";
}

TEST_F(HostCommandsTest, AddSchemeTakesTheKindOfItsCategory) {
  StartWithEveryKind();
  EXPECT_EQ(host.AddScheme(-1), nullptr) << "the root has no kind";
  struct {
    int category, kind;
  } cases[] = {{0, sch::skOracleExport}, {1, sch::skOracleImport}, {2, sch::skDosCommand}};
  for (const auto& c : cases) {
    sch::TSchemeObject* s = host.AddScheme(c.category);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->SchType(), c.kind);
    EXPECT_EQ(s->SchName(), "new scheme");
    EXPECT_NE(s->State.load(), sch::ssRunning);
  }
}

TEST_F(HostCommandsTest, RecordsAndRunTimesChangeOnlyAfterTheQuestion) {
  StartWithEveryKind();
  sch::TSchemeObject& exp = At(0);
  for (int i = 0; i < 3; ++i) exp.LogList->Add(std::make_unique<sch::TSchemeLog>());
  // Four records: the one the container starts with, plus the three added above.
  ASSERT_EQ(exp.LogCount(), 4);
  answers.push_back(false);
  EXPECT_FALSE(host.DeleteLogs(exp, {1, 3}));
  EXPECT_EQ(exp.LogCount(), 4);
  answers.push_back(true);
  const sch::TSchemeLog* kept = exp.GetLog(2);
  // The indexes refer to positions before any record is removed, and the repeated 1 counts once.
  // Of four records, 1 and 3 go; the old 0 and 2 remain, so the old record 2 is now at index 1.
  EXPECT_TRUE(host.DeleteLogs(exp, {1, 3, 1}));
  ASSERT_EQ(exp.LogCount(), 2);
  EXPECT_EQ(exp.GetLog(1), kept);
  answers.push_back(true);
  EXPECT_TRUE(host.ClearLogs(exp));
  EXPECT_EQ(LastQuestion(), "Are you sure to clear");
  EXPECT_EQ(Reload()->GetScheme(0)->LogCount(), 0) << "clearing saves";

  // Run times: the editor decides on adding and editing, a question on deleting and clearing.
  const int before = exp.SchemeTime->Count();
  auto editTo = [](int hour, bool ok) {
    // The editor callback sets Hour on the item it is handed and returns ok. A false answer must
    // leave the scheme's stored item unchanged even though the callback changed the item it was
    // given.
    return [hour, ok](sch::TSchemeTimeItem& item, int) {
      item.Hour = static_cast<uint16_t>(hour);
      return ok;
    };
  };
  EXPECT_FALSE(host.AddRunTime(exp, editTo(3, false)));
  EXPECT_TRUE(host.AddRunTime(exp, editTo(3, true)));
  // Only the accepted add created an item.
  ASSERT_EQ(exp.SchemeTime->Count(), before + 1);
  EXPECT_FALSE(host.EditRunTime(exp, before, editTo(9, false)));
  EXPECT_EQ(exp.SchemeTime->GetItem(before)->Hour, 3) << "a cancelled edit changes nothing";
  EXPECT_TRUE(host.EditRunTime(exp, before, editTo(9, true)));
  EXPECT_EQ(exp.SchemeTime->GetItem(before)->Hour, 9);
  answers.push_back(true);
  EXPECT_TRUE(host.DeleteRunTime(exp, 0));
  // The question for deleting one run time begins with this text.
  EXPECT_EQ(LastQuestion().rfind("Are you sure to delete <", 0), 0u);
  answers.push_back(false);
  EXPECT_FALSE(host.ClearRunTimes(exp));
  answers.push_back(true);
  EXPECT_TRUE(host.ClearRunTimes(exp));
  EXPECT_EQ(exp.SchemeTime->Count(), 0);
  EXPECT_TRUE(boxes.Log().empty()) << "the host asks through its services and shows nothing itself";
}

// The host is created without question services. IDOK is queued on the dialogs to show that the
// host does not fall back to a message box, and every delete and clear is declined.
TEST(SchemeHostQuestions, WithNobodyToAskEveryDeleteAndClearIsDeclined) {
  plat::ScriptedDialogs boxes;
  plat::SetDialogs(&boxes);
  boxes.QueueAnswer(plat::IDOK);
  {
    sch::SchemeHost host;
    sch::TSchemeObject* scheme = host.AddScheme(2);
    ASSERT_TRUE(scheme);
    scheme->LogList->Add(std::make_unique<sch::TSchemeLog>());
    scheme->SchemeTime->Add(std::make_unique<sch::TSchemeTimeItem>());
    EXPECT_FALSE(host.DeleteLogs(*scheme, {0}));
    EXPECT_FALSE(host.ClearLogs(*scheme));
    EXPECT_FALSE(host.DeleteRunTime(*scheme, 0));
    EXPECT_FALSE(host.ClearRunTimes(*scheme));
    EXPECT_FALSE(host.DeleteScheme(*scheme));
    EXPECT_EQ(scheme->LogCount(), 1);
    EXPECT_EQ(scheme->SchemeTime->Count(), 1);
    EXPECT_EQ(host.Schemes().Count(), 1);
  }
  EXPECT_TRUE(boxes.Log().empty()) << "no box in place of the missing question";
  plat::SetDialogs(nullptr);
}

TEST_F(HostCommandsTest, ParameterEditsRebuildTheCommandLineButNotForTextParameters) {
  StartWithEveryKind();
  sch::TSchemeObject& cmd = At(2);
  auto line = host.SetParamValue(cmd, 0, "/opt/run.sh");
  ASSERT_TRUE(line);
  // The rebuilt line is the quoted program only, because the params parameter is empty.
  EXPECT_EQ(*line, "\"/opt/run.sh\"");
  EXPECT_FALSE(host.SetParamValue(cmd, 1, "a b")) << "a text parameter has its editor";
  // Index 7 is past the parameters, so the edit is refused.
  EXPECT_FALSE(host.SetParamValue(cmd, 7, "x"));
  EXPECT_FALSE(host.EditParam(cmd, 1)) << "no editor handed in: cancelled";
}

TEST_F(HostCommandsTest, TerminateReachesOnlyTheDatabaseTools) {
  StartWithEveryKind();
  EXPECT_FALSE(host.TerminateScheme(At(0))) << "nothing runs";
  EXPECT_EQ(host.TerminateAll(), 0);
}

// MayRestore calls the check only when the second argument of SetPassword was true. The check here
// always refuses, so only the third call returns false, and the check runs just once.
TEST_F(HostCommandsTest, TheTrayAsksThePasswordOnlyWhenTheFileSaysSo) {
  StartWithEveryKind();
  int asked = 0;
  auto check = [&](const std::string&, bool) { return ++asked, false; };
  host.SetPassword("", false);
  EXPECT_TRUE(host.MayRestore(check));
  host.SetPassword("pw", false);
  EXPECT_TRUE(host.MayRestore(check));
  host.SetPassword("pw", true);
  EXPECT_FALSE(host.MayRestore(check));
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(host.Save());
  EXPECT_EQ(Reload()->GetPassword(), "pw");
}

}  // namespace
