// The SQL monitor: the texts of each event as the outlets receive them, the component tag, the
// parameter lines, the outlets' conditions, and silence without a monitor.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dataaccess/DASQL.h"
#include "platform/Registry.h"
#include "tests/dataaccess/SqliteSession.h"
#include "tests/dataaccess/TestSQLMonitor.h"
#include "tests/support/ScopedDataAccessServices.h"

namespace da {
namespace {

using testing::SqliteSession;
using testing::TestSQLMonitor;

// One OnSQL call: the text and the trace flag it carried.
struct Seen {
  std::string text;
  TDATraceFlag flag;
};

// Records the caption and every message. Event answers with increasing ids, so the test can check
// that an "after" message carries its "before" message's id.
class RecordingQuelmon : public IQuelmon {
 public:
  void SetCaption(const std::string& caption) override { Caption = caption; }
  int Event(const TQuelmonMessage& message) override {
    Messages.push_back(message);
    return ++next_;
  }
  std::string Caption;
  std::vector<TQuelmonMessage> Messages;

 private:
  // Pre-incremented, so the first Event returns 101, the next 102, and so on.
  int next_ = 100;
};

class RecordingClient : public ISQLMonitorClient {
 public:
  // Appends into a vector the fixture owns, which must outlive the client.
  explicit RecordingClient(std::vector<std::string>& texts) : texts_(texts) {}
  void SendText(const std::string& text) override { texts_.push_back(text); }

 private:
  std::vector<std::string>& texts_;
};

class MonitorTest : public ::testing::Test {
 protected:
  // The quelmon outlet hands out the shared recorder. The client outlet first sets the flags the
  // client traces, then returns a client that writes into clientTexts. OnSQL records every event
  // the monitor sees.
  void SetUp() override {
    DataAccessServices outlets;
    outlets.quelmon = [this] { return quelmon; };
    outlets.sqlMonitorClient = [this](const std::string&, std::function<void(TDATraceFlags)> setFlags) {
      // Only connect, execute and parameter texts reach the client, never prepare, transaction or
      // error texts.
      setFlags(TraceBit(tfConnect) | TraceBit(tfQExecute) | TraceBit(tfParams));
      return std::make_unique<RecordingClient>(clientTexts);
    };
    services.emplace(std::move(outlets));
    monitor = std::make_unique<TestSQLMonitor>();
    monitor->OnSQL = [this](const TDAComponent*, const std::string& text, TDATraceFlag flag) {
      seen.push_back({text, flag});
    };
    session.SetUsername("scott");
    session.SetServer("db1");
    // "OraDB" shows up as the message's ConnectionName and inside the moHandled tag.
    session.Name = "OraDB";
  }
  // The monitor is destroyed first, while its outlets are still installed.
  void TearDown() override {
    monitor.reset();
    services.reset();
  }
  std::optional<testsupport::ScopedDataAccessServices> services;
  std::shared_ptr<RecordingQuelmon> quelmon = std::make_shared<RecordingQuelmon>();
  std::vector<std::string> clientTexts;
  std::unique_ptr<TestSQLMonitor> monitor;
  std::vector<Seen> seen;
  SqliteSession session;
};

// Prepare, execute, commit, rollback, a failing execute and a disconnect each produce an OnSQL
// text, eight in all, listed in expected.
TEST_F(MonitorTest, EachEventReachesTheOutletsWithItsText) {
  session.Connect();
  session.Sql("CREATE TABLE t(a INTEGER)");
  TCustomDASQL sql;
  sql.Name = "Ins";
  sql.SetConnection(&session);
  sql.SetSQL("insert into t values (:A)");
  sql.ParamByName("A").SetAsInteger(5);
  sql.Prepare();
  sql.Execute();
  session.StartTransaction();
  session.Commit();
  session.StartTransaction();
  session.Rollback();
  sql.SetSQL("insert into nowhere values (1)");
  // The missing table yields two texts: the execute text first, then the "Error:" text with the
  // SQLite message.
  EXPECT_THROW(sql.Execute(), EDAError);
  session.Disconnect();

  // A parameter line holds the name, type and value, a trailing space and CRLF. Prepare and
  // execute texts append it after a CRLF of their own.
  const std::string lines = ":A(Integer)=5 \r\n";
  const std::vector<std::pair<std::string, TDATraceFlag>> expected = {
      {"Connect: scott@db1", tfConnect},
      {"insert into t values (:A)\r\n" + lines, tfQPrepare},
      {"insert into t values (:A)\r\n" + lines, tfQExecute},
      {"Commit: scott@db1", tfTransact},
      {"Rollback: scott@db1", tfTransact},
      {"insert into nowhere values (1)", tfQExecute},
      {"Error: no such table: nowhere", tfError},
      {"Disconnect: scott@db1", tfConnect},
  };
  ASSERT_EQ(seen.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(seen[i].text, expected[i].first) << i;
    EXPECT_EQ(seen[i].flag, expected[i].second) << i;
  }

  // The external monitor hears before and after, the after call with the id the before call got.
  EXPECT_EQ(quelmon->Caption, "DataAccess");
  // Message 0 is the connect's "before", 1 its "after", and 2 the prepare.
  ASSERT_GE(quelmon->Messages.size(), 4u);
  const TQuelmonMessage &before = quelmon->Messages[0], &after = quelmon->Messages[1];
  EXPECT_EQ(before.Event, qeConnect);
  EXPECT_FALSE(before.After);
  EXPECT_EQ(before.ConnectInfo, "Username = scott\r\nServer = db1");
  EXPECT_TRUE(after.After);
  // 101 is the id Event returned for message 0.
  EXPECT_EQ(after.MessageID, 101);
  const TQuelmonMessage& prepare = quelmon->Messages[2];
  EXPECT_EQ(prepare.Event, qePrepare);
  // Unlike the OnSQL text, the quelmon text starts with "SQL Prepare: ".
  EXPECT_EQ(prepare.Text, "SQL Prepare: insert into t values (:A)\r\n" + lines);
  EXPECT_EQ(prepare.ObjectName, "Ins");
  EXPECT_EQ(prepare.ConnectionName, "OraDB");
  ASSERT_EQ(prepare.Params.size(), 1u);
  EXPECT_EQ(prepare.Params[0].Value, "5");

  // The development tools' monitor: only the flags it traces (connect, execute, parameters).
  const std::vector<std::string> expectedClient = {
      "Connect: scott@db1", "SQL Execute: insert into t values (:A)", lines,
      "SQL Execute: insert into nowhere values (1)", "Disconnect: scott@db1"};
  // In the client's stream the parameter line arrives as a text of its own after the "SQL Execute:
  // " text. The failing insert has no parameters, so no line follows it.
  EXPECT_EQ(clientTexts, expectedClient);
}

// With moHandled, each OnSQL text ends in " [Name$address] ", where the address is that of the
// component. Execute without Prepare gives just two texts: connect and execute.
TEST_F(MonitorTest, HandledOptionTagsEveryTextWithTheComponents) {
  monitor->SetOptions(kDefaultMonitorOptions | MonitorBit(moHandled));
  session.Connect();
  TCustomDASQL sql;
  sql.Name = "Q";
  sql.SetConnection(&session);
  sql.SetSQL("select 1");
  sql.Execute();
  ASSERT_EQ(seen.size(), 2u);
  char address[32];
  // "%08" PRIXPTR gives uppercase hex, at least eight digits, and more when the pointer needs
  // them.
  std::snprintf(address, sizeof address, "%08" PRIXPTR, reinterpret_cast<std::uintptr_t>(&session));
  EXPECT_EQ(seen[0].text, std::string("Connect: scott@db1 [OraDB$") + address + "] ");
  // Index 2 comes after the connect's "before" and "after" messages, so it is the execute's
  // message. There the tag sits inside the text, ahead of " : select 1".
  const TQuelmonMessage& execute = quelmon->Messages.at(2);
  EXPECT_NE(execute.Text.find(std::string("; OraDB$") + address + "] : select 1"), std::string::npos) << execute.Text;
}

// ptUnknown prints no direction, and a parameter with no value prints <NULL>. Strings are quoted,
// with their length in brackets. Blob and memo show their byte count, and the date prints without
// its .75 fraction.
TEST_F(MonitorTest, ParameterLinesLeaveOutWhatIsEmpty) {
  TParams params;
  params.CreateParam(ftString, "S", ptInput).SetValue(Variant("abc"));
  params.CreateParam(ftUnknown, "U", ptUnknown);
  params.CreateParam(ftDate, "D", ptOutput).SetValue(Variant::Date(36526.75));
  params.CreateParam(ftBlob, "B", ptInputOutput).SetValue(Variant("12345"));
  params.CreateParam(ftFixedChar, "C", ptResult).SetValue(Variant("xy"));
  params.CreateParam(ftMemo, "M", ptInput).SetValue(Variant("long"));
  EXPECT_EQ(monitor->ParamLines(&params),
            ":S(String[3],IN)='abc' \r\n"
            ":U(Unknown)=<NULL> \r\n"
            ":D(Date,OUT)=2000.1.1 \r\n"
            ":B(Blob,IN/OUT)=<BLOB:5> \r\n"
            ":C(FixedChar[2],RESULT)='xy' \r\n"
            ":M(Memo,IN)=<BLOB:4> \r\n");
}

// Setting only moCustom drops the client at once, so the disconnect sends it nothing. OnSQL still
// gets that text, which makes two. After SetActive(false), OnSQL hears nothing more.
TEST_F(MonitorTest, ClearingTheSQLMonitorOptionUnregistersAtOnce) {
  session.Connect();
  ASSERT_EQ(clientTexts.size(), 1u);
  monitor->SetOptions(MonitorBit(moCustom));
  session.Disconnect();
  EXPECT_EQ(clientTexts.size(), 1u);
  EXPECT_EQ(seen.size(), 2u);
  monitor->SetActive(false);
  session.Connect();
  EXPECT_EQ(seen.size(), 2u);
}

// With no monitor made, connect and disconnect never call the quelmon factory.
TEST(MonitorAbsent, NothingIsSentWithoutAMonitor) {
  int made = 0;
  DataAccessServices counting;
  counting.quelmon = [&made] {
    ++made;
    return std::shared_ptr<IQuelmon>();
  };
  const testsupport::ScopedDataAccessServices services(std::move(counting));
  SqliteSession session;
  session.Connect();
  session.Disconnect();
  EXPECT_EQ(TestSQLMonitor::GetMonitor(), nullptr);
  EXPECT_EQ(made, 0);
}

// With nothing registered, constructing the monitor succeeds. Once the key names an existing
// program under "Self", construction throws the out-of-date error.
TEST(MonitorAbsent, AnInstalledMonitorProgramWithoutRegistrationIsOutOfDate) {
  const auto folder = std::filesystem::temp_directory_path() / ("dacomp-reg-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  plat::Registry registry(folder, plat::RegistrySeed{});
  DataAccessServices reading;
  reading.quelmonRegistry = &registry;
  const testsupport::ScopedDataAccessServices services(reading);
  EXPECT_NO_THROW(TestSQLMonitor());
  const auto program = folder / "quelmon";
  // A one-byte file so that the registered program path exists.
  std::ofstream(program) << "x";
  registry.CreateKey(plat::Registry::kCurrentUser, "Software\\Vantrel\\Quelmon");
  registry.SetValue(plat::Registry::kCurrentUser, "Software\\Vantrel\\Quelmon", "Self",
                    plat::RegValue::Str(program.string()));
  try {
    TestSQLMonitor monitor;
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Current Quelmon version is out of date. Please update.");
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace da
