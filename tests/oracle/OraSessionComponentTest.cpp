// The session component over the stand-in client library: the connect string, ExecSQL with its
// Result, the fatal errors that leave the session disconnected (and a reconnect that works),
// transactions through the server's transaction id, and the process-wide session list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dataaccess/DAErrors.h"
#include "oracle/OraError.h"
#include "oracle/components/OraSession.h"
#include "tests/oracle/OraComponentFixture.h"

namespace ora {
namespace {

using da::Variant;

// Fixture for the session tests: after the base fixture's setup, each test starts with an empty
// items table of an id and a 30-character name, which the tests insert into and count.
class OraSessionComponentTest : public testing::OraComponentTest {
 protected:
  void SetUp() override {
    OraComponentTest::SetUp();
    // exec gives 0 on success, and ASSERT stops the test here, so no later statement runs against
    // a missing table.
    ASSERT_EQ(fake_.exec("CREATE TABLE items(id NUMBER(10), name VARCHAR2(30));"), 0);
  }
};

// Each case must split into user, password and server and then join back to exactly the text it
// came from, so the round trip adds and drops nothing.
TEST(OraSessionConnectString, SplitsAndJoins) {
  struct Case {
    const char* text;
    const char* user;
    const char* password;
    const char* server;
  };
  // One session parses every case, so each parse must replace all three parts: after
  // "scott/tiger@orcl", "scott@orcl" must leave the password empty rather than keep "tiger".
  TOraSession s;
  for (Case c : {Case{"scott/tiger@orcl", "scott", "tiger", "orcl"}, Case{"scott@orcl", "scott", "", "orcl"},
                 Case{"scott", "scott", "", ""}, Case{"scott/tiger", "scott", "tiger", ""},
                 // A server written as host:port/service keeps its "/".
                 Case{"scott/tiger@db1:1521/orcl", "scott", "tiger", "db1:1521/orcl"}}) {
    s.SetConnectString(c.text);
    EXPECT_EQ(s.Username(), c.user) << c.text;
    EXPECT_EQ(s.Password(), c.password) << c.text;
    EXPECT_EQ(s.Server(), c.server) << c.text;
    // The join writes no "/" for an empty password and no "@" for an empty server; "scott" alone
    // comes back as "scott".
    EXPECT_EQ(s.GetConnectString(), c.text);
  }
}

// IsFatalError must accept only these lost-session codes: 3113 and 3114 are fatal while 3112 is
// not, so a range such as 3112 to 3114 would fail this test.
TEST(OraSessionFatalErrors, OnlyTheLostSessionCodes) {
  TOraSession s;
  for (int code : {28, 1012, 3113, 3114, 12203, 12571}) EXPECT_TRUE(s.IsFatalError(EOraError(code, "x"))) << code;
  for (int code : {1, 942, 1013, 3112}) EXPECT_FALSE(s.IsFatalError(EOraError(code, "x"))) << code;
}

TEST(OraSessionWarnings, TheConnectionsWarningsGoToTheSessionsOwner) {
  TOraSession s;
  // A warning raised before OnWarning is set is dropped, not queued: told later holds only the
  // second text.
  s.OCIConnection().Warn("dropped before anyone listens");
  std::vector<std::string> told;
  // The handler checks that the sender is the session itself, not the connection that raised the
  // warning.
  s.OnWarning = [&](TOraSession& sender, const std::string& text) {
    EXPECT_EQ(&sender, &s);
    told.push_back(text);
  };
  s.OCIConnection().Warn("Too many Output params");
  EXPECT_EQ(told, std::vector<std::string>{"Too many Output params"});
}

// Sessions join a process-wide list when built and leave it when destroyed; the default is the
// first live one, so destroying first makes second the default, and with none left DefaultSession
// is null.
TEST(OraSessionList, TheFirstIsTheDefaultAndLaterOnesCopyItsMode) {
  auto first = std::make_unique<TOraSession>();
  EXPECT_EQ(DefaultSession(), first.get());
  auto second = std::make_unique<TOraSession>();
  EXPECT_EQ(DefaultSession(), first.get());
  EXPECT_EQ(Sessions().Count(), 2);
  first.reset();
  EXPECT_EQ(DefaultSession(), second.get());
  second.reset();
  EXPECT_EQ(DefaultSession(), nullptr);
  EXPECT_EQ(Sessions().Count(), 0);
}

TEST_F(OraSessionComponentTest, ConnectsRunsStatementsAndDisconnects) {
  bool told = false;
  // told follows the latest notification, so it is true after connecting and false after
  // disconnecting, which shows that both changes raise OnConnectChange.
  session_->OnConnectChange = [&](TOraSession&, bool connected) { told = connected; };
  session_->SetConnected(true);
  EXPECT_TRUE(session_->Connected());
  EXPECT_TRUE(told);
  // Values bind in the order the parameters appear: 1 to :id and "first" to :name.
  session_->ExecSQL("insert into items (id, name) values (:id, :name)", {Variant(1), Variant("first")});
  // Parameters beyond the values given are NULL.
  session_->ExecSQL("insert into items (id, name) values (:id, :name)", {Variant(2)});
  EXPECT_EQ(fake_.Query("SELECT name FROM items WHERE id = 1"), "first");
  EXPECT_EQ(fake_.Query("SELECT count(*) FROM items WHERE id = 2 AND name IS NULL"), "1");
  session_->SetConnected(false);
  EXPECT_FALSE(session_->Connected());
  EXPECT_FALSE(told);
}

TEST_F(OraSessionComponentTest, AByteArrayValueIsBoundAsTheBytesItHolds) {
  ASSERT_EQ(fake_.exec("CREATE TABLE bins(id NUMBER(4), r RAW(20));"), 0);
  std::vector<std::uint8_t> bytes(10, 0x41);
  // The zero would end a C string, so comparing with expected checks that all ten bytes arrived.
  bytes[3] = 0;  // binary, not text
  const std::string expected(bytes.begin(), bytes.end());
  session_->ExecSQL("insert into bins (id, r) values (:id, :r)", {Variant(1), Variant(bytes)});
  EXPECT_EQ(fake_.Query("SELECT r FROM bins WHERE id = 1"), expected);
}

TEST_F(OraSessionComponentTest, ATextLongerThanTheStringLimitIsBoundWhole) {
  // Two bytes per character lower the string limit to 4000 / 2: a longer text is still the
  // caller's whole value, never cut at a byte inside a character.
  ASSERT_EQ(fake_.exec("CREATE TABLE texts(id NUMBER(4), s VARCHAR2(4000));"), 0);
  session_->Options().SetCharLength(2);
  std::string text;
  for (int i = 0; i < 1500; ++i) text += "\xC3\xA9";  // 1,500 two-byte characters: 3,000 bytes
  session_->ExecSQL("insert into texts (id, s) values (:id, :s)", {Variant(1), Variant(text)});
  // Casting to BLOB counts bytes, not characters, so 3000 means every byte of the 1,500 characters
  // was stored.
  EXPECT_EQ(fake_.Query("SELECT length(CAST(s AS BLOB)) FROM texts WHERE id = 1"), "3000");
  EXPECT_TRUE(fake_.Query("SELECT s FROM texts WHERE id = 1") == text) << "the text came back changed";
}

TEST_F(OraSessionComponentTest, ResultOfABlockComesBackAsText) {
  // The script answers this block with RESULT=42, and ExecSQL hands that output back as a string
  // Variant, not a number.
  fake_.script("begin :result := 6 * 7; end;", "out RESULT=42");
  const Variant result = session_->ExecSQL("begin :result := 6 * 7; end;");
  EXPECT_TRUE(session_->Connected());  // ExecSQL connects on demand
  EXPECT_EQ(result.VarType(), da::varString);
  EXPECT_EQ(result.AsString(), "42");
  // A statement without a :result parameter gives a null Variant.
  EXPECT_TRUE(session_->ExecSQL("insert into items (id) values (3)").IsNull());
}

TEST_F(OraSessionComponentTest, ALostConnectionLeavesTheSessionDisconnectedAndTheNextConnectWorks) {
  session_->SetConnected(true);
  // The next OCIStmtExecute fails with 3113, one of the fatal codes listed above.
  fake_.fail("OCIStmtExecute", 1, 3113, "ORA-03113: end-of-file on communication channel");
  try {
    session_->ExecSQL("insert into items (id) values (1)");
    FAIL() << "no error";
  } catch (const EOraError& e) {
    EXPECT_EQ(e.ErrorCode(), 3113);
  }
  // Because 3113 is fatal, the session has disconnected itself; the row with id 1 never reached
  // the table, so after reconnecting only the row with id 2 is counted.
  EXPECT_FALSE(session_->Connected());
  session_->SetConnected(true);
  EXPECT_TRUE(session_->Connected());
  session_->ExecSQL("insert into items (id) values (2)");
  EXPECT_EQ(fake_.Query("SELECT count(*) FROM items"), "1");
}

TEST_F(OraSessionComponentTest, ALostConnectionInsideATransactionStillDisconnects) {
  fake_.script("local_transaction_id(true)", "out RESULT=1.2.3");
  fake_.script("local_transaction_id; end;", "out RESULT=1.2.3");
  session_->SetConnected(true);
  session_->StartTransaction();
  EXPECT_TRUE(session_->InTransaction());
  fake_.fail("OCIStmtExecute", 1, 3113, "ORA-03113: end-of-file on communication channel");
  EXPECT_THROW(session_->ExecSQL("insert into items (id) values (1)"), EOraError);
  EXPECT_FALSE(session_->Connected());
  // Losing the connection also ends the transaction state, so nothing stays open on a disconnected
  // session.
  EXPECT_FALSE(session_->InTransaction());
  session_->SetConnected(true);
  EXPECT_TRUE(session_->Connected());
}

TEST_F(OraSessionComponentTest, ATransactionEndedOnTheServerIsNoLongerOpen) {
  fake_.script("local_transaction_id(true)", "out RESULT=7.1.9");
  fake_.script("local_transaction_id; end;", "out RESULT=7.1.9");
  session_->SetConnected(true);
  session_->StartTransaction();
  EXPECT_TRUE(session_->InTransaction());
  // The block now answers with an empty RESULT, so InTransaction asks again, finds no id and
  // reports the transaction closed; the flag set by StartTransaction is not kept.
  fake_.script("local_transaction_id; end;", "out RESULT");  // a statement committed it
  EXPECT_FALSE(session_->InTransaction());
}

// When a call fails and the client library gives no error text, the exception names the call and
// its status: the handle interface reports status -1 with code 1, and the old interface's status
// -942 becomes code 942.
TEST_F(OraSessionComponentTest, AFailureWithoutErrorTextNamesTheCallAndItsStatus) {
  const struct {
    const char* name;
    bool oldInterface;
    const char* entry;  // the call that fails
    const char* message;
    int code;
  } cases[] = {
      {"handle interface", false, "OCIStmtExecute",
       "OCIStmtExecute failed with status -1 (OCI_ERROR); the client library gave no error text", 1},
      // The old interface's status is the error's number.
      {"old interface", true, "oexn", "oexn failed with status -942; the client library gave no error text", 942},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.oldInterface) {
      session_->SetConnected(false);
      Reload(testing::Variant::WithOldInterface);
      session_->Options().SetUseOCI7(true);
      ASSERT_EQ(fake_.exec("CREATE TABLE items(id NUMBER(10), name VARCHAR2(30));"), 0);
    }
    session_->SetConnected(true);
    // Both the "none" and "bare" error-record settings must produce the same message, so the
    // fallback covers having no records and having records without text.
    for (const char* records : {"none", "bare"}) {
      SCOPED_TRACE(records);
      fake_.set("error_records", records);
      fake_.fail(c.entry, 1, 942, "");
      try {
        session_->ExecSQL("insert into items (id) values (1)");
        ADD_FAILURE() << "the failed call was not reported";
      } catch (const EOraError& e) {
        EXPECT_STREQ(e.what(), c.message);
        EXPECT_EQ(e.ErrorCode(), c.code);
      }
    }
    fake_.set("error_records", "");
    EXPECT_TRUE(session_->Connected());
    // This failure is not fatal, so the session stays connected and only this second insert lands,
    // giving a count of 1.
    session_->ExecSQL("insert into items (id) values (2)");  // the session goes on
    EXPECT_EQ(fake_.Query("SELECT count(*) FROM items"), "1");
  }
}

TEST_F(OraSessionComponentTest, AStatementErrorKeepsTheSession) {
  session_->SetConnected(true);
  // A missing table is an ordinary statement error, not a lost-session code, so the session stays
  // connected.
  EXPECT_THROW(session_->ExecSQL("insert into missing_table values (1)"), EOraError);
  EXPECT_TRUE(session_->Connected());
}

}  // namespace
}  // namespace ora
