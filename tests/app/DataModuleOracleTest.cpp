// The data module on the Oracle components, end to end through the schemes' owner with the
// stand-in exp: scripts around an export executed by the stand-in client library (its call log
// shows the statements in order, the run's macros expanded, and its database their effect), a
// failing suffix recorded while the dump stays, the same export over the direct network client
// against the fake listener, and the way to the database shared by the process. The queries (the
// character set on a run's start, the picker's lists) need the Oracle record set; a build of the
// layer without it skips them.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/core/DMSession.h"
#include "app/core/OraCharset.h"
#include "app/core/OraDMLink.h"
#include "app/core/OraObjSel.h"
#include "app/core/OracleScheme.h"
#include "app/core/SchCommon.h"
#include "app/core/SchemeFile.h"
#include "oracle/client/OraCall.h"
#include "oracle/components/OraDataSet.h"
#include "oracle/components/OraSession.h"
#include "oracle/net/NetCallInterface.h"
#include "platform/Registry.h"
#include "tests/app/HostTestSupport.h"
#include "tests/support/FakeTools.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/FakeOciHome.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScratchFolder.h"
#include "tools/fake_listener/FakeListener.h"
#include "tools/fake_listener/FakeOracle.h"

namespace {

namespace fs = std::filesystem;

using testsupport::kFakeExp;

class DataModuleOracleTest : public schtest::HostTest {
 protected:
  DataModuleOracleTest() : DataModuleOracleTest(std::make_shared<sch::TDMSession>(sch::TOraDMLink::Make)) {}
  explicit DataModuleOracleTest(std::shared_ptr<sch::TDMSession> s) : HostTest(s), session(std::move(s)) {}
  void SetUp() override {
    HostTest::SetUp();
    ora::FreeOCI();
    home = std::make_unique<ora::testing::FakeOciHome>();
    ora::testing::FakeOciHome::Place(home->AddHome(0, "OraHome0") / "lib", "libclntsh.so.19.1",
                                     ora::testing::Variant::Class9);
    ora::OCIInit();
    fake = FakeOciControl::Bind(ora::OciClient().OCILibrary);
    fake.reset();
    ASSERT_EQ(fake.exec("CREATE TABLE runs(who VARCHAR2(30), state VARCHAR2(30));"), 0);
    // SQLite refuses a commit outside a transaction; the server takes one at any time.
    fake.script("commit", "ok");
  }
  void TearDown() override {
    // A script still waiting in the stand-in (a test that failed) must not hold the shutdown.
    if (fake.release) fake.release();
    HostTest::TearDown();
    session->Main().Disconnect();
    ora::FreeOCI();
    ora::FinishNet();
    home.reset();
  }
  void OnNotice(int param) override { ends += param == sch::kSchemeRunEnded; }
  // A fake listener answering as a small server with the options given; its server text.
  static std::unique_ptr<ora::fake::FakeListener> Listen(const ora::fake::FakeOracleOptions& options) {
    ora::fake::ListenerOptions lo;
    lo.makeService = [options] { return std::make_unique<ora::fake::FakeOracleService>(options); };
    return std::make_unique<ora::fake::FakeListener>(lo);
  }
  static std::string ServerOf(const ora::fake::FakeListener& listener) {
    return "127.0.0.1:" + std::to_string(listener.Port()) + ":orcl";
  }

  sch::TSchemeObject* AddExport(sch::TSchemeWrapper& w, const std::string& user, const std::string& password,
                                const std::string& service) {
    sch::TSchemeObject* s = w.AddScheme("nightly", sch::skOracleExport);
    s->FindParam("cmdfilename")->SetKeyValue(kFakeExp);
    s->FindParam("dbusername")->SetKeyValue(user);
    s->FindParam("dbpassword")->SetKeyValue(password);
    s->FindParam("service")->SetKeyValue(service);
    s->FindParam("file")->SetKeyValue(dir / "nightly.dmp");
    s->FindParam("log")->SetKeyValue(dir / "nightly.log");
    return s;
  }
  void RunOnce() {
    host.Run(*host.Schemes().GetScheme(0));
    while (ends < 1 && RunUntilNotice(sch::kSchemeRunEnded, "the run's end")) {
    }
  }
  // The statements the client library prepared, in order.
  std::vector<std::string> Prepared() const {
    std::vector<std::string> sql;
    for (const std::string& line : fake.Lines())
      if (line.rfind("OCIStmtPrepare sql=", 0) == 0) sql.push_back(line.substr(19));
    return sql;
  }
  // The dictionary the data module's queries read, as the stand-in's SQLite tables.
  void SeedDictionary() {
    ASSERT_EQ(fake.exec("CREATE TABLE users(name TEXT);"
                        "INSERT INTO users VALUES ('SCOTT'), ('HR'), ('SYS');"
                        "CREATE TABLE objects(owner TEXT, name TEXT, kind TEXT);"
                        "INSERT INTO objects VALUES ('SCOTT', 'EMP', 'TABLE'), ('SCOTT', 'DEPT', 'TABLE'),"
                        " ('SCOTT', 'EMP_V', 'VIEW'), ('HR', 'JOBS', 'TABLE');"),
              0);
    fake.script("SYS.PROPS$", "sql SELECT 'ZHS16GBK' AS NAME, 852 AS ID");
    fake.script("SYS.DBA_USERS", "sql SELECT name AS USERNAME FROM users ORDER BY name");
    fake.script("ALL_OBJECTS",
                "sql SELECT name AS OBJECT_NAME FROM objects WHERE owner = :OWNER AND kind = 'TABLE' ORDER BY name");
  }
  // The ways a run is ended from outside, with the exit code and reason its record then keeps.
  struct Ending {
    const char* name;
    std::function<void()> end;
    int code;
    const char* reason;
  };
  std::vector<Ending> Endings() {
    return {
        {"Terminate Runing", [this] { EXPECT_TRUE(host.TerminateScheme(Scheme())); }, 100, "Cancel by user"},
        {"Terminate all be runing schemes", [this] { EXPECT_EQ(host.TerminateAll(), 1); }, 100, "Cancel by user"},
        // Last: the host is shut down after it.
        {"closing the program", [this] { host.Close(); }, 101, "Terminate by main program"},
    };
  }
  std::string Record() {
    const auto saved = Reload();
    return saved->GetScheme(0)->GetLog(0)->ResultMsgs;
  }
  // The client's NLS_LANG, where the program reads it: the last home's key. Its character set is
  // the one the data module's connections ask for.
  static void SetClientNlsLang(const std::string& value) {
    auto& reg = plat::Registry::Default();
    reg.CreateKey(plat::Registry::kLocalMachine, "\\Software\\ORACLE\\HOME0");
    ASSERT_TRUE(reg.SetValue(plat::Registry::kLocalMachine, "\\Software\\ORACLE\\ALL_HOMES", "LAST_HOME",
                             plat::RegValue::Str("0")));
    ASSERT_TRUE(reg.SetValue(plat::Registry::kLocalMachine, "\\Software\\ORACLE\\HOME0", "NLS_LANG",
                             plat::RegValue::Str(value)));
  }

  std::shared_ptr<sch::TDMSession> session;
  std::unique_ptr<ora::testing::FakeOciHome> home;
  FakeOciControl fake;
  testsupport::ScopedEnv env;
  int ends = 0;
};

TEST_F(DataModuleOracleTest, ExportScriptsRunOnTheClientLibraryInOrderWithTheRunsMacros) {
  {
    sch::TSchemeWrapper w;
    sch::TSchemeObject* s = AddExport(w, "scott", "tiger", "orcl");
    s->FindParam("Prefix")->SetKeyValue("{ before exp }\r\ninsert into runs values ('~dbusername~', 'start');");
    s->FindParam("Suffix")->SetKeyValue("update runs set state = 'done;ok' where who = '~dbusername~';\r\ncommit");
    sch::SaveObjectToFile(file, &w, true);
  }
  host.Start(file);
  RunOnce();

  EXPECT_EQ(Prepared(), (std::vector<std::string>{"insert into runs values ('scott', 'start')",
                                                  "update runs set state = 'done;ok' where who = 'scott'",
                                                  "commit"}));
  EXPECT_EQ(fake.Query("SELECT who || ':' || state FROM runs"), "scott:done;ok");
  const std::string record = Record();
  EXPECT_EQ(record.rfind("Process SQL script...OK\r\nRun Scripts...Ok\r\n", 0), 0u) << record;
  EXPECT_NE(record.find("Log file:" + dir / "nightly.log" + "\r\nProcess SQL script...OK\r\n"), std::string::npos)
      << record;
}

TEST_F(DataModuleOracleTest, AFailingSuffixIsRecordedAndTheDumpStays) {
  {
    sch::TSchemeWrapper w;
    sch::TSchemeObject* s = AddExport(w, "scott", "tiger", "orcl");
    s->FindParam("Suffix")->SetKeyValue("insert into runs values ('scott', 'end'); insert into missing values (1)");
    sch::SaveObjectToFile(file, &w, true);
  }
  host.Start(file);
  RunOnce();

  EXPECT_TRUE(fs::exists(dir / "nightly.dmp"));
  EXPECT_EQ(fake.Query("SELECT count(*) FROM runs"), "1") << "the statement before the failing one stays executed";
  const std::string record = Record();
  const size_t failed = record.rfind("Process SQL script...Failed\r\n");
  ASSERT_NE(failed, std::string::npos) << record;
  EXPECT_EQ(record.substr(failed), "Process SQL script...Failed\r\nORA-00942: table or view does not exist\r\n");
  const auto saved = Reload();
  const sch::TSchemeLog* rec = saved->GetScheme(0)->GetLog(0);
  EXPECT_FALSE(rec->IsSucceed) << "a script that failed is no success";
  EXPECT_EQ(rec->ErrorMsgs, "Suffix SQL scripts: ORA-00942: table or view does not exist");
}

// A run whose before-run script waits in the database (here on a lock another session holds)
// ends at once when it is terminated, by either command, or when the program closes: the client
// library's call is broken off, nothing after it runs, and the record is saved with the code and
// its reason. The time each took is written to the test's output.
TEST_F(DataModuleOracleTest, EndingARunBreaksOffItsScriptWaitingInTheDatabase) {
  fake.script("lock table runs", "sleep 60000");
  {
    sch::TSchemeWrapper w;
    sch::TSchemeObject* s = AddExport(w, "scott", "tiger", "orcl");
    s->FindParam("Prefix")->SetKeyValue(
        "insert into runs values ('scott', 'start'); lock table runs in exclusive mode;"
        " insert into runs values ('scott', 'after')");
    s->FindParam("Suffix")->SetKeyValue("insert into runs values ('scott', 'end')");
    sch::SaveObjectToFile(file, &w, true);
  }
  host.Start(file);

  for (const Ending& ending : Endings()) {
    SCOPED_TRACE(ending.name);
    ends = 0;
    ASSERT_TRUE(host.Run(Scheme()));
    ASSERT_TRUE(RunUntilNotice(sch::kSchemeRunRecorded, "the run's open record"));
    ASSERT_EQ(fake.waitHeld(10000), 1) << "the script never reached its wait in the database";
    const auto start = std::chrono::steady_clock::now();
    if (ending.code == 101) {
      // The close joins the run: should the break not reach the script, the stand-in lets it go.
      testsupport::Watchdog dog(std::string("the run's end on ") + ending.name, testsupport::kPatience,
                            [&] { fake.release(); });
      ending.end();
      ASSERT_TRUE(dog.Done());
    } else {
      ending.end();
      ASSERT_TRUE(RunUntilNotice(sch::kSchemeRunEnded, std::string("the run's end on ") + ending.name));
    }
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    RecordProperty(std::string("ms to end the waiting script on ") + ending.name, std::to_string(ms));
    std::printf("%s ended the script waiting in the database in %lld ms\n", ending.name, static_cast<long long>(ms));

    const auto saved = Reload();
    const sch::TSchemeObject* scheme = saved->GetScheme(0);
    const sch::TSchemeLog* rec = scheme->GetLog(scheme->LogCount() - 1);
    EXPECT_EQ(rec->ExitCode, ending.code);
    EXPECT_FALSE(rec->IsSucceed);
    EXPECT_NE(rec->EndTime, 0);
    const std::string reason = ending.reason;
    EXPECT_EQ(rec->ResultMsgs, "Process SQL script..." + reason + "\r\nRun Scripts..." + reason + "\r\nLog file:" +
                                   dir / "nightly.log" + "\r\n");
    EXPECT_FALSE(fs::exists(dir / "nightly.dmp")) << "no program after a terminated script";
    EXPECT_EQ(fake.Query("SELECT count(*) FROM runs WHERE state <> 'start'"), "0")
        << "neither the statement after the wait nor the after-run script ran";
  }
}

// The window's own calls on a database that does not answer (the script editor's "Execute",
// the picker's users, the character-set tool's list) are broken off at the window's bound and
// say so; the window's module stays usable. The time each took is written to the test's output.
TEST_F(DataModuleOracleTest, TheWindowsCallsAreBrokenOffAtTheirBound) {
  SeedDictionary();
  for (const char* waits : {"lock table runs", "SYS.DBA_USERS", "V$NLS_VALID_VALUES"}) fake.script(waits, "sleep 60000");
  session->Main().Connect("scott", "tiger", "orcl");
  auto failure = [](const std::function<void()>& call) {
    try {
      call();
    } catch (const std::exception& e) {
      return std::string(e.what());
    }
    return std::string("answered");
  };
  struct Call {
    const char* name;
    std::function<std::string()> shown;
    std::string expected;
  };
  std::vector<std::string> charsets{"unchanged"};
  const Call calls[] = {
      {"the script editor's Execute", [&] { return failure([&] { session->ExecScript("lock table runs in exclusive mode"); }); },
       sch::kCallTooLong},
      {"the user picker's list", [&] { return failure([&] { session->Main().Users(); }); }, sch::kCallTooLong},
      // The tool's lists take a failure as an empty answer.
      {"the character-set tool's list",
       [&] { return std::string(session->Main().GetValidCharsets(charsets) ? "answered" : "no list"); }, "no list"},
  };
  for (const Call& call : calls) {
    SCOPED_TRACE(call.name);
    testsupport::Watchdog dog(call.name, testsupport::kPatience, [&] { fake.release(); });
    const auto start = std::chrono::steady_clock::now();
    const std::string shown = call.shown();
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(dog.Done());
    RecordProperty(std::string("ms the window waited for ") + call.name, std::to_string(ms));
    std::printf("the window waited %lld ms for %s\n", static_cast<long long>(ms), call.name);
    EXPECT_EQ(shown, call.expected);
    std::uint16_t id = 0;
    std::string name;
    EXPECT_TRUE(session->Main().GetDBCharset(id, name));
    EXPECT_EQ(name, "ZHS16GBK") << "the window's module answers again";
  }
  EXPECT_EQ(charsets, std::vector<std::string>{"unchanged"});
}

// A server that leaves a connect waiting, at the logon or at the statements that set the session
// up after it (the client character set NLS_LANG names makes the connect run them): what a run
// meets when it connects, in the ways the tests below make the stand-in client library and the
// fake listener play it. The servers answer nothing by themselves; only the client ends the wait.
struct ConnectHold {
  const char* name;
  bool net;
  bool clientCharset;
  int stalledPacket;  // over the network: the client's packet the listener never answers
  const char* libraryHold;  // through the client library: the entry or statement that never ends
};

const ConnectHold kConnectHolds[] = {
    {"the client library's logon", false, false, 0, "OCISessionBegin"},
    {"the client library's session set-up", false, true, 0, "nls_session_parameters"},
    // The listener's CONNECT is the client's first packet, the first call after the logon its sixth.
    {"a network logon the listener never answers", true, false, 1, nullptr},
    {"a network session set-up the server never answers", true, true, 6, nullptr},
};

void PrintTo(const ConnectHold& hold, std::ostream* os) { *os << hold.name; }

// The hold set up: the stand-in's call held until broken off (or released), or a listener that
// stalls at the packet; the server text to connect to.
class HeldServer {
 public:
  HeldServer(const ConnectHold& hold, FakeOciControl& fake) : hold_(hold), fake_(fake) {
    if (!hold.net) {
      if (std::string(hold.libraryHold).rfind("OCI", 0) == 0) {
        fake.delay(hold.libraryHold, -1);
      } else {
        fake.script(hold.libraryHold, "sleep 60000");
      }
      return;
    }
    ora::fake::ListenerOptions lo;
    lo.makeService = [] { return std::make_unique<ora::fake::FakeOracleService>(ora::fake::FakeOracleOptions{}); };
    lo.rawSteps = {{hold.stalledPacket, ora::fake::RawStep::Action::Stall, {}}};
    lo.waitLimit = std::chrono::seconds(60);
    listener_ = std::make_unique<ora::fake::FakeListener>(lo);
  }
  std::string Server() const {
    return listener_ ? "127.0.0.1:" + std::to_string(listener_->Port()) + ":orcl" : std::string("orcl");
  }
  // Until a connect waits in the hold: over the network, the listener's connection of that number
  // (counted from 1) has sent the packet it never answers.
  bool WaitUntilHeld(int connection = 1) {
    if (!listener_) return fake_.waitHeld(static_cast<int>(testsupport::kPatience.count())) == 1;
    return testsupport::WaitUntil(
        [&] {
          std::size_t sent = 0;
          for (const ora::fake::LogEntry& e : listener_->Log().Entries(connection)) sent += e.fromClient;
          return sent >= std::size_t(hold_.stalledPacket);
        },
        "the connect's packet the listener never answers");
  }
  // Ends every wait in the hold: what a watchdog does when the client did not.
  void LetGo() {
    if (listener_) listener_->Stop();
    fake_.release();
  }

 private:
  const ConnectHold& hold_;
  FakeOciControl& fake_;
  std::unique_ptr<ora::fake::FakeListener> listener_;
};

// The window's connect is held to the window's bound as a whole: over the network by its connect
// timeout, through a client library by breaking it off; a server that accepts and never answers
// cannot hold the window for the session's own minute, nor one that goes silent after the logon.
TEST_F(DataModuleOracleTest, TheWindowsConnectEndsAtItsBoundWhereverItWaits) {
  for (const ConnectHold& hold : kConnectHolds) {
    SCOPED_TRACE(hold.name);
    SetClientNlsLang(hold.clientCharset ? "AMERICAN_AMERICA.AL32UTF8" : "AMERICAN_AMERICA");
    HeldServer server(hold, fake);
    std::string message = "logged on";
    // Well under the session's own connect timeout: the wait ends by the window's bound or not at all.
    testsupport::Watchdog dog(std::string("the window's connect to ") + hold.name, std::chrono::seconds(20),
                              [&] { server.LetGo(); });
    const auto start = std::chrono::steady_clock::now();
    try {
      session->Main().Connect("scott", "tiger", server.Server());
    } catch (const std::exception& e) {
      message = e.what();
    }
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(dog.Done());
    std::printf("the window waited %lld ms for its connect to %s\n", static_cast<long long>(ms), hold.name);
    EXPECT_EQ(message, hold.net ? "NET: Connection timed out" : sch::kCallTooLong);
    EXPECT_FALSE(session->Main().Connected());
    fake.delay("OCISessionBegin", 0);
    fake.script("nls_session_parameters", "builtin");
  }
}

// A run whose before-run script is still connecting, held at the logon or at the session's set-up,
// ends at once when it is terminated, by either command, or when the program closes: the connect
// is broken off wherever it waits, nothing of the script runs, and the record is saved with the
// code and its reason. The time each took is written to the test's output.
class RunConnectEndsTest : public DataModuleOracleTest, public ::testing::WithParamInterface<ConnectHold> {};

TEST_P(RunConnectEndsTest, EndingTheRunBreaksOffItsConnect) {
  const ConnectHold& hold = GetParam();
  SetClientNlsLang(hold.clientCharset ? "AMERICAN_AMERICA.AL32UTF8" : "AMERICAN_AMERICA");
  HeldServer server(hold, fake);
  {
    sch::TSchemeWrapper w;
    sch::TSchemeObject* s = AddExport(w, "scott", "tiger", server.Server());
    s->FindParam("Prefix")->SetKeyValue("insert into runs values ('scott', 'start')");
    sch::SaveObjectToFile(file, &w, true);
  }
  host.Start(file);

  int connections = 0;
  for (const Ending& ending : Endings()) {
    SCOPED_TRACE(ending.name);
    ends = 0;
    ASSERT_TRUE(host.Run(Scheme()));
    ASSERT_TRUE(RunUntilNotice(sch::kSchemeRunRecorded, "the run's open record"));
    ASSERT_TRUE(server.WaitUntilHeld(++connections)) << "the run's connect never reached its wait";
    const auto start = std::chrono::steady_clock::now();
    {
      // Should the break not reach the connect, the server lets it go.
      testsupport::Watchdog dog(std::string("the run's end on ") + ending.name, std::chrono::seconds(20),
                                [&] { server.LetGo(); });
      ending.end();
      if (ending.code != 101) ASSERT_TRUE(RunUntilNotice(sch::kSchemeRunEnded, "the run's end"));
      ASSERT_TRUE(dog.Done());
    }
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    RecordProperty(std::string("ms to end the connecting script on ") + ending.name, std::to_string(ms));
    std::printf("%s ended the run connecting through %s in %lld ms\n", ending.name, hold.name,
                static_cast<long long>(ms));

    const auto saved = Reload();
    const sch::TSchemeObject* scheme = saved->GetScheme(0);
    const sch::TSchemeLog* rec = scheme->GetLog(scheme->LogCount() - 1);
    EXPECT_EQ(rec->ExitCode, ending.code);
    EXPECT_FALSE(rec->IsSucceed);
    EXPECT_FALSE(fs::exists(dir / "nightly.dmp")) << "no program after a terminated script";
  }
  EXPECT_EQ(fake.Query("SELECT count(*) FROM runs"), "0") << "nothing of the script ran";
}

INSTANTIATE_TEST_SUITE_P(Holds, RunConnectEndsTest, ::testing::ValuesIn(kConnectHolds),
                         [](const ::testing::TestParamInfo<ConnectHold>& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

// The character-set tool says so when its query is broken off at the window's bound, and after a
// failed connect shows nothing of the database it showed before.
TEST_F(DataModuleOracleTest, TheCharacterSetToolSaysWhenItsQueryTimesOutAndForgetsAFailedConnectsSets) {
  SeedDictionary();
  fake.script("V$NLS_VALID_VALUES", "sql SELECT 'US7ASCII' AS VALUE UNION ALL SELECT 'ZHS16GBK'");
  sch::TOraCharsetModel tool(*session, plat::Registry::Default(), "scott", "tiger", "orcl");
  tool.Connect();
  EXPECT_EQ(tool.DatabaseCharset(), "ZHS16GBK");
  EXPECT_EQ(tool.Charsets(), (std::vector<std::string>{"US7ASCII", "ZHS16GBK"}));

  fake.script("SYS.PROPS$", "sleep 60000");
  std::string message = "no message";
  {
    testsupport::Watchdog dog("the tool's refresh", std::chrono::seconds(20), [&] { fake.release(); });
    try {
      tool.Refresh();
    } catch (const std::exception& e) {
      message = e.what();
    }
    EXPECT_TRUE(dog.Done());
  }
  EXPECT_EQ(message, sch::kCallTooLong);

  fake.fail("OCISessionBegin", 1, 1017, "invalid username/password; logon denied");
  tool.Username = "hr";
  message = "connected";
  try {
    tool.Connect();
  } catch (const std::exception& e) {
    message = e.what();
  }
  EXPECT_EQ(message, "ORA-01017: invalid username/password; logon denied");
  EXPECT_EQ(tool.DatabaseCharset(), "") << "the set of the database connected before";
  EXPECT_TRUE(tool.Charsets().empty());
}

TEST_F(DataModuleOracleTest, TheSameExportOverTheDirectNetworkClient) {
  ora::fake::FakeOracleOptions options;
  const auto listener = Listen(options);
  const std::string server = ServerOf(*listener);
  {
    sch::TSchemeWrapper w;
    sch::TSchemeObject* s = AddExport(w, "SCOTT", "TIGER", server);
    s->FindParam("Prefix")->SetKeyValue("alter session set nls_date_format = 'YYYY-MM-DD'");
    s->FindParam("Suffix")->SetKeyValue("alter session set nls_language = '~dbusername~'");
    sch::SaveObjectToFile(file, &w, true);
  }
  host.Start(file);
  RunOnce();

  std::vector<std::string> statements;
  // "call71:<options>:<sql>"; the execution is the call with the execute option (0x20).
  for (const std::string& event : options.events->Seen()) {
    if (event.rfind("call71:", 0) != 0) continue;
    const size_t colon = event.find(':', 7);
    if (std::stoul(event.substr(7, colon - 7)) & 0x20) statements.push_back(event.substr(colon + 1));
  }
  EXPECT_EQ(statements, (std::vector<std::string>{"alter session set nls_date_format = 'YYYY-MM-DD'",
                                                  "alter session set nls_language = 'SCOTT'"}));
  const std::string record = Record();
  EXPECT_EQ(record.rfind("Process SQL script...OK\r\nRun Scripts...Ok\r\n", 0), 0u) << record;
  EXPECT_NE(record.find("Process SQL script...OK\r\n", 10), std::string::npos) << record;
}

TEST_F(DataModuleOracleTest, AConnectionTheServerDroppedGivesWayToANewOne) {
  auto gone = Listen({});
  session->Main().Connect("SCOTT", "TIGER", ServerOf(*gone));
  ASSERT_TRUE(session->Main().Connected());
  gone.reset();  // hangs up on the idle client
  const auto other = Listen({});
  session->Main().Connect("SCOTT", "TIGER", ServerOf(*other));
  EXPECT_TRUE(session->Main().Connected());
}

TEST_F(DataModuleOracleTest, TheWayToTheDatabaseIsNeverSwitchedUnderAConnection) {
  ora::fake::FakeOracleOptions options;
  const auto listener = Listen(options);
  const std::string server = ServerOf(*listener);

  // A run's script holds the client library while the window asks for the network client.
  fake.delay("OCIStmtExecute", -1);
  std::thread run([&] { session->RunScript({"scott", "tiger", "orcl"}, "insert into runs values ('scott', 'held')"); });
  ASSERT_EQ(fake.waitHeld(5000), 1);
  try {
    session->Main().Connect("SCOTT", "TIGER", server);
    ADD_FAILURE() << "switched under a running script";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "The client library is in use by another connection; the direct network client cannot connect now.");
  }
  fake.delay("OCIStmtExecute", 0);
  fake.release();
  testsupport::JoinWithin(run, "the released script");
  EXPECT_EQ(fake.Query("SELECT state FROM runs"), "held");

  // A run through the network client waits for the run that holds the client library.
  fake.delay("OCIStmtExecute", -1);
  std::thread holding([&] { session->RunScript({"scott", "tiger", "orcl"}, "update runs set state = 'first'"); });
  ASSERT_EQ(fake.waitHeld(5000), 1);
  std::thread waiting([&] { session->RunScript({"SCOTT", "TIGER", server}, "alter session set nls_language = 'second'"); });
  fake.delay("OCIStmtExecute", 0);
  fake.release();
  testsupport::JoinWithin(holding, "the released script");
  testsupport::JoinWithin(waiting, "the script that waited for the client library");
  EXPECT_EQ(fake.Query("SELECT state FROM runs"), "first");
  EXPECT_TRUE(options.events->WaitFor("call71:32800:alter session set nls_language = 'second'"));
  session->RunScript({"scott", "tiger", "orcl"}, "update runs set state = 'held'");

  // Idle, the window's module takes the network client; a run through the client library then
  // takes it back without waiting for the window.
  session->Main().Connect("SCOTT", "TIGER", server);
  EXPECT_TRUE(session->Main().Connected());
  session->RunScript({"scott", "tiger", "orcl"}, "update runs set state = 'again'");
  EXPECT_EQ(fake.Query("SELECT state FROM runs"), "again");
  EXPECT_FALSE(session->Main().Connected());
}

TEST_F(DataModuleOracleTest, TheDatabaseCharacterSetReadOnTheStartNoticeReachesExp) {
  SeedDictionary();
  env.Set("FAKE_ORA_REPORT", dir / "report");
  {
    sch::TSchemeWrapper w;
    AddExport(w, "scott", "tiger", "orcl")->FindParam("charset")->SetKeyValue("No");
    sch::SaveObjectToFile(file, &w, true);
  }
  host.Start(file);
  RunOnce();

  auto& scheme = static_cast<sch::TOracleScheme&>(*host.Schemes().GetScheme(0));
  EXPECT_EQ(scheme.TargetCharset, "ZHS16GBK");
  EXPECT_EQ(scheme.TargetCharsetId, 852);
  EXPECT_NE(testsupport::ReadAll(dir / "report").find("NLS_LANG=.ZHS16GBK"), std::string::npos);
}

TEST_F(DataModuleOracleTest, ThePickerListsTheUsersAndTheTablesOfTheFocusedOne) {
  SeedDictionary();
  sch::TOraSelectorModel picker(*session);
  picker.Open("scott", "tiger", "orcl", false, "");
  EXPECT_EQ(picker.Status(), "Connected");
  EXPECT_EQ(picker.Objects(), (std::vector<std::string>{"HR", "SCOTT", "SYS"}));
  picker.FocusUser(1);
  EXPECT_EQ(picker.SourceTables(), (std::vector<std::string>{"DEPT", "EMP"}));
  picker.AddTables({1, 0});
  EXPECT_EQ(picker.Result(), "SCOTT.EMP,SCOTT.DEPT");
}

TEST_F(DataModuleOracleTest, TextColumnsAreReadInTheClientCharacterSetNlsLangNames) {
  SetClientNlsLang("AMERICAN_AMERICA.WE8ISO8859P1");
  SeedDictionary();
  sch::TOraSelectorModel picker(*session);
  picker.Open("scott", "tiger", "orcl", false, "");
  EXPECT_EQ(picker.Status(), "Connected");
  EXPECT_EQ(picker.Objects(), (std::vector<std::string>{"HR", "SCOTT", "SYS"}));
  bool charsetOnDefine = false;
  for (const std::string& line : fake.Lines())
    charsetOnDefine |= line.rfind("OCIAttrSet htype=6 attr=31 value=31", 0) == 0;
  EXPECT_TRUE(charsetOnDefine) << "the text column's define was not told the client character set";
}

}  // namespace
