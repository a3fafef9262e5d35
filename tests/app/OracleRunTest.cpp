// Oracle schemes end to end through the schemes' owner with the stand-in exp and imp: a timed
// export with compression and trimmed records, an import of a compressed dump with the database's
// character-set id, and terminate of a running export.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/files/CompressedFile.h"
#include "app/core/OracleScheme.h"
#include "app/core/OracleSession.h"
#include "app/core/SchCommon.h"
#include "app/core/SchemeFile.h"
#include "app/core/SchemeHost.h"
#include "app/core/WorkFiles.h"
#include "platform/HeadlessMainThread.h"
#include "platform/ProcessRegistry.h"
#include "tests/support/ChildProcesses.h"
#include "tests/app/FakeOracleSession.h"
#include "tests/app/HostTestSupport.h"
#include "tests/support/FakeTools.h"
#include "tests/support/SchemeTestSupport.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/WaitUntil.h"

namespace {

namespace fs = std::filesystem;

using testsupport::kFakeExp;
using testsupport::kFakeImp;

using testsupport::ReadAll;
using testsupport::WriteAll;
// The value of key in the stand-in's "key=value" report.
std::string ReportValue(const std::string& report, const std::string& key) {
  // Finds "key=", takes what follows up to the next newline, and returns "" if the key is absent.
  // For "dump=/a\ndump_id=873\n" and key "dump", start is 5 and the result is "/a". With no
  // newline, npos minus start keeps the rest of the report.
  const size_t p = report.find(key + "=");
  if (p == std::string::npos) return {};
  const size_t start = p + key.size() + 1;
  return report.substr(start, report.find('\n', start) - start);
}

using schtest::FakeSession;

class OracleRunTest : public schtest::HostTest {
 protected:
  // Delegation lets one FakeSession be made before the HostTest base, handed to it, and also kept
  // in session for reading. The base is initialized first, so s is copied before it is moved.
  OracleRunTest() : OracleRunTest(std::make_shared<FakeSession>()) {}
  explicit OracleRunTest(std::shared_ptr<FakeSession> s) : HostTest(s), session(std::move(s)) {}
  void SetUp() override {
    // The base is set up first, then the registry folder is pointed inside this test's folder.
    HostTest::SetUp();
    // The settings store of this test alone: no Oracle client is known.
    Env("ORASCHEME_REGISTRY_DIR", dir / "registry");
  }
  void Env(const std::string& name, const std::string& value) { env.Set(name, value); }
  // A scheme of kind, due every day at 08:00 (the clock says 10:20), its timer started on load.
  sch::TSchemeObject* AddTimedScheme(sch::TSchemeWrapper& w, int kind, const std::string& program) {
    sch::TSchemeObject* s = w.AddScheme("ora", kind);
    s->FindParam("cmdfilename")->SetKeyValue(program);
    s->FindParam("dbpassword")->SetKeyValue("tiger");
    DueDailyAt8(*s);
    return s;
  }

  std::shared_ptr<FakeSession> session;
  testsupport::ScopedEnv env;
};

TEST_F(OracleRunTest, NewSchemeFindsTheClientSoItsDefaultProgramHasAHome) {
  fs::create_directories(dir / "home/bin");
  WriteAll(dir / "home/bin/exp", "#!/bin/sh\n");
  Env("ORASCHEME_REGISTRY_DIR", dir / "registry-with-client");
  Env("ORACLE_HOME", dir / "home");
  Env("NLS_LANG", "AMERICAN_AMERICA.ZHS16GBK");
  sch::TSchemeWrapper w;
  // The registry folder differs from the fixture's, so ORACLE_HOME and NLS_LANG decide the values.
  // The charset is the part of NLS_LANG after the dot, and the default program is home/bin/exp.
  auto* s = dynamic_cast<sch::TOracleScheme*>(w.AddScheme("exp", sch::skOracleExport));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->OracleHome, dir / "home");
  EXPECT_EQ(s->CharSet, "ZHS16GBK");
  EXPECT_EQ(s->ParamValue("cmdfilename"), dir / "home/bin/exp");
}

TEST_F(OracleRunTest, TimedExportCompressesTrimsRecordsAndDeletesOnlyTheirFiles) {
  for (const char* f : {"Old1.dmp", "Old1.log", "Old2.dmp", "Old2.log", "unrelated.dmp"}) WriteAll(dir / f, "old");
  Env("FAKE_ORA_CHARSET_ID", "852");
  Env("FAKE_ORA_PAYLOAD", "table data");
  Env("FAKE_ORA_ARGS_FILE", dir / "args");
  {
    sch::TSchemeWrapper w;
    sch::TSchemeObject* s = AddTimedScheme(w, sch::skOracleExport, kFakeExp);
    s->FindParam("dmpcompressed")->SetKeyValue("Yes");
    s->FindParam("file")->SetKeyValue(dir / "db.dmp");
    // Two old records plus the new run make three. Keeping one old record drops Old1, and only the
    // files Old1's command line names are deleted, so unrelated.dmp, named by no record, stays.
    s->RemainCount = 1;
    for (const char* n : {"Old1", "Old2"}) {
      auto log = std::make_unique<sch::TSchemeLog>();
      // Old records hold the password as *****, the same form the new record must have.
      log->RunScripts = "\"exp\" system/***** file=" + (dir / n) + ".dmp log=" + (dir / n) + ".log";
      log->ExitCode = 0;
      s->LogList->Add(std::move(log));
    }
    sch::SaveObjectToFile(file, &w, true);
  }
  host.Start(file);
  RunUntilNotice(sch::kSchemeRunEnded);

  auto saved = Reload();
  ASSERT_TRUE(saved && saved->Count() == 1);
  const sch::TSchemeObject* again = saved->GetScheme(0);
  ASSERT_EQ(again->LogCount(), 2) << "one old record kept, then the new one";
  EXPECT_NE(again->GetLog(0)->RunScripts.find("Old2.dmp"), std::string::npos);
  const sch::TSchemeLog* rec = again->GetLog(1);
  EXPECT_EQ(rec->ExitCode, 0);
  EXPECT_TRUE(rec->IsSucceed);
  EXPECT_FALSE(rec->ActiveMode);
  // No log parameter is set, so the run used a temporary log path. OldRunFiles recovers it from
  // the record, and the last check shows it removed.
  EXPECT_EQ(rec->RunScripts, "\"" + kFakeExp + "\"  system/*****" + " file=" + (dir / "db.dmp") + " log=" +
                                 sch::TOracleScheme::OldRunFiles(rec->RunScripts).back());
  // rfind(prefix, 0) == 0 checks that the messages start with the prefix.
  EXPECT_EQ(rec->ResultMsgs.rfind("Run Scripts...Ok\r\nexp: finished with code 0\r\n", 0), 0u) << rec->ResultMsgs;
  for (const std::string& text : {rec->RunScripts, rec->ResultMsgs})
    EXPECT_EQ(text.find("tiger"), std::string::npos) << "the password never reaches a record: " << text;
  // The arguments file separates arguments with NUL. The 13-character search is "system/tiger"
  // (12) plus its terminator, so the password must appear as a whole argument.
  EXPECT_NE(ReadAll(dir / "args").find(std::string("system/tiger\0", 13)), std::string::npos) << "only the child has it";

  EXPECT_TRUE(olv::IsCompressedFile(dir / "db.dmp"));
  EXPECT_EQ(ReadAll(dir / "db.dmp").rfind("OLVEK", 0), 0u);
  ASSERT_TRUE(olv::DecompressFile(dir / "db.dmp", dir / "plain.dmp"));
  // The 13 bytes are three bytes written ahead of the 10-byte payload.
  EXPECT_EQ(ReadAll(dir / "plain.dmp"), std::string("\x03\x03\x54table data", 13));
  for (const char* gone : {"Old1.dmp", "Old1.log"}) EXPECT_FALSE(fs::exists(dir / gone)) << gone;
  for (const char* kept : {"Old2.dmp", "Old2.log", "unrelated.dmp"}) EXPECT_TRUE(fs::exists(dir / kept)) << kept;
  EXPECT_FALSE(fs::exists(sch::TOracleScheme::OldRunFiles(rec->RunScripts).back())) << "the temporary log is gone";
}

TEST_F(OracleRunTest, ImportOfACompressedDumpSeesTheDatabasesIdInATemporaryCopy) {
  const std::string dump = dir / "in.dmp";
  const std::string original("\x03\x03\x54rows", 7);
  WriteAll(dump, original);
  ASSERT_TRUE(olv::CompressFileInPlace(dump));
  const std::string compressed = ReadAll(dump);
  Env("FAKE_ORA_REPORT", dir / "report");
  {
    sch::TSchemeWrapper w;
    sch::TSchemeObject* s = AddTimedScheme(w, sch::skOracleImport, kFakeImp);
    s->FindParam("file")->SetKeyValue(dump);
    s->FindParam("log")->SetKeyValue(dir / "imp.log");
    s->FindParam("charset")->SetKeyValue("No");
    sch::SaveObjectToFile(file, &w, true);
  }
  host.Start(file);
  RunUntilNotice(sch::kSchemeRunEnded);

  // The password reached the session, so the database charset was read with the scheme's own login
  // before imp ran.
  EXPECT_EQ(session->password, "tiger") << "the character set was read with the scheme's login";
  const std::string report = ReadAll(dir / "report");
  const std::string seen = ReportValue(report, "dump");
  EXPECT_NE(seen, dump) << "imp reads an expanded copy";
  // 873 and .AL32UTF8 are what FakeSession reports, so the copy and imp's environment got the
  // database's charset. A size of 7 is the original uncompressed length.
  EXPECT_EQ(ReportValue(report, "dump_id"), "873") << report;
  EXPECT_EQ(ReportValue(report, "dump_size"), "7") << report;
  EXPECT_NE(ReportValue(report, "NLS_LANG").find(".AL32UTF8"), std::string::npos) << report;
  EXPECT_FALSE(fs::exists(seen)) << "the temporary copy is removed";
  // The compressed file is untouched, and DmpFile points back at the user's path after the run.
  EXPECT_EQ(ReadAll(dump), compressed) << "the user's dump keeps its bytes and its id";
  EXPECT_EQ(static_cast<sch::TOracleScheme&>(Scheme()).DmpFile, dump);

  const auto saved = Reload();
  const sch::TSchemeLog* rec = saved->GetScheme(0)->GetLog(0);
  EXPECT_EQ(rec->ExitCode, 0);
  EXPECT_TRUE(rec->IsSucceed);
  // The message prefix fixes the order of the steps: expand, adjust the charset, run. The restore
  // message must appear later in the text.
  EXPECT_EQ(rec->ResultMsgs.rfind("UnCompress:" + dump + "...OK\r\nAdjuest CharSet...\r\nRun Scripts...Ok\r\n", 0), 0u)
      << rec->ResultMsgs;
  EXPECT_NE(rec->ResultMsgs.find("Restor CharSet...\r\n"), std::string::npos);
  EXPECT_EQ(rec->RunScripts.find("tiger"), std::string::npos) << rec->RunScripts;
}

TEST_F(OracleRunTest, TerminateOfARunningExportRecords100AndLeavesNoChild) {
  // A 30-second sleep keeps the child alive until it is terminated.
  Env("FAKE_ORA_SLEEP", "30");
  Env("FAKE_ORA_PID_FILE", dir / "exp.pid");
  {
    sch::TSchemeWrapper w;
    sch::TSchemeObject* s = AddTimedScheme(w, sch::skOracleExport, kFakeExp);
    s->FindParam("file")->SetKeyValue(dir / "db.dmp");
    sch::SaveObjectToFile(file, &w, true);
  }
  host.Start(file);
  RunUntilNotice(sch::kSchemeRunRecorded);
  const pid_t child = schtest::WaitForPidFile(dir / "exp.pid");
  // The host stores the handle on its own, so polling avoids a race between the pid file appearing
  // and the handle being set.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Scheme().ProcessHandle.load() != 0; }, "the child's start"));
  EXPECT_EQ(Scheme().ProcessHandle.load(), child);
  EXPECT_TRUE(host.TerminateScheme(Scheme()));
  RunUntilNotice(sch::kSchemeRunEnded);

  // After terminate, the child exits, the registry lists nothing running, the handle is reset to
  // 0, and the record shows exit code 100 and a cancel message.
  EXPECT_TRUE(schtest::ProcessGoneSoon(child));
  EXPECT_TRUE(registry.running().empty());
  EXPECT_EQ(Scheme().ProcessHandle.load(), 0);
  const auto saved = Reload();
  const sch::TSchemeLog* rec = saved->GetScheme(0)->GetLog(0);
  EXPECT_EQ(rec->ExitCode, 100);
  EXPECT_FALSE(rec->IsSucceed);
  EXPECT_EQ(rec->ResultMsgs.rfind("Run Scripts...Cancel by user\r\n", 0), 0u) << rec->ResultMsgs;
  EXPECT_EQ(rec->RunScripts.find("tiger"), std::string::npos) << rec->RunScripts;
}

// Another instance starting while imp reads the expanded copy must not take it for the leftover
// of a run that died: the copy stays the locked work file it was made as.
TEST_F(OracleRunTest, TheExpandedCopyOfARunningImportSurvivesAnotherStart) {
  const std::string dump = dir / "in.dmp";
  WriteAll(dump, std::string("\x03\x03\x54rows", 7));
  ASSERT_TRUE(olv::CompressFileInPlace(dump));
  Env("FAKE_ORA_REPORT", dir / "report");
  Env("FAKE_ORA_SLEEP", "30");
  {
    sch::TSchemeWrapper w;
    sch::TSchemeObject* s = AddTimedScheme(w, sch::skOracleImport, kFakeImp);
    s->FindParam("file")->SetKeyValue(dump);
    s->FindParam("charset")->SetKeyValue("No");
    sch::SaveObjectToFile(file, &w, true);
  }
  host.Start(file);
  RunUntilNotice(sch::kSchemeRunRecorded);
  std::string report;
  // The report gains dump_size= only once imp has opened the copy, so the copy's path is known and
  // it exists. The assignment keeps the last read for the checks below.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return (report = ReadAll(dir / "report")).find("dump_size=") != std::string::npos; },
                                     "the stand-in imp's report of the dump it reads"));
  const std::string seen = ReportValue(report, "dump");
  ASSERT_TRUE(fs::exists(seen)) << report;

  sch::RemoveStaleWorkFiles();  // what another instance's start-up does
  EXPECT_TRUE(fs::exists(seen)) << "the running import's copy was removed";
  // The copy still holds all 7 expanded bytes.
  EXPECT_EQ(fs::file_size(seen), 7u);

  EXPECT_TRUE(host.TerminateScheme(Scheme()));
  RunUntilNotice(sch::kSchemeRunEnded);
  // Terminating the run still removes the copy.
  EXPECT_FALSE(fs::exists(seen)) << "the run removes its copy";
}

}  // namespace
