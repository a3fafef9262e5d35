/*
 * Gives the Oracle scenarios two interchangeable back ends behind TScenarioBackend, one built on
 * the StandIn client library and one on the network client with the fake listener, plus small
 * helpers for naming tests and reading error codes. StartBackendFor makes the back end, runs SetUp
 * and, for Net, hands the network client to the session. Each StandIn setter changes the fake
 * library's state at once, through fake_. Each Net setter edits options_ or heldAt_ and then
 * rebuilds the listener, because a listener only keeps the options it was built with.
 */
#include "tests/oracle_scenarios/ScenarioBackend.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "oracle/client/OciBackEnd.h"
#include "oracle/client/OraCall.h"
#include "oracle/components/OraSession.h"
#include "oracle/OraError.h"
#include "oracle/net/NetCallInterface.h"
#include "tests/support/FakeOciHome.h"
#include "tools/fake_listener/FakeListener.h"
#include "tools/fake_listener/FakeOracle.h"

namespace ora::scenario {
namespace {

namespace fs = std::filesystem;

// The fake listener's generated rows, as the stand-in's table holds them.
std::string GeneratedRowsTable(int rows) {
  std::string sql = "CREATE TABLE fake_rows_" + std::to_string(rows) +
                    "(id NUMBER(10), name VARCHAR2(30), created DATE);";
  for (int i = 0; i < rows; ++i) {
    const std::string id = std::to_string(i + 1);
    char created[32];
    // Each row gets a date from its index, so rows spread over months, days and hours. For
    // example, i = 13 gives "2024-02-14 13:00:00".
    std::snprintf(created, sizeof created, "2024-%02d-%02d %02d:00:00", 1 + i % 12, 1 + i % 28, i % 24);
    sql += "INSERT INTO fake_rows_" + std::to_string(rows) + " VALUES (" + id + ", 'row " + id +
           std::string(21 - id.size(), '.') + "', '" + created + "');";
  }
  return sql;
}

class TStandInBackend : public TScenarioBackend {
 public:
  void SetUp() override {
    // The library is freed first, so OCIInit, which runs after the library is placed, loads it
    // from this test's new home.
    FreeOCI();
    SetOracleHome(ohDefault);
    home_ = std::make_unique<testing::FakeOciHome>();
    const fs::path home = home_->AddHome(0, "OraHome0");
    testing::FakeOciHome::Place(home / "lib", "libclntsh.so.19.1", testing::Variant::Class9);
    OCIInit();
    // The control binds to the loaded library and is reset before the scenario tables are created
    // in its database.
    fake_ = FakeOciControl::Bind(OciClient().OCILibrary);
    fake_.reset();
    ASSERT_EQ(fake_.exec("CREATE TABLE longs(id NUMBER(10), body VARCHAR2(4000));"), 0);
    // The stand-in keeps a LOB's id in the column; SQLite would make it text in a column
    // declared CLOB, so the column's type here is one that leaves integers alone.
    ASSERT_EQ(fake_.exec("CREATE TABLE lobs(id NUMBER(10), doc LOB);"), 0);
    ASSERT_EQ(fake_.exec(GeneratedRowsTable(60).c_str()), 0);
    // The blocks the fake listener computes itself.
    fake_.script("begin :r := :a + :b;", "outsql SELECT :a + :b AS R");
    fake_.script("select doc into :doc from lobs", "outsql SELECT doc AS DOC FROM lobs WHERE id = :id");
    fake_.script("split_items",
                 "outsql SELECT (SELECT json_group_array(value) FROM (SELECT value FROM json_each('[\"' || "
                 "replace(:S, ',', '\",\"') || '\"]') ORDER BY key)) AS T");
  }
  void TearDown() override {
    // The library is freed before the home that holds it is removed.
    FreeOCI();
    home_.reset();
  }
  void Configure(TOCIConnection& connection) override {
    connection.SetUsername("scott");
    connection.SetPassword("tiger");
    connection.SetServer("orcl");
  }
  std::string ServerVersion() const override { return "19.0.0.0.0"; }
  std::vector<std::string> Transactions() override {
    std::vector<std::string> seen;
    // Reads the fake library's call log in order; rfind at position 0 is a prefix test.
    for (const std::string& line : fake_.Lines()) {
      if (line.rfind("OCITransCommit", 0) == 0) seen.push_back("commit");
      if (line.rfind("OCITransRollback", 0) == 0) seen.push_back("rollback");
      if (line.rfind("OCIStmtExecute", 0) == 0 && line.find("mode=32") != std::string::npos) seen.push_back("commit");
    }
    return seen;
  }
  void DropConnectionDuringFetch(int fetchCall, int) override {
    fake_.fail("OCIStmtFetch", fetchCall, 3113, "ORA-03113: end-of-file on communication channel");
  }
  void OverstateLobReads(int bytes) override { fake_.set("lie_lengths", std::to_string(bytes).c_str()); }
  std::string CutColumnQuery() override {
    // EXPECT rather than ASSERT, since ASSERT only works in functions returning void. SQLite does
    // not enforce the declared length, so the 10 characters stay in the VARCHAR2(1) column.
    EXPECT_EQ(fake_.exec("CREATE TABLE cut(s VARCHAR2(1)); INSERT INTO cut VALUES ('abcdefghij');"), 0);
    return "select s from cut";
  }
  void HoldConnect(Hold where) override {
    if (where == Hold::Logon) {
      fake_.delay("OCISessionBegin", -1);
    } else {
      fake_.script(kSessionBlock, "sleep 60000");
    }
  }
  bool WaitUntilHeld(std::chrono::milliseconds limit) override { return fake_.waitHeld(int(limit.count())) == 1; }
  void EndHold() override {
    fake_.delay("OCISessionBegin", 0);
    // Undoes both holds, so EndHold works whichever Hold was set.
    fake_.script(kSessionBlock, "builtin");
    fake_.release();
  }

 private:
  // What the connection's session block reads.
  static constexpr const char* kSessionBlock = "nls_session_parameters";
  std::unique_ptr<testing::FakeOciHome> home_;
  FakeOciControl fake_;
};

class TNetBackend : public TScenarioBackend {
 public:
  void SetUp() override {
    InitNet();
    Listen();
  }
  void TearDown() override {
    listener_.reset();
    FreeOCI();
    FinishNet();
  }
  void Configure(TOCIConnection& connection) override {
    connection.SetUsername("scott");
    connection.SetPassword("tiger");
    // Reads the port at call time, so Configure must come after the last setter that rebuilt the
    // listener.
    connection.SetServer("127.0.0.1:" + std::to_string(listener_->Port()) + ":orcl");
  }
  std::string ServerVersion() const override { return "9.2.0.1.0"; }
  std::vector<std::string> Transactions() override {
    std::vector<std::string> seen;
    for (const std::string& event : options_.events->Seen())
      if (event == "commit" || event == "rollback") seen.push_back(event);
    return seen;
  }
  void DropConnectionDuringFetch(int fetchCall, int rowsPerFetch) override {
    // A few rows into that fetch's reply, with a reset: the client reads "connection reset".
    options_.hangUpAtRow = std::uint64_t((fetchCall - 1) * rowsPerFetch + 5);
    options_.hangUpWithReset = true;
    Listen();
  }
  void OverstateLobReads(int bytes) override {
    options_.lobReadOverstatement = std::uint32_t(bytes);
    Listen();
  }
  std::string CutColumnQuery() override {
    // The server describes the column as 1 byte while the literal holds 10.
    options_.dualTextDescribedSize = 1;
    Listen();
    return "select 'abcdefghij' s from dual";
  }
  void HoldConnect(Hold where) override {
    // The listener's CONNECT is the first packet, the first call after the logon the sixth
    // (after the two negotiations and the two logon phases).
    heldAt_ = where == Hold::Logon ? 1 : 6;
    Listen();
  }
  bool WaitUntilHeld(std::chrono::milliseconds limit) override {
    return listener_->Log().WaitFromClients(std::size_t(heldAt_), limit);
  }
  void EndHold() override {
    // With heldAt_ at 0, Listen builds a listener with no stall step.
    heldAt_ = 0;
    Listen();
  }

 private:
  void Listen() {
    // The old listener goes before the new one is built, so at most one exists.
    listener_.reset();
    fake::ListenerOptions o;
    // The service factory captures a copy of options_, so later edits reach the server only
    // through another Listen.
    o.makeService = [options = options_] { return std::make_unique<fake::FakeOracleService>(options); };
    if (heldAt_ > 0) {
      o.rawSteps = {{heldAt_, fake::RawStep::Action::Stall, {}}};
      // Longer than any test waits: only the client ends the silence.
      o.waitLimit = std::chrono::seconds(60);
    }
    listener_ = std::make_unique<fake::FakeListener>(o);
  }

  fake::FakeOracleOptions options_;
  int heldAt_ = 0;
  std::unique_ptr<fake::FakeListener> listener_;
};

}  // namespace

std::unique_ptr<TScenarioBackend> MakeBackend(Backend backend) {
  // Any value other than StandIn gets the network back end.
  if (backend == Backend::StandIn) return std::make_unique<TStandInBackend>();
  return std::make_unique<TNetBackend>();
}

std::unique_ptr<TScenarioBackend> StartBackendFor(Backend backend, TOraSession& session) {
  std::unique_ptr<TScenarioBackend> made = MakeBackend(backend);
  // SetUp runs before the network client is handed to the session, so the listener is already up.
  made->SetUp();
  if (backend == Backend::Net) {
    SetNetClient(&NetCallInterface());
    session.Options().SetNet(true);
  }
  return made;
}

std::string NamePrefix(Backend backend) { return backend == Backend::StandIn ? "StandIn_" : "Net_"; }

bool IsFatalOraError(int code) {
  for (int fatal : {28, 1012, 3113, 3114, 12203, 12571})
    if (code == fatal) return true;
  return false;
}

// Only EOraError is caught; other exceptions reach the caller. An error whose code is 0 looks the
// same as no error.
int OraCodeOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const EOraError& e) {
    return e.ErrorCode();
  }
  return 0;
}

}  // namespace ora::scenario
