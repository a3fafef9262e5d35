// The Oracle schemes: parameter sets, client detection, command lines and the argument vector
// spawned, dump character-set ids, the files of dropped records and the SQL scripts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/files/CompressedFile.h"
#include "app/core/OracleScheme.h"
#include "app/core/OracleSession.h"
#include "app/core/RunLogExcerpt.h"
#include "app/core/WorkFiles.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "tests/app/FakeOracleSession.h"
#include "tests/support/FakeTools.h"
#include "tests/support/SchemeTestSupport.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;
using sch::TOracleScheme;

using testsupport::kFakeExp;

using testsupport::ReadAll;
using testsupport::WriteAll;

// Collects the key name of each parameter in index order, so a test can compare the whole list and
// its order at once.
std::vector<std::string> Names(const sch::TSchemeObject& s) {
  std::vector<std::string> n;
  for (int i = 0; i < s.ParamCount(); ++i) n.push_back(s.GetParam(i)->KeyName());
  return n;
}

using schtest::SetParam;

// ---- parameter sets --------------------------------------------------------------------------

TEST(OracleParams, ExportAndImportListTheCommonParametersFirstThenTheirOwn) {
  sch::TOracleExportScheme exp;
  exp.BuildParamList();
  const std::vector<std::string> common = {"cmdfilename", "dbusername", "dbpassword", "service",
                                           "charset", "dmpcompressed", "Prefix", "Suffix",
                                           "file", "log", "parfile"};
  std::vector<std::string> names = Names(exp);
  // The export adds 28 parameters of its own after the 11 common ones, so index 11 is its first
  // own parameter, FULL, and TEMPLATE is the last.
  ASSERT_EQ(names.size(), common.size() + 28);
  EXPECT_TRUE(std::equal(common.begin(), common.end(), names.begin()));
  EXPECT_EQ(names[11], "FULL");
  EXPECT_EQ(names.back(), "TEMPLATE");

  sch::TOracleImportScheme imp;
  imp.BuildParamList();
  names = Names(imp);
  // The import adds 29 of its own; TOUSER is at index 13, the third after the common block, and
  // TTS_OWNERS closes the list.
  ASSERT_EQ(names.size(), common.size() + 29);
  EXPECT_TRUE(std::equal(common.begin(), common.end(), names.begin()));
  EXPECT_EQ(names[13], "TOUSER");
  EXPECT_EQ(names.back(), "TTS_OWNERS");
}

TEST(OracleParams, DefaultsEditorsAndPickLists) {
  sch::TOracleExportScheme s;
  s.BuildParamList();
  // These are the defaults after BuildParamList: user system, charset Yes and dump compression No;
  // AllowCharset and CompressDmp read those two switches.
  EXPECT_EQ(s.ParamValue("dbusername"), "system");
  EXPECT_EQ(s.ParamValue("charset"), "Yes");
  EXPECT_EQ(s.ParamValue("dmpcompressed"), "No");
  EXPECT_TRUE(s.AllowCharset());
  EXPECT_FALSE(s.CompressDmp());
  // Tag is a bit set, so the password field carries both the password flag and the required flag.
  EXPECT_EQ(s.FindParam("dbpassword")->Tag, sch::kTagPassword | sch::kTagRequired);
  // Tags holds the file dialog filter as description|pattern pairs, followed by ";dmp".
  EXPECT_EQ(s.FindParam("file")->Tags, "dmp files|*.dmp|All|*.*;dmp");
  EXPECT_EQ(s.FindParam("file")->DlgType, sch::dtFileOpen);
  EXPECT_EQ(s.FindParam("OWNER")->DlgType, sch::dtOracleUser);
  EXPECT_EQ(s.FindParam("TABLES")->DlgType, sch::dtOracleTable);
  EXPECT_EQ(s.FindParam("Prefix")->DlgType, sch::dtTextEditor);
  // The STATISTICS pick list has three entries, and the last one is No.
  const auto* stats = s.FindParam("STATISTICS")->PickList.get();
  ASSERT_EQ(stats->Count(), 3);
  EXPECT_EQ(stats->Strings(2), "No");
  EXPECT_EQ(s.FindParam("STATISTICS")->EditStyle, sch::esPickList);
  // Own parameters such as FULL carry a non-empty description.
  EXPECT_EQ(s.FindParam("FULL")->GetKeyDesc().empty(), false);
}

// ---- client detection and programs ------------------------------------------------------------

struct DetectCase {
  // label names the case in failure output, home and nls are the seeded values (nullopt means not
  // seeded), and the remaining fields are the expected results.
  const char* label;
  std::optional<std::string> home, nls;
  std::string homeKey, oracleHome, language, charset;
};

TEST(OracleClient, DetectedFromTheSeededSettingsStore) {
  // Detection splits NLS_LANG at its dot into Language and CharSet. With no dot, CharSet stays
  // empty; with nothing seeded, every field stays empty, HomeKey included.
  const DetectCase cases[] = {
      {"home and NLS_LANG", "/opt/ora", "AMERICAN_AMERICA.ZHS16GBK", "\\Software\\ORACLE\\HOME0", "/opt/ora",
       "AMERICAN_AMERICA", "ZHS16GBK"},
      {"no dot", "/opt/ora", "AMERICAN_AMERICA", "\\Software\\ORACLE\\HOME0", "/opt/ora", "AMERICAN_AMERICA", ""},
      {"no client", std::nullopt, std::nullopt, "", "", "", ""},
  };
  for (const auto& c : cases) {
    testsupport::ScratchFolder dir;
    plat::RegistrySeed seed;
    seed.oracleHome = c.home;
    seed.nlsLang = c.nls;
    // oratab points at a file that is never created, so only the seeded values can feed detection.
    seed.oratab = dir / "no-oratab";
    // Each case gets its own settings store in a fresh folder, so one case cannot leak into the
    // next.
    plat::Registry reg(dir / "reg", seed);
    sch::TOracleExportScheme s;
    s.DetectOracleClient(reg);
    EXPECT_EQ(s.HomeKey, c.homeKey) << c.label;
    EXPECT_EQ(s.OracleHome, c.oracleHome) << c.label;
    EXPECT_EQ(s.Language, c.language) << c.label;
    EXPECT_EQ(s.CharSet, c.charset) << c.label;
  }
}

TEST(OracleClient, ChildNlsLangOnlyWhenSwitchingToAnotherCharacterSet) {
  sch::TOracleExportScheme s;
  s.BuildParamList();
  s.Language = "AMERICAN_AMERICA";
  s.CharSet = "ZHS16GBK";
  s.TargetCharset = "AL32UTF8";
  // While charset is Yes, no NLS_LANG is set for the child, whatever the two sets are.
  EXPECT_EQ(s.ChildNlsLang(), std::nullopt) << "charset Yes leaves the client alone";
  SetParam(s, "charset", "No");
  // With charset No and a target that differs from the client set, the child gets the client
  // language, a dot, then the target set.
  EXPECT_EQ(s.ChildNlsLang(), "NLS_LANG=AMERICAN_AMERICA.AL32UTF8");
  s.TargetCharset = "zhs16gbk";
  // The comparison ignores letter case, so zhs16gbk matches ZHS16GBK and nothing is set.
  EXPECT_EQ(s.ChildNlsLang(), std::nullopt) << "same set in another letter case";
  s.TargetCharset = "";
  // An empty target also sets nothing.
  EXPECT_EQ(s.ChildNlsLang(), std::nullopt);
}

TEST(OracleClient, DefaultProgramInTheHomeElseOnPath) {
  testsupport::ScratchFolder dir;
  fs::create_directories(dir / "home/bin");
  fs::create_directories(dir / "path");
  // exp exists only in the home's bin folder, and imp exists only on PATH.
  WriteAll(dir / "home/bin/exp", "#!/bin/sh\n");
  WriteAll(dir / "path/imp", "#!/bin/sh\n");
  // The PATH copy of imp is made executable.
  fs::permissions(dir / "path/imp", fs::perms::owner_all);
  testsupport::ScopedEnv env;
  env.Set("PATH", dir / "path");
  sch::TOracleExportScheme exp;
  sch::TOracleImportScheme imp;
  exp.OracleHome = imp.OracleHome = dir / "home";
  EXPECT_EQ(exp.GetDefaultExe(), dir / "home/bin/exp");
  // A program found through PATH comes back as its bare name, not as a full path.
  EXPECT_EQ(imp.GetDefaultExe(), "imp");
  imp.OracleHome.clear();
  exp.OracleHome.clear();
  // exp is not on PATH either, so the result is the plain /bin/exp form.
  EXPECT_EQ(exp.GetDefaultExe(), "/bin/exp") << "no client and nothing on PATH: a name that does not exist";
}

TEST(OracleClient, ValidNeedsTheProgramTheUserAndForTheImportTheDump) {
  testsupport::ScratchFolder dir;
  WriteAll(dir / "exp", "x");
  sch::TOracleExportScheme exp;
  sch::TOracleImportScheme imp;
  // Both schemes share the base check: a cmdfilename that does not exist makes either one invalid.
  // Both are then pointed at an existing file.
  for (sch::TOracleScheme* s : {static_cast<TOracleScheme*>(&exp), static_cast<TOracleScheme*>(&imp)}) {
    s->BuildParamList();
    SetParam(*s, "cmdfilename", dir / "missing");
    EXPECT_FALSE(s->IsValid());
    SetParam(*s, "cmdfilename", dir / "exp");
  }
  EXPECT_TRUE(exp.IsValid());
  // An empty user name makes the export invalid.
  SetParam(exp, "dbusername", "");
  EXPECT_FALSE(exp.IsValid());
  // The import also needs its dump. No file set is invalid, and so is a path that does not exist
  // yet; it passes only once in.dmp is written.
  EXPECT_FALSE(imp.IsValid());
  SetParam(imp, "file", dir / "in.dmp");
  EXPECT_FALSE(imp.IsValid());
  WriteAll(dir / "in.dmp", "abc");
  EXPECT_TRUE(imp.IsValid());
}

// ---- command lines ----------------------------------------------------------------------------

struct LineCase {
  // values are parameter settings applied in order, running selects the state after
  // PrepareFileNames, and expected is the whole line.
  const char* label;
  std::vector<std::pair<const char*, std::string>> values;
  bool running;
  std::string expected;
};

TEST(OracleCommandLine, TableOfCases) {
  testsupport::ScratchFolder dir;
  // Used as a prefix, so d + name is a path inside the scratch folder.
  const std::string d = dir / "";
  // The password shows as one asterisk per character (abc gives ***, pw gives **), and the service
  // follows an @. An empty password leaves system/. Values appear in parameter-list order, so file
  // comes before FULL. A parfile replaces every other value after the user. charset, dmpcompressed
  // and Prefix never appear.
  const LineCase cases[] = {
      {"not running: password masked, only non-empty values",
       {{"cmdfilename", "/ora/bin/exp"}, {"dbpassword", "abc"}, {"FULL", "Y"}, {"file", d + "x.dmp"}},
       false, "\"/ora/bin/exp\" system/*** file=" + d + "x.dmp FULL=Y"},
      {"running: the password is still masked (the child alone has it)",
       {{"cmdfilename", "/ora/bin/exp"}, {"dbpassword", "abc"}, {"FULL", "Y"}, {"file", d + "x.dmp"}},
       true, "\"/ora/bin/exp\" system/*** file=" + d + "x.dmp FULL=Y"},
      {"service",
       {{"cmdfilename", "exp"}, {"dbpassword", "pw"}, {"service", "orcl"}, {"OWNER", "SCOTT"}},
       false, "\"exp\" system/**@orcl OWNER=SCOTT"},
      {"parameter file alone",
       {{"cmdfilename", "exp"}, {"file", d + "x.dmp"}, {"parfile", d + "p.par"}, {"FULL", "Y"}},
       false, "\"exp\" system/ parfile=" + d + "p.par"},
      {"switches and scripts stay out",
       {{"cmdfilename", "exp"}, {"charset", "No"}, {"dmpcompressed", "Yes"}, {"Prefix", "select 1"},
        {"log", d + "r.log"}, {"ROWS", "N"}},
       false, "\"exp\" system/ log=" + d + "r.log ROWS=N"},
  };
  for (const auto& c : cases) {
    sch::TOracleExportScheme s;
    s.BuildParamList();
    for (const auto& [n, v] : c.values) SetParam(s, n, v);
    // The running case first fixes the file names, as a real run does, to show that the running
    // state does not unmask the password.
    if (c.running) {
      s.PrepareFileNames();
      s.State = sch::ssRunning;
    }
    EXPECT_EQ(s.BuildCommandLine(), c.expected) << c.label;
  }
}

TEST(OracleCommandLine, FileNamesAreMadeUniqueAndTheImportKeepsItsDump) {
  testsupport::ScratchFolder dir;
  // Both names are already taken, so the schemes must choose unique ones.
  WriteAll(dir / "x.dmp", "old");
  WriteAll(dir / "x.log", "old");
  sch::TOracleExportScheme exp;
  sch::TOracleImportScheme imp;
  for (TOracleScheme* s : {static_cast<TOracleScheme*>(&exp), static_cast<TOracleScheme*>(&imp)}) {
    s->BuildParamList();
    SetParam(*s, "file", dir / "x.dmp");
    SetParam(*s, "log", dir / "x.log");
    s->PrepareFileNames();
    // Both schemes give the log _1 before its extension.
    EXPECT_EQ(s->LogFile, dir / "x_1.log");
  }
  // The export writes a new dump and so takes a fresh name; the import reads the dump and keeps
  // the name it was given.
  EXPECT_EQ(exp.DmpFile, dir / "x_1.dmp");
  EXPECT_EQ(imp.DmpFile, dir / "x.dmp");
}

TEST(OracleCommandLine, ArgumentVectorKeepsBlanksAndThePasswordOnlyThere) {
  testsupport::ScratchFolder dir;
  sch::TOracleExportScheme s;
  s.BuildParamList();
  SetParam(s, "cmdfilename", kFakeExp);
  SetParam(s, "dbpassword", "s3cret pw");
  SetParam(s, "service", "orcl");
  SetParam(s, "QUERY", "where a = 'x y'");
  SetParam(s, "file", dir / "out.dmp");
  SetParam(s, "charset", "No");
  s.Language = "AMERICAN_AMERICA";
  s.CharSet = "WE8ISO8859P1";
  s.TargetCharset = "AL32UTF8";
  s.PrepareFileNames();
  s.State = sch::ssRunning;
  // BuildCommand takes the log path to pass, and that path replaces the log parameter in the
  // arguments.
  const sch::TOracleCommand cmd = s.BuildCommand(dir / "Temp1.log");
  // Args hold no program name. Each value is one argument with its blanks kept, and the first
  // argument holds the password in clear.
  const std::vector<std::string> want = {"system/s3cret pw@orcl", "file=" + (dir / "out.dmp"), "QUERY=where a = 'x y'",
                                         "log=" + (dir / "Temp1.log")};
  EXPECT_EQ(cmd.Args, want);
  // The recorded line masks the nine characters of "s3cret pw" as nine asterisks and keeps the
  // service.
  const std::string recorded = s.RecordedCommandLine(cmd);
  EXPECT_EQ(recorded.find("s3cret"), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("system/*********@orcl"), std::string::npos) << recorded;

  plat::SpawnOptions opt;
  opt.program = cmd.Program;
  opt.args = cmd.Args;
  // NLS_LANG reaches the child only through extraEnv; the other two variables tell the program
  // where to write its arguments and its report.
  opt.extraEnv = {*s.ChildNlsLang(),  "FAKE_ORA_ARGS_FILE=" + (dir / "args"), "FAKE_ORA_REPORT=" + (dir / "report")};
  ASSERT_EQ(plat::Process::runAndWait(opt), 0);
  std::string args = ReadAll(dir / "args");
  std::string joined;
  // The program writes each argument followed by a NUL, so the expected content is every wanted
  // argument, each NUL-terminated.
  for (const auto& a : want) joined += a + '\0';
  EXPECT_EQ(args, joined);
  EXPECT_EQ(ReadAll(dir / "report"), "NLS_LANG=AMERICAN_AMERICA.AL32UTF8\n");
  // The test process's own NLS_LANG is expected to stay unset after the spawn.
  EXPECT_EQ(std::getenv("NLS_LANG") ? std::string(std::getenv("NLS_LANG")) : "", "")
      << "the program's own environment is left alone";
}

// ---- dump files -------------------------------------------------------------------------------

TEST(OracleDump, CharsetIdIsBigEndianInBytesOneAndTwo) {
  testsupport::ScratchFolder dir;
  const std::string dump = dir / "a.dmp";
  // The file is seven bytes long. Bytes one and two are 0x03 and 0x54, read high byte first as
  // 0x0354.
  WriteAll(dump, std::string("\x03\x03\x54rest", 7));
  EXPECT_EQ(TOracleScheme::ReadDmpCharsetId(dump), 0x0354);
  // Writing 0x0873 replaces exactly those two bytes with 0x08 and 0x73 and keeps the rest.
  ASSERT_TRUE(TOracleScheme::WriteDmpCharsetId(dump, 0x0873));
  EXPECT_EQ(ReadAll(dump), std::string("\x03\x08\x73rest", 7));
  // A missing file reads as 0, and writing to it fails without creating it.
  EXPECT_EQ(TOracleScheme::ReadDmpCharsetId(dir / "missing"), 0);
  EXPECT_FALSE(TOracleScheme::WriteDmpCharsetId(dir / "missing", 1));
  EXPECT_FALSE(fs::exists(dir / "missing"));
  // A two-byte file cannot hold both id bytes, so the read gives 0 and the write fails, leaving
  // the file as it was.
  WriteAll(dir / "short", "ab");
  EXPECT_EQ(TOracleScheme::ReadDmpCharsetId(dir / "short"), 0);
  EXPECT_FALSE(TOracleScheme::WriteDmpCharsetId(dir / "short", 1));
  EXPECT_EQ(ReadAll(dir / "short"), "ab");
}

TEST(OracleDump, CompressedDumpIsNeverWrittenInto) {
  testsupport::ScratchFolder dir;
  const std::string dump = dir / "a.dmp";
  WriteAll(dump, std::string("\x03\x03\x54payload", 10));
  // Once the file is compressed, the id bytes are no longer at their place in it.
  ASSERT_TRUE(olv::CompressFileInPlace(dump));
  const std::string before = ReadAll(dump);
  // The write refuses a compressed dump and leaves every byte as before; decompressing still
  // yields the original id 0x0354.
  EXPECT_FALSE(TOracleScheme::WriteDmpCharsetId(dump, 0x0873));
  EXPECT_EQ(ReadAll(dump), before);
  ASSERT_TRUE(olv::DecompressFile(dump, dir / "b.dmp"));
  EXPECT_EQ(ReadAll(dir / "b.dmp"), std::string("\x03\x03\x54payload", 10));
}

TEST(OracleDump, OldFilesFromTheRecordedLineAsWritten) {
  // Each case pairs a recorded command line with the files OldRunFiles should return.
  struct Case {
    const char* line;
    std::vector<std::string> files;
  } cases[] = {
      {"\"/o/exp\" system/*** FULL=Y file=/Bak/Db1.dmp log=/Bak/Db1.log", {"/Bak/Db1.dmp", "/Bak/Db1.log"}},
      {"\"/o/exp\" system/*** parfile=/bak/p.par", {}},
      {"\"/o/exp\" system/*** PARFILE=/p.par FILE=/d.dmp", {"/d.dmp"}},
      {"\"/o/exp\" system/*** BLOG=/x FILE=/d.dmp", {"/d.dmp"}},
      {"\"/o/exp\" system/*** file=", {}},
      {"", {}},
  };
  // Only file= and log= values count. They match in any letter case but only as whole keys, so
  // BLOG= is not log=. A parfile adds nothing but does not hide a FILE= after it. An empty value
  // or an empty line gives no files.
  for (const auto& c : cases) EXPECT_EQ(TOracleScheme::OldRunFiles(c.line), c.files) << c.line;
}

TEST(OracleDump, ExportDeletesOnlyTheFilesOfDroppedRecords) {
  testsupport::ScratchFolder dir;
  for (const char* f : {"Old1.dmp", "Old1.log", "Old2.dmp", "Old2.log", "unrelated.dmp"}) WriteAll(dir / f, "x");
  sch::TOracleExportScheme s;
  s.BuildParamList();
  // The scheme keeps one record, and the two added below make one too many.
  s.RemainCount = 1;
  for (const char* n : {"Old1", "Old2"}) {
    auto log = std::make_unique<sch::TSchemeLog>();
    log->RunScripts = "\"exp\" system/*** file=" + (dir / n) + ".dmp log=" + (dir / n) + ".log";
    s.LogList->Add(std::move(log));
  }
  // BeforeRun drops the first-added record, Old1, and with DelDmpFile on it deletes the files that
  // record's line names. Old2 and files that no record names stay.
  s.BeforeRun();
  EXPECT_FALSE(fs::exists(dir / "Old1.dmp"));
  EXPECT_FALSE(fs::exists(dir / "Old1.log"));
  EXPECT_TRUE(fs::exists(dir / "Old2.dmp"));
  EXPECT_TRUE(fs::exists(dir / "Old2.log"));
  EXPECT_TRUE(fs::exists(dir / "unrelated.dmp"));

  EXPECT_EQ(s.LogCount(), 1);

  // With DelDmpFile off the record goes and its files stay.
  s.RemainCount = -4;
  // With a negative RemainCount, BeforeRun stores 0 back, so every record goes.
  s.DelDmpFile = false;
  s.BeforeRun();
  EXPECT_EQ(s.RemainCount, 0);
  EXPECT_EQ(s.LogCount(), 0);
  EXPECT_TRUE(fs::exists(dir / "Old2.dmp")) << "DelDmpFile off";

  // This record names only the dump. With RemainCount at 0 it is dropped at once, and only
  // Old2.dmp is deleted.
  auto again = std::make_unique<sch::TSchemeLog>();
  again->RunScripts = "\"exp\" system/*** file=" + (dir / "Old2") + ".dmp";
  s.LogList->Add(std::move(again));
  s.DelDmpFile = true;
  s.BeforeRun();
  EXPECT_FALSE(fs::exists(dir / "Old2.dmp"));
  EXPECT_TRUE(fs::exists(dir / "Old2.log")) << "not named by the record";
  EXPECT_TRUE(fs::exists(dir / "unrelated.dmp"));
}

// ---- scripts ----------------------------------------------------------------------------------

using schtest::FakeSession;

TEST(OracleScripts, ScriptsRunOnTheSessionAndAFailureIsNotedWithoutThePassword) {
  // The session is shared with the context, and the scheme reaches it through UseContext.
  auto session = std::make_shared<FakeSession>();
  sch::RunContext context;
  context.oracleSession = session;
  sch::TOracleExportScheme s;
  s.UseContext(&context);
  s.BuildParamList();
  SetParam(s, "dbpassword", "tiger");
  SetParam(s, "service", "orcl");
  SetParam(s, "Prefix", "begin null; end;");
  sch::TSchemeLog rec;
  s.CurLog = &rec;
  // RunSQLScript takes a parameter name and runs that parameter's text; Suffix is empty here.
  s.RunSQLScript("Suffix");
  EXPECT_EQ(rec.ResultMsgs, "") << "an empty script does nothing";
  s.RunSQLScript("Prefix");
  // The login is user/password@service, in clear, and only the session sees it.
  EXPECT_EQ(session->login, "system/tiger@orcl");
  EXPECT_EQ(session->script, "begin null; end;");
  EXPECT_EQ(rec.ResultMsgs, "Process SQL script...OK\r\n");
  rec.ResultMsgs.clear();
  // The failure text contains the password, and the record must show it as five asterisks, one per
  // character of tiger.
  session->fail = "ORA-01017: invalid username/password system/tiger";
  s.RunSQLScript("Prefix");
  EXPECT_EQ(rec.ResultMsgs, "Process SQL script...Failed\r\nORA-01017: invalid username/password system/*****\r\n");
  // With no session in the context, the script still reports Failed as its first line.
  context.oracleSession = nullptr;
  rec.ResultMsgs.clear();
  s.RunSQLScript("Prefix");
  EXPECT_EQ(rec.ResultMsgs.rfind("Process SQL script...Failed\r\n", 0), 0u);
  // CurLog points at a local record, so it is cleared before rec goes out of scope.
  s.CurLog = nullptr;
}

}  // namespace

// ---- run steps (the scheme claimed as the run frame claims it) ----------------------------------

namespace {

using testsupport::kFakeImp;

// Settings for the stand-in programs go through the test process's environment, which the
// child inherits; each test sets and clears its own.
using FakeEnv = testsupport::ScopedEnv;

class OracleRun : public ::testing::Test {
 protected:
  // One run of the scheme's steps, as the run frame drives them: claimed, prepared, run into rec,
  // ended; the run's result. `before` runs once the run is claimed, before its first step. A run
  // that cannot be claimed fails the test.
  static bool RunSteps(sch::TSchemeObject& s, sch::TSchemeLog& rec, const std::function<void()>& before = {}) {
    // When the claim fails, nothing else is called, so no step runs and EndRun is not reached.
    if (!s.TryBeginRun()) {
      ADD_FAILURE() << "the run could not be claimed";
      return false;
    }
    // BeforeRun comes first, so record pruning is done before the caller's hook and before DoRun.
    s.BeforeRun();
    if (before) before();
    // DoRun writes its messages into the record CurLog points to, so CurLog is set only around
    // DoRun and cleared before EndRun.
    s.CurLog = &rec;
    const bool ok = s.DoRun();
    s.CurLog = nullptr;
    // EndRun releases the claim, which lets a later RunSteps on the same scheme claim again.
    s.EndRun();
    return ok;
  }
};

TEST_F(OracleRun, ExportCompressesItsDumpAndDropsTheOldRecordsFiles) {
  testsupport::ScratchFolder dir;
  for (const char* f : {"Old1.dmp", "Old1.log", "Old2.dmp", "Old2.log", "unrelated.dmp"}) WriteAll(dir / f, "x");
  FakeEnv env;
  // The program writes this id into the dump header; 852 is 0x0354, the bytes 0x03 0x54 checked
  // below.
  env.Set("FAKE_ORA_CHARSET_ID", "852");
  env.Set("FAKE_ORA_PAYLOAD", "table data");
  env.Set("FAKE_ORA_ARGS_FILE", dir / "args");
  sch::TOracleExportScheme s;
  s.BuildParamList();
  SetParam(s, "cmdfilename", kFakeExp);
  SetParam(s, "dbpassword", "tiger");
  SetParam(s, "dmpcompressed", "Yes");
  SetParam(s, "file", dir / "db.dmp");
  // This is the same pruning as in the BeforeRun test: the run must drop Old1 and its files before
  // exporting.
  s.RemainCount = 1;
  for (const char* n : {"Old1", "Old2"}) {
    auto log = std::make_unique<sch::TSchemeLog>();
    log->RunScripts = "\"exp\" system/*** file=" + (dir / n) + ".dmp log=" + (dir / n) + ".log";
    s.LogList->Add(std::move(log));
  }
  sch::TSchemeLog rec;
  EXPECT_TRUE(RunSteps(s, rec));

  EXPECT_FALSE(fs::exists(dir / "Old1.dmp"));
  EXPECT_FALSE(fs::exists(dir / "Old1.log"));
  EXPECT_TRUE(fs::exists(dir / "Old2.dmp"));
  EXPECT_TRUE(fs::exists(dir / "unrelated.dmp"));
  EXPECT_TRUE(olv::IsCompressedFile(dir / "db.dmp"));
  ASSERT_TRUE(olv::DecompressFile(dir / "db.dmp", dir / "plain.dmp"));
  // The plain dump is thirteen bytes: the three header bytes, then the ten bytes of the payload.
  EXPECT_EQ(ReadAll(dir / "plain.dmp"), std::string("\x03\x03\x54table data", 13));
  EXPECT_EQ(rec.ExitCode, 0);
  // Neither the recorded line nor the messages may carry the password.
  EXPECT_EQ(rec.RunScripts.find("tiger"), std::string::npos) << rec.RunScripts;
  EXPECT_EQ(rec.ResultMsgs.find("tiger"), std::string::npos) << rec.ResultMsgs;
  EXPECT_EQ(rec.ResultMsgs.rfind("Run Scripts...Ok\r\nexp: finished with code 0\r\n", 0), 0u) << rec.ResultMsgs;
  // Only the arguments the child received hold system/tiger, ending in its NUL.
  EXPECT_NE(ReadAll(dir / "args").find(std::string("system/tiger\0", 13)), std::string::npos);
  // The temporary log named in the arguments is gone.
  const std::string args = ReadAll(dir / "args");
  // No log was set, so the run passed a temporary log; its path runs from just after log= to the
  // next NUL.
  const size_t lp = args.find("log=");
  ASSERT_NE(lp, std::string::npos);
  EXPECT_FALSE(fs::exists(args.substr(lp + 4, args.find('\0', lp) - lp - 4)));
  // The old files of the new record are found again by the next run.
  EXPECT_EQ(TOracleScheme::OldRunFiles(rec.RunScripts).front(), dir / "db.dmp");
}

TEST_F(OracleRun, ImportExpandsACompressedDumpWithTheDatabasesIdAndRestoresIt) {
  testsupport::ScratchFolder dir;
  const std::string dump = dir / "in.dmp";
  // Seven bytes whose header id is 0x0354.
  const std::string original("\x03\x03\x54rows", 7);
  WriteAll(dump, original);
  ASSERT_TRUE(olv::CompressFileInPlace(dump));
  const std::string compressed = ReadAll(dump);
  FakeEnv env;
  env.Set("FAKE_ORA_REPORT", dir / "report");
  sch::TOracleImportScheme s;
  s.BuildParamList();
  SetParam(s, "cmdfilename", kFakeImp);
  SetParam(s, "file", dump);
  SetParam(s, "log", dir / "imp.log");
  SetParam(s, "charset", "No");
  s.Language = "AMERICAN_AMERICA";
  s.CharSet = "ZHS16GBK";
  s.TargetCharset = "AL32UTF8";
  // TargetCharsetId is the id written into the copy that imp reads.
  s.TargetCharsetId = 873;
  sch::TSchemeLog rec;
  EXPECT_TRUE(RunSteps(s, rec));

  const std::string report = ReadAll(dir / "report");
  EXPECT_NE(report.find("NLS_LANG=AMERICAN_AMERICA.AL32UTF8\n"), std::string::npos) << report;
  // imp saw id 873 and all seven uncompressed bytes, so it read an expanded copy.
  EXPECT_NE(report.find("dump_id=873\n"), std::string::npos) << report;
  EXPECT_NE(report.find("dump_size=7\n"), std::string::npos) << report;
  // Takes the value after dump= up to its line end, which is the path imp actually opened.
  const std::string seen = report.substr(report.find("dump=") + 5, report.find('\n', report.find("dump=")) -
                                                                         report.find("dump=") - 5);
  // That path is a copy, not the user's file, and the run deletes it.
  EXPECT_NE(seen, dump);
  EXPECT_FALSE(fs::exists(seen)) << "the expanded copy is removed";
  // The compressed original is unchanged byte for byte, and DmpFile points back at it.
  EXPECT_EQ(ReadAll(dump), compressed) << "the user's dump is untouched";
  EXPECT_EQ(s.DmpFile, dump);
  // The messages start with the expansion, then the id change; the restore step and the log file
  // name follow later.
  EXPECT_EQ(rec.ResultMsgs.rfind("UnCompress:" + dump + "...OK\r\nAdjuest CharSet...\r\n", 0), 0u) << rec.ResultMsgs;
  EXPECT_NE(rec.ResultMsgs.find("Restor CharSet...\r\n"), std::string::npos);
  EXPECT_NE(rec.ResultMsgs.find("Log file:" + (dir / "imp.log")), std::string::npos);
}

TEST_F(OracleRun, ImportOfAnUncompressedDumpPutsItsIdBack) {
  testsupport::ScratchFolder dir;
  const std::string dump = dir / "in.dmp";
  // The dump is plain, so for the import the id is written into the user's file itself.
  WriteAll(dump, std::string("\x03\x03\x54rows", 7));
  FakeEnv env;
  env.Set("FAKE_ORA_REPORT", dir / "report");
  sch::TOracleImportScheme s;
  s.BuildParamList();
  SetParam(s, "cmdfilename", kFakeImp);
  SetParam(s, "file", dump);
  SetParam(s, "charset", "No");
  s.TargetCharset = "AL32UTF8";
  s.TargetCharsetId = 873;
  sch::TSchemeLog rec;
  EXPECT_TRUE(RunSteps(s, rec));
  EXPECT_NE(ReadAll(dir / "report").find("dump_id=873\n"), std::string::npos);
  // After the run the original id bytes are back, leaving the file as it was.
  EXPECT_EQ(ReadAll(dump), std::string("\x03\x03\x54rows", 7));
}

TEST_F(OracleRun, DamagedCompressedDumpDoesNotStartImp) {
  testsupport::ScratchFolder dir;
  const std::string dump = dir / "in.dmp";
  WriteAll(dump, std::string("\x03\x03\x54rows and more rows", 20));
  ASSERT_TRUE(olv::CompressFileInPlace(dump));
  std::string bytes = ReadAll(dump);
  // Cutting off six bytes leaves a compressed file that no longer decompresses.
  bytes.resize(bytes.size() - 6);
  WriteAll(dump, bytes);
  FakeEnv env;
  env.Set("FAKE_ORA_REPORT", dir / "report");
  sch::TOracleImportScheme s;
  s.BuildParamList();
  SetParam(s, "cmdfilename", kFakeImp);
  SetParam(s, "file", dump);
  sch::TSchemeLog rec;
  EXPECT_FALSE(RunSteps(s, rec));
  // The report file would exist if imp had started.
  EXPECT_FALSE(fs::exists(dir / "report")) << "imp was started";
  // The record holds only the failed expansion and the zlib reason.
  EXPECT_EQ(rec.ResultMsgs, "UnCompress:" + dump + "...Failed\r\nzlib error: Compressed data is truncated\r\n")
      << "the record says why";
  EXPECT_FALSE(rec.IsSucceed);
  // DmpFile and the file's bytes stay as they were.
  EXPECT_EQ(s.DmpFile, dump);
  EXPECT_EQ(ReadAll(dump), bytes);
}

TEST_F(OracleRun, MissingProgramIsRecordedAndTheScriptsStillRun) {
  auto session = std::make_shared<FakeSession>();
  sch::RunContext context;
  context.oracleSession = session;
  testsupport::ScratchFolder dir;
  sch::TOracleExportScheme s;
  s.UseContext(&context);
  s.BuildParamList();
  // This program path does not exist.
  SetParam(s, "cmdfilename", dir / "no-such-exp");
  SetParam(s, "file", dir / "x.dmp");
  SetParam(s, "Suffix", "commit");
  sch::TSchemeLog rec;
  EXPECT_FALSE(RunSteps(s, rec));
  // A program that cannot start is recorded with exit code -1.
  EXPECT_EQ(rec.ExitCode, -1);
  // The Suffix script still runs on the session after the failed start.
  EXPECT_EQ(session->script, "commit");
  EXPECT_FALSE(rec.IsSucceed);
  EXPECT_EQ(rec.ResultMsgs.rfind("Run Scripts...Could not start the program: ", 0), 0u) << rec.ResultMsgs;
}

// A terminate that comes while no child runs yet (its prefix script, the expansion of the dump
// before an import) ends the run at its next step: no child is started and the record says 100.
// Before, the request was dropped and the whole run went on. The next run is not affected.
TEST_F(OracleRun, ATerminateBeforeTheChildExistsEndsTheRunAtItsStep) {
  // The same checks run for an export and for an import of a compressed dump.
  for (const bool import : {false, true}) {
    SCOPED_TRACE(import ? "import of a compressed dump" : "export");
    testsupport::ScratchFolder dir;
    const std::string dump = dir / "db.dmp";
    if (import) {
      WriteAll(dump, std::string("\x03\x03\x54rows", 7));
      ASSERT_TRUE(olv::CompressFileInPlace(dump));
    }
    // Snapshot of the dump, compared again after the cancelled run.
    const std::string before = ReadAll(dump);
    FakeEnv env;
    env.Set("FAKE_ORA_ARGS_FILE", dir / "args");
    env.Set("XDG_CACHE_HOME", dir / "cache");
    std::unique_ptr<sch::TOracleScheme> s;
    if (import) {
      s = std::make_unique<sch::TOracleImportScheme>();
    } else {
      s = std::make_unique<sch::TOracleExportScheme>();
    }
    s->BuildParamList();
    SetParam(*s, "cmdfilename", import ? kFakeImp : kFakeExp);
    SetParam(*s, "file", dump);
    SetParam(*s, "charset", "No");
    // Names in the work folder before the run, used to check that the cancelled run leaves none
    // behind.
    const std::vector<std::string> workFiles = testsupport::NamesIn(sch::WorkFolder());

    sch::TSchemeLog rec;
    // The hook runs after BeforeRun and before DoRun, so the terminate arrives while no child
    // exists, and it must still be accepted.
    RunSteps(*s, rec, [&] { EXPECT_TRUE(s->TerminateProcess(plat::kExitTerminatedByUser)); });
    EXPECT_FALSE(fs::exists(dir / "args")) << "the child was started";
    EXPECT_EQ(rec.ExitCode, plat::kExitTerminatedByUser);
    EXPECT_FALSE(rec.IsSucceed);
    EXPECT_NE(rec.ResultMsgs.find("Cancel by user\r\n"), std::string::npos) << rec.ResultMsgs;
    EXPECT_EQ(ReadAll(dump), before) << "the user's dump is untouched";
    EXPECT_EQ(s->DmpFile, dump);
    EXPECT_EQ(testsupport::NamesIn(sch::WorkFolder()), workFiles) << "no work file is left";
    // Once the run has ended there is nothing to terminate, so the call returns false.
    EXPECT_FALSE(s->TerminateProcess(plat::kExitTerminatedByUser)) << "no run, nothing to end";

    sch::TSchemeLog next;
    // A second run on the same scheme starts its child and ends with code 0, so the request did
    // not outlive its run.
    RunSteps(*s, next);
    EXPECT_TRUE(fs::exists(dir / "args")) << "the request ended with its run";
    EXPECT_EQ(next.ExitCode, 0) << next.ResultMsgs;
  }
}

// A dump that cannot be compressed after the export (here: the disk takes no more than the dump
// itself) stays as the export wrote it, and the run is no success; before, the record said
// success with the dump uncompressed.
TEST_F(OracleRun, AFailedCompressionIsRecordedAsAFailureWithItsReason) {
  testsupport::ScratchFolder dir;
  const std::string payload = testsupport::RandomBytes(4000);  // grows when compressed
  WriteAll(dir / "payload", payload);
  FakeEnv env;
  env.Set("FAKE_ORA_PAYLOAD_FILE", dir / "payload");
  sch::TOracleExportScheme s;
  s.BuildParamList();
  SetParam(s, "cmdfilename", kFakeExp);
  SetParam(s, "dmpcompressed", "Yes");
  SetParam(s, "file", dir / "db.dmp");
  SetParam(s, "log", dir / "exp.log");
  sch::TSchemeLog rec;
  {
    // The limit lets a file grow only to three header bytes plus the payload, the dump's exact
    // size, so the larger compressed output cannot be written. The limit ends with its block.
    testsupport::FileSizeLimit full(3 + payload.size());
    RunSteps(s, rec);
  }
  EXPECT_FALSE(rec.IsSucceed);
  // Exit code 0 shows the program itself succeeded, so the failure comes from compression alone.
  EXPECT_EQ(rec.ExitCode, 0) << "exp itself did well";
  const size_t at = rec.ResultMsgs.find("Compress failed\r\n");
  ASSERT_NE(at, std::string::npos) << rec.ResultMsgs;
  // At least twenty characters must follow the marker, which the test takes as the reason.
  EXPECT_GT(rec.ResultMsgs.size(), at + 20) << "a reason follows: " << rec.ResultMsgs;
  EXPECT_FALSE(olv::IsCompressedFile(dir / "db.dmp"));
  // The dump is left as written: three header bytes, then the payload.
  EXPECT_EQ(ReadAll(dir / "db.dmp").substr(3), payload);
  // Only the dump, the log and the payload file remain in the folder.
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"db.dmp", "exp.log", "payload"})) << "no temporary file is left";
}

// Without a log of its own the export writes to a temporary log in the program's private folder,
// a new name each time even with the clock standing still; the record keeps a bounded part of a
// long log (head and tail, marked as cut) and names where the whole log was kept.
TEST_F(OracleRun, TheTemporaryLogIsPrivateAndALongOneIsCutInTheRecord) {
  testsupport::ScratchFolder dir;
  std::string log;
  // The log grows until it is at least three times the head and tail sizes together, so the record
  // must cut it.
  for (int i = 0; log.size() < 3 * (sch::kLogHeadBytes + sch::kLogTailBytes); ++i)
    log += "line " + std::to_string(i) + " of the export's log\n";
  WriteAll(dir / "long.log", log);
  FakeEnv env;
  env.Set("FAKE_ORA_ARGS_FILE", dir / "args");
  env.Set("FAKE_ORA_LOG_FILE", dir / "long.log");
  env.Set("XDG_CACHE_HOME", dir / "cache");
  env.Set("XDG_STATE_HOME", dir / "state");
  sch::TOracleExportScheme s;
  s.BuildParamList();
  SetParam(s, "cmdfilename", kFakeExp);
  SetParam(s, "file", dir / "db.dmp");
  std::vector<std::string> tempLogs;
  std::string msgs;
  bool succeeded = false;
  // Two runs in a row; each reads its temporary log name from the arguments file.
  for (int run = 0; run < 2; ++run) {
    sch::TSchemeLog rec;
    ASSERT_TRUE(RunSteps(s, rec)) << rec.ResultMsgs;
    msgs = rec.ResultMsgs;
    succeeded = rec.IsSucceed;
    const std::string args = ReadAll(dir / "args");
    const size_t lp = args.find("log=");
    ASSERT_NE(lp, std::string::npos);
    tempLogs.push_back(args.substr(lp + 4, args.find('\0', lp) - lp - 4));
  }
  // Two runs give two names, each in the work folder and each deleted after its run.
  EXPECT_NE(tempLogs[0], tempLogs[1]) << "the same clock gives another name";
  for (const std::string& name : tempLogs) {
    EXPECT_EQ(fs::path(name).parent_path(), fs::path(sch::WorkFolder())) << name;
    EXPECT_FALSE(fs::exists(name)) << name;
  }
  // The work folder is readable, writable and searchable by its owner only.
  EXPECT_EQ(testsupport::ModeOf(sch::WorkFolder()) & 0777, 0700u);

  EXPECT_TRUE(succeeded) << msgs.substr(0, 300);
  // The messages stay within the head and tail sizes plus 4096 bytes.
  EXPECT_LT(msgs.size(), sch::kLogHeadBytes + sch::kLogTailBytes + 4096);
  // The log's newlines become CRLF in the record, and the first line survives in the head.
  EXPECT_NE(msgs.find("line 0 of the export's log\r\n"), std::string::npos);
  // The log ends with a newline, so the search starts one byte before it to find the newline that
  // ends the previous line. lastLine is then the final line with its newline, which is swapped for
  // CRLF below.
  const std::string lastLine = log.substr(log.rfind('\n', log.size() - 2) + 1);
  EXPECT_NE(msgs.find(lastLine.substr(0, lastLine.size() - 1) + "\r\n"), std::string::npos);
  // The cut is marked by this text, followed by where the whole log was kept and then " ...]".
  const size_t marker = msgs.find("bytes of the log left out; the whole log is kept as ");
  ASSERT_NE(marker, std::string::npos) << msgs.substr(0, 200);
  const size_t nameAt = marker + std::string("bytes of the log left out; the whole log is kept as ").size();
  const std::string kept = msgs.substr(nameAt, msgs.find(" ...]", nameAt) - nameAt);
  EXPECT_EQ(fs::path(kept).parent_path(), fs::path(sch::KeptLogFolder()));
  // The kept file lies in KeptLogFolder and holds the whole log unchanged.
  EXPECT_EQ(ReadAll(kept), log) << kept;
}

}  // namespace
