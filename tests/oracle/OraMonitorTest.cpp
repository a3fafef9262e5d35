// The Oracle SQL monitor: the process-wide one, its caption, the Oracle type names and value texts
// it gives parameters, and the savepoint reports; then the Oracle components under it: the
// session's savepoints reported as commit and rollback are, and the texts of the Oracle parameters
// (LOB sizes, file names, timestamp and interval texts, table and array lengths) in the statement
// reports.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dataaccess/Params.h"
#include "oracle/components/OraSQLMonitor.h"
#include "oracle/components/OraQuery.h"
#include "oracle/values/OraLob.h"
#include "oracle/components/OraSQL.h"
#include "oracle/components/OraSession.h"
#include "tests/oracle/OraComponentFixture.h"
#include "tests/support/ScopedDataAccessServices.h"

namespace ora {
namespace {

using da::Variant;

// Only the first monitor constructed fills the process-wide slot; the second leaves it pointing at
// the first. A session's SQLMonitorClass yields a callable that returns that same monitor, and the
// slot is null again once both monitors leave the scope.
TEST(OraSQLMonitor, TheFirstCreatedIsTheProcessWideMonitor) {
  EXPECT_EQ(TOraSQLMonitor::GetMonitor(), nullptr);
  {
    TOraSQLMonitor first, second;
    EXPECT_EQ(TOraSQLMonitor::GetMonitor(), &first);
    TOraSession session;
    EXPECT_EQ(session.SQLMonitorClass()(), &first);
  }
  EXPECT_EQ(TOraSQLMonitor::GetMonitor(), nullptr);
}

// Each parameter gives one line of the form ":name(type[,direction])=value", then a space and
// CRLF. For strings and CHAR the bracket holds the value's length, so "abc" gives VARCHAR[3]. An
// unknown type shows neither a direction nor a value. The DATE line carries only the date, though
// the value has a fractional day. BLOB and LONG show a byte count as <BLOB:n>, CLOB shows <LOB:n>,
// and an ADT shows its value after OBJECT:unknown.
TEST(OraSQLMonitor, ParametersShowTheOracleTypeNamesAndValues) {
  da::TParams params;
  params.CreateParam(da::ftString, "S", da::ptInput).SetValue(Variant("abc"));
  params.CreateParam(da::ftUnknown, "U", da::ptUnknown);
  params.CreateParam(da::ftDate, "D", da::ptOutput).SetValue(Variant::Date(36526.75));
  params.CreateParam(da::ftBlob, "B", da::ptInputOutput).SetValue(Variant("12345"));
  params.CreateParam(da::ftFixedChar, "C", da::ptResult).SetValue(Variant("xy"));
  params.CreateParam(da::ftMemo, "M", da::ptInput).SetValue(Variant("long"));
  params.CreateParam(da::ftOraClob, "L", da::ptInput).SetValue(Variant("four"));
  params.CreateParam(da::ftADT, "O", da::ptInput).SetValue(Variant(1));
  TOraSQLMonitor monitor;
  EXPECT_EQ(monitor.ParamLines(&params),
            ":S(VARCHAR[3],IN)='abc' \r\n"
            ":U(Unknown)=<NULL> \r\n"
            ":D(DATE,OUT)=2000.1.1 \r\n"
            ":B(BLOB,IN/OUT)=<BLOB:5> \r\n"
            ":C(CHAR[2],RESULT)='xy' \r\n"
            ":M(LONG,IN)=<BLOB:4> \r\n"
            ":L(CLOB,IN)=<LOB:4> \r\n"
            ":O(OBJECT:unknown,IN)=1 \r\n");
}

TEST(OraSQLMonitor, SavepointsAreReportedWithTheSessionAndTheCaption) {
  struct RecordingQuelmon : da::IQuelmon {
    void SetCaption(const std::string& caption) override { Caption = caption; }
    int Event(const da::TQuelmonMessage& message) override {
      Texts.push_back(message.Text);
      return 1;
    }
    std::string Caption;
    std::vector<std::string> Texts;
  };
  auto quelmon = std::make_shared<RecordingQuelmon>();
  da::DataAccessServices outlets;
  outlets.quelmon = [quelmon] { return quelmon; };
  // Held in an optional so the service hook can be removed after the monitor is destroyed but
  // before the recorded texts are checked.
  std::optional<testsupport::ScopedDataAccessServices> services(std::move(outlets));
  std::vector<std::pair<std::string, da::TDATraceFlag>> seen;
  {
    TOraSQLMonitor monitor;
    monitor.OnSQL = [&seen](const da::TDAComponent*, const std::string& text, da::TDATraceFlag flag) {
      seen.emplace_back(text, flag);
    };
    TOraSession session;  // never connected: the texts need only its names
    session.SetUsername("scott");
    session.SetServer("db1");
    // The static calls take the session only for its names: each text is "Savepoint S1:
    // user@server" and carries the tfTransact flag. The same texts reach both OnSQL and the
    // external monitor.
    TOraSQLMonitor::Savepoint(session, "S1");
    TOraSQLMonitor::RollbackToSavepoint(session, "S1");
  }
  services.reset();
  const std::vector<std::pair<std::string, da::TDATraceFlag>> expected = {
      {"Savepoint S1: scott@db1", da::tfTransact},
      {"Rollback to savepoint S1: scott@db1", da::tfTransact},
  };
  EXPECT_EQ(seen, expected);
  // The monitor sets the external monitor's caption to this fixed text.
  EXPECT_EQ(quelmon->Caption, "Qudo");
  EXPECT_EQ(quelmon->Texts, (std::vector<std::string>{"Savepoint S1: scott@db1", "Rollback to savepoint S1: scott@db1"}));
}

class OraMonitorTest : public testing::OraComponentTest {
 protected:
  // The table is created before the monitor exists. Connecting happens after OnSQL is set, and the
  // reports from connecting are then cleared, so each test sees only its own reports.
  void SetUp() override {
    OraComponentTest::SetUp();
    ASSERT_EQ(fake_.exec("CREATE TABLE items(id NUMBER(10), name VARCHAR2(30));"), 0);
    monitor_ = std::make_unique<TOraSQLMonitor>();
    monitor_->OnSQL = [this](const da::TDAComponent*, const std::string& text, da::TDATraceFlag flag) {
      seen_.push_back({text, flag});
    };
    session_->SetConnected(true);
    seen_.clear();
  }
  void TearDown() override {
    // The monitor is released first, while the base fixture's session and fake still exist.
    monitor_.reset();
    OraComponentTest::TearDown();
  }
  struct Seen {
    std::string text;
    da::TDATraceFlag flag;
  };
  std::unique_ptr<TOraSQLMonitor> monitor_;
  std::vector<Seen> seen_;
};

// For each call the transaction report comes before the report of the statement actually executed.
// The name scott@orcl comes from the base fixture's session.
TEST_F(OraMonitorTest, SavepointsAreReportedBeforeTheyRun) {
  session_->Savepoint("S1");
  session_->RollbackToSavepoint("S1");
  const std::vector<std::pair<std::string, da::TDATraceFlag>> expected = {
      {"Savepoint S1: scott@orcl", da::tfTransact},
      {"SAVEPOINT S1", da::tfQExecute},
      {"Rollback to savepoint S1: scott@orcl", da::tfTransact},
      {"ROLLBACK TO SAVEPOINT S1", da::tfQExecute},
  };
  ASSERT_EQ(seen_.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(seen_[i].text, expected[i].first) << i;
    EXPECT_EQ(seen_[i].flag, expected[i].second) << i;
  }
}

TEST_F(OraMonitorTest, ALockSavepointOfAQueryIsReported) {
  TOraQuery query;
  query.Name = "Q";
  query.SetSession(session_.get());
  query.SetSQL("select id, name from items");
  query.SetSQLUpdate("update items set name = :name where id = :old_id");
  query.SetSQLLock("update items set name = name where id = :old_id");
  // With immediate locking, Edit runs the lock statement inside a savepoint named LOCK_ followed
  // by the query's Name.
  query.LockMode = lmLockImmediate;
  session_->ExecSQL("insert into items values (1, 'one')");
  query.Open();
  // Drops the reports from the insert and the open, so the first report seen belongs to Edit.
  seen_.clear();
  query.Edit();
  ASSERT_FALSE(seen_.empty());
  EXPECT_EQ(seen_[0].text, "Savepoint LOCK_Q: scott@orcl");
  query.Cancel();
}

// The parameter line the prepare report shows for one parameter set up by prepare.
struct ParamCase {
  // Label used in SCOPED_TRACE and in failure messages.
  const char* what;
  std::function<void(TOraParam&)> prepare;
  std::string line;
};

TEST_F(OraMonitorTest, OracleParametersShowTheirOwnTexts) {
  // The last field is milliseconds: 12 ms appears in the texts below as .012000.
  const double when = da::EncodeDateTime({2010, 7, 8, 9, 10, 11, 12});
  // A plain TIMESTAMP line has no type name, only the direction. An array length replaces the
  // value: 5 with length 3 shows <ARRAY[3]>. A PL/SQL table shows VARCHAR[0] and its own length.
  const std::vector<ParamCase> cases = {
      {"clob",
       [](TOraParam& p) {
         p.SetDataType(da::ftOraClob);
         p.SetValue(Variant(std::string(70000, 'x')));
       },
       ":P(CLOB,IN)=<LOB:70000>"},
      {"empty blob", [](TOraParam& p) { p.SetDataType(da::ftOraBlob); }, ":P(BLOB,IN)=<NULL>"},
      {"timestamp",
       [when](TOraParam& p) {
         p.SetDataType(da::ftTimeStamp);
         p.SetValue(Variant::Date(when));
       },
       ":P(IN)=2010.7.8 9:10:11.012000"},
      {"timestamp with time zone",
       [when](TOraParam& p) {
         p.SetDataType(ftTimeStampTZ);
         p.SetValue(Variant::Date(when));
       },
       ":P(TIMESTAMP WITH TIME ZONE,IN)=2010.7.8 9:10:11.012000 +00:00"},
      {"null timestamp", [](TOraParam& p) { p.SetDataType(ftTimeStampLTZ); },
       ":P(TIMESTAMP WITH LOCAL TIME ZONE,IN)=<NULL>"},
      {"interval",
       [](TOraParam& p) {
         p.SetDataType(ftIntervalDS);
         p.SetValue(Variant("+01 02:03:04.500000"));
       },
       ":P(INTERVAL DAY TO SECOND,IN)=+01 02:03:04.500000"},
      {"dml array",
       [](TOraParam& p) {
         p.SetDataType(da::ftInteger);
         p.SetValue(Variant(5));
         p.SetLength(3);
       },
       ":P(INTEGER,IN)=<ARRAY[3]>"},
      {"pl/sql table",
       [](TOraParam& p) {
         p.SetDataType(da::ftString);
         p.SetTable(true);
         p.SetValue(Variant("a"));
         p.SetLength(2);
       },
       ":P(VARCHAR[0],IN)=<PL/SQL TABLE[2]>"},
  };
  for (const ParamCase& c : cases) {
    SCOPED_TRACE(c.what);
    TOraSQL sql;
    sql.SetSession(session_.get());
    // :P appears twice in the block, but ParamByName gives one parameter and the report lists it
    // once.
    sql.SetSQL("begin :P := :P; end;");
    TOraParam& p = sql.ParamByName("P");
    p.ParamType = da::ptInput;
    c.prepare(p);
    seen_.clear();
    // Replaces the fixture's handler so only prepare reports are kept; session reports made by
    // Prepare would otherwise be counted.
    monitor_->OnSQL = [this](const da::TDAComponent*, const std::string& text, da::TDATraceFlag flag) {
      if (flag == da::tfQPrepare) seen_.push_back({text, flag});
    };
    sql.Prepare();
    ASSERT_EQ(seen_.size(), 1u) << c.what;
    // The prepare report is the SQL text, then CRLF, then the parameter lines.
    EXPECT_EQ(seen_[0].text, "begin :P := :P; end;\r\n" + c.line + " \r\n") << c.what;
  }
}

TEST_F(OraMonitorTest, ABFileParameterShowsItsDirectoryAndFileName) {
  AddFileDirectory("DATA", {{"a.txt", "hello file"}});
  // The fake answers the block by returning the result of bfilename as the output value of :f.
  fake_.script(":f :=", "outsql SELECT bfilename('DATA', 'a.txt') AS F");
  TOraSQL fill;
  fill.SetSession(session_.get());
  fill.SetSQL("begin :f := bfilename('DATA', 'a.txt'); end;");
  TOraParam& f = fill.ParamByName("f");
  f.SetDataType(ftBFile);
  f.ParamType = da::ptOutput;
  fill.Execute();
  // The file's content is on the server (a LOB with nothing in it reads as null).
  f.AsOraFile()->SetNeedsRead(true);
  // An unread BFILE shows its directory and file name rather than a size.
  EXPECT_EQ(monitor_->ParamLines(&fill.Params()), ":f(BFILE,OUT)=<BFileName('DATA' ,'a.txt')> \r\n");
}

}  // namespace
}  // namespace ora
