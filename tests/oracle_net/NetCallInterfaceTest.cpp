// The emulated call interface: the table InitNet re-points, the error and version calls, binds by
// name and position, describe-only execution, LOBs through dbms_lob blocks, a connection that
// drops in the middle of a fetch, and statements that outlive their service context. The Oracle
// layer's connection logs on over it against the fake server; the rest goes through the table.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <thread>

#include "oracle/client/OraCall.h"
#include "oracle/server/OraConnection.h"
#include "oracle/OraError.h"
#include "oracle/OraProps.h"
#include "oracle/net/NetCallInterface.h"
#include "oracle/net/NetHandle.h"
#include "oracle/net/NetStatementHandle.h"
#include "tests/oracle_net/NetFake.h"
#include "tests/support/MessageOf.h"
#include "tests/support/WaitUntil.h"

namespace {

using nettest::FakeDb;
using ora::fake::FakeOracleOptions;
namespace o = ora;

using testsupport::MessageOf;

// "<code> <message>" as the Oracle layer reads a status, through the table.
std::string ErrorOf(sword status, OCIError* error) {
  std::string message;
  // GetOraError fills message and returns the code. Joining the two lets a check compare one
  // string, such as "1036 ORA-1036" for a bind name the statement does not have.
  const int code = o::GetOraError(status, message, error);
  return std::to_string(code) + " " + message;
}

// Every case starts from InitNet, which points the call table at the network client. TearDown
// resets the connection before FreeOCI and FinishNet, so the connection is torn down while the
// table is still linked. After FinishNet, a call through the table reports "OCI function is not
// linked".
class NetCallInterfaceTest : public ::testing::Test {
 protected:
  void SetUp() override { o::InitNet(); }
  void TearDown() override {
    connection_.reset();
    o::FreeOCI();
    o::FinishNet();
  }

  // The Oracle layer's connection, logged on to the fake over the emulated table.
  o::TOCIConnection& Connect(FakeDb& db) {
    // Each Connect replaces connection_. A test that connects more than once, such as the server
    // version loop, drops the previous connection here.
    connection_ = std::make_unique<o::TOCIConnection>();
    connection_->SetUsername("scott");
    connection_->SetPassword("tiger");
    // The server string is host, port and service joined by colons. The port is the one the fake
    // listener bound for this FakeDb.
    connection_->SetServer("127.0.0.1:" + std::to_string(db.listener.Port()) + ":orcl");
    connection_->Connect("");
    return *connection_;
  }
  // Connect must have run first: connection_ is null before it, and Svc dereferences it.
  OCISvcCtx* Svc() { return connection_->GetSvcCtx(); }
  // This is the client's shared error handle, which InitNet creates. Every helper reports into it,
  // so a test reads the error of its last call here.
  OCIError* Err() { return o::OciClient().hOCIError; }

  // The environment handle is null in network mode, as the first test checks. A statement handle
  // is still allocated from it. The caller owns the statement and frees it with OCIHandleFree.
  // EXPECT rather than ASSERT lets the helper still return the pointer after a failure.
  OCIStmt* Prepared(const std::string& sql) {
    void* statement = nullptr;
    EXPECT_EQ(o::OCIHandleAlloc(o::OciClient().hOCIEnv, &statement, o::OCI_HTYPE_STMT, 0, nullptr), o::OCI_SUCCESS);
    EXPECT_EQ(o::OCIStmtPrepare(static_cast<OCIStmt*>(statement), Err(), reinterpret_cast<const OraText*>(sql.c_str()),
                                ub4(sql.size()), o::OCI_NTV_SYNTAX, o::OCI_DEFAULT),
              o::OCI_SUCCESS);
    return static_cast<OCIStmt*>(statement);
  }
  // Runs one iteration at row offset 0. Passing OCI_DESCRIBE_ONLY as the mode describes the select
  // list without running the statement.
  sword Execute(OCIStmt* statement, ub4 mode = o::OCI_DEFAULT) {
    return o::OCIStmtExecute(Svc(), statement, Err(), 1, 0, nullptr, nullptr, mode);
  }
  // The bind handle is discarded; the statement keeps it. Every bind shares the fixture's
  // indicator_, which stays 0, so no bound value is null. The name goes with its length, so it
  // needs no terminator.
  sword BindName(OCIStmt* statement, const std::string& name, void* value, sb4 size, ub2 type) {
    OCIBind* bind = nullptr;
    return o::OCIBindByName(statement, &bind, Err(), reinterpret_cast<const OraText*>(name.c_str()), sb4(name.size()),
                            value, size, type, &indicator_, nullptr, nullptr, 0, nullptr, o::OCI_DEFAULT);
  }
  // The locator of a row of the fake's lobs table, in a descriptor of its own.
  OCILobLocator* LobOf(int id) {
    void* locator = nullptr;
    EXPECT_EQ(o::OCIDescriptorAlloc(o::OciClient().hOCIEnv, &locator, o::OCI_DTYPE_LOB, 0, nullptr), o::OCI_SUCCESS);
    OCIStmt* s = Prepared("begin select doc into :doc from lobs where id = :id; end;");
    sb4 key = id;
    EXPECT_EQ(BindName(s, ":doc", &locator, sb4(sizeof locator), o::SQLT_CLOB), o::OCI_SUCCESS);
    EXPECT_EQ(BindName(s, ":id", &key, 4, o::SQLT_INT), o::OCI_SUCCESS);
    // On failure this prints the text held in the shared error handle.
    EXPECT_EQ(Execute(s), o::OCI_SUCCESS) << ErrorOf(o::OCI_ERROR, Err());
    o::OCIHandleFree(s, o::OCI_HTYPE_STMT);
    return static_cast<OCILobLocator*>(locator);
  }
  // Keeps the fake server's events in the order they were seen. rfind(prefix, 0) == 0 is a
  // starts-with test, so "dbms_lob.read" matches "dbms_lob.read:32512".
  std::vector<std::string> Seen(FakeDb& db, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& e : db.Events().Seen())
      if (e.rfind(prefix, 0) == 0) out.push_back(e);
    return out;
  }

  // The fixture owns the connection so that TearDown can end it before the table is finished.
  std::unique_ptr<o::TOCIConnection> connection_;
  // The indicator_ value is the indicator of every bind. Its address also serves the first test as
  // a non-null starting value for an environment pointer.
  sb2 indicator_ = 0;
};

TEST_F(NetCallInterfaceTest, InitNetPointsTheTableAtTheNetworkClient) {
  EXPECT_TRUE(o::NetInited());
  EXPECT_EQ(o::OciClient().OCIVersion, 3);
  EXPECT_EQ(o::OciClient().OCICallStyle, o::OCI80);
  EXPECT_EQ(o::OciClient().PossibleOCICallStyles, o::csOCI8);
  EXPECT_TRUE(o::OciClient().OCIInited);
  EXPECT_EQ(o::OciClient().hOCIEnv, nullptr);
  EXPECT_NE(o::OciClient().hOCIError, nullptr);

  // env starts non-null, so the check below shows OCIEnvCreate wrote nullptr rather than leaving
  // the value alone.
  OCIEnv* env = reinterpret_cast<OCIEnv*>(&indicator_);
  EXPECT_EQ(o::OCIEnvCreate(&env, 0, nullptr, nullptr, nullptr, nullptr, 0, nullptr), o::OCI_SUCCESS);
  EXPECT_EQ(env, nullptr);
  void* handle = nullptr;
  // A null environment gives OCI_INVALID_HANDLE for an environment handle and for a parameter
  // descriptor. Prepared shows the same null environment still gives statement handles.
  EXPECT_EQ(o::OCIHandleAlloc(nullptr, &handle, o::OCI_HTYPE_ENV, 0, nullptr), o::OCI_INVALID_HANDLE);
  EXPECT_EQ(o::OCIDescriptorAlloc(nullptr, &handle, o::OCI_DTYPE_PARAM, 0, nullptr), o::OCI_INVALID_HANDLE);

  // These are two kinds of failure. A function the network table has but does not support says so.
  // A function the table leaves unlinked reports "OCI function is not linked".
  EXPECT_EQ(MessageOf([] { o::OCILobCopy(nullptr, nullptr, nullptr, nullptr, 0, 0, 0); }), "Function is not supported");
  EXPECT_EQ(MessageOf([] { o::OCIStmtFetch2(nullptr, nullptr, 1, 2, 0, 0); }), "Function is not supported");
  EXPECT_EQ(MessageOf([] { o::OCIObjectFree(nullptr, nullptr, nullptr, 0); }), "OCI function is not linked");
  EXPECT_EQ(MessageOf([] { o::olog(nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, 0); }),
            "OCI function is not linked");

  o::OCIInit();  // loads no library: the mode is initialised
  EXPECT_FALSE(o::OCILoaded());

  // The test finishes the table itself, and TearDown then calls FreeOCI and FinishNet again. Both
  // must therefore accept a second call.
  o::FreeOCI();
  o::FinishNet();
  EXPECT_FALSE(o::NetInited());
  EXPECT_FALSE(o::OciClient().OCIInited);
  EXPECT_EQ(o::OciClient().OCIVersion, 0);
  EXPECT_EQ(o::OciClient().PossibleOCICallStyles, 0);
  EXPECT_EQ(MessageOf([&] { o::OCIHandleAlloc(nullptr, &handle, o::OCI_HTYPE_ERROR, 0, nullptr); }),
            "OCI function is not linked");
}

TEST_F(NetCallInterfaceTest, ThePasswordIsWipedOnceTheLogonIsOver) {
  FakeDb db;
  Connect(db);
  // ASSERT_NE guards the case where NetHandleAs does not give a service context for this handle.
  auto* context = o::NetHandleAs<o::TNetServiceContext>(Svc());
  ASSERT_NE(context, nullptr);
  ASSERT_TRUE(context->Session().LoggedOn());
  // The password is gone from both the session handle and the session once the logon is over,
  // while the user name stays.
  EXPECT_EQ(context->SessionHandle()->Password, "");
  EXPECT_EQ(context->Session().Password, "");
  EXPECT_EQ(context->SessionHandle()->UserName, "scott");
}

TEST_F(NetCallInterfaceTest, ErrorTextsEndInsideTheCallersBuffer) {
  auto* error = o::NetHandleAs<o::TNetErrorHandle>(o::OciClient().hOCIError);
  ASSERT_NE(error, nullptr);
  sb4 code = 7;
  char buffer[64];
  // With no error stored, the call returns OCI_NO_DATA and overwrites the code, which was 7, with
  // 0.
  EXPECT_EQ(o::OCIErrorGet(o::OciClient().hOCIError, 1, nullptr, &code, reinterpret_cast<OraText*>(buffer), 64,
                           o::OCI_HTYPE_ERROR),
            o::OCI_NO_DATA);
  EXPECT_EQ(code, 0);

  error->Error = {1017, "ORA-01017: invalid username/password; logon denied"};
  // The text is 50 characters long, and a buffer of size n receives at most n − 1 of them plus a
  // terminator. Size 10 gives min(9, 50) = 9 characters, "ORA-01017". Size 1 gives an empty
  // string. Sizes 51 to 63 give the whole text. The sizes straddle both ends.
  for (ub4 size : {1u, 2u, 10u, 51u, 52u, 63u}) {
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(o::OCIErrorGet(o::OciClient().hOCIError, 1, nullptr, &code, reinterpret_cast<OraText*>(buffer), size,
                             o::OCI_HTYPE_ERROR),
              o::OCI_SUCCESS);
    EXPECT_EQ(code, 1017);
    const std::size_t expected = std::min<std::size_t>(size - 1, error->Error.text.size());
    EXPECT_EQ(std::strlen(buffer), expected) << size;
    EXPECT_EQ(std::string(buffer), error->Error.text.substr(0, expected));
    // Size 64 is not in the list. This guard keeps buffer[size] inside the array for every size
    // that is.
    if (size < sizeof buffer) {
      EXPECT_EQ(buffer[size], 'x') << "nothing past the buffer";
    }
  }
  // An error handle passed under the service context type is rejected as an invalid handle.
  EXPECT_EQ(o::OCIErrorGet(o::OciClient().hOCIError, 1, nullptr, &code, reinterpret_cast<OraText*>(buffer), 64,
                           o::OCI_HTYPE_SVCCTX),
            o::OCI_INVALID_HANDLE);
  // A transport failure keeps its negative code; the layer reports its absolute value.
  error->Error = {-12571, "ORA-12571"};
  EXPECT_EQ(ErrorOf(o::OCI_ERROR, o::OciClient().hOCIError), "12571 ORA-12571");
}

TEST_F(NetCallInterfaceTest, ServerVersionSaysOracle7Or8AndTheStringSizeFollows) {
  struct Case {
    int protocol;
    const char* version;
    std::uint16_t maxString;
  };
  // Protocol 4 reads as Oracle7, with 2000 for the longest string. Protocols 5 and 6 read as
  // Oracle8, with 4000.
  for (const Case& c : {Case{4, "Oracle7", 2000}, Case{5, "Oracle8", 4000}, Case{6, "Oracle8", 4000}}) {
    FakeOracleOptions options;
    options.protocolVersion = c.protocol;
    FakeDb db(options);
    o::TOCIConnection& connection = Connect(db);
    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(o::OCIServerVersion(Svc(), Err(), reinterpret_cast<OraText*>(buffer), sizeof buffer, o::OCI_HTYPE_SVCCTX),
              o::OCI_SUCCESS);
    EXPECT_STREQ(buffer, c.version);
    std::memset(buffer, 'x', sizeof buffer);
    // A buffer of 4 receives "Ora" and its terminator at index 3. Index 4 keeps its 'x'.
    EXPECT_EQ(o::OCIServerVersion(Svc(), Err(), reinterpret_cast<OraText*>(buffer), 4, o::OCI_HTYPE_SVCCTX),
              o::OCI_SUCCESS);
    EXPECT_STREQ(buffer, "Ora");
    EXPECT_EQ(buffer[4], 'x');
    std::memset(buffer, 'x', sizeof buffer);
    // The call succeeds for the server handle type but writes no text.
    EXPECT_EQ(o::OCIServerVersion(Svc(), Err(), reinterpret_cast<OraText*>(buffer), 16, o::OCI_HTYPE_SERVER),
              o::OCI_SUCCESS);
    EXPECT_EQ(buffer[0], 'x') << "other handle types write nothing";
    EXPECT_EQ(connection.GetMaxStringSize(), c.maxString) << c.protocol;
    EXPECT_EQ(connection.GetServerVersion(), "9.2.0.1.0");
    // Each iteration disconnects before its FakeDb goes out of scope. The next Connect then
    // replaces the connection.
    connection.Disconnect();
  }
}

TEST_F(NetCallInterfaceTest, BindsMatchNamesExactlyAndPositionsWithinTheStatement) {
  FakeDb db;
  Connect(db);
  OCIStmt* s = Prepared("begin :r := :a + :b; end;");
  sb4 r = 0, a = 2, b = 40;
  // The statement has ":a", so ":A" is refused: names are compared case-sensitively.
  EXPECT_EQ(ErrorOf(BindName(s, ":A", &a, 4, o::SQLT_INT), Err()), "1036 ORA-1036");
  OCIBind* bind = nullptr;
  // The statement has three placeholders, so position 4 does not exist.
  EXPECT_EQ(ErrorOf(o::OCIBindByPos(s, &bind, Err(), 4, &a, 4, o::SQLT_INT, &indicator_, nullptr, nullptr, 0, nullptr,
                                    o::OCI_DEFAULT),
                    Err()),
            "1036 ORA-1036");
  EXPECT_EQ(BindName(s, ":r", &r, 4, o::SQLT_INT), o::OCI_SUCCESS);
  // The name without its colon still binds ":a".
  EXPECT_EQ(BindName(s, "a", &a, 4, o::SQLT_INT), o::OCI_SUCCESS);
  // Position 3 is ":b". With a = 2 and b = 40, the block stores 42 in r.
  EXPECT_EQ(o::OCIBindByPos(s, &bind, Err(), 3, &b, 4, o::SQLT_INT, &indicator_, nullptr, nullptr, 0, nullptr,
                            o::OCI_DEFAULT),
            o::OCI_SUCCESS);
  EXPECT_EQ(o::OCIAttrSet(bind, o::OCI_HTYPE_BIND, &a, 0, o::OCI_ATTR_CHARSET_ID, Err()), o::OCI_SUCCESS);
  ASSERT_EQ(Execute(s), o::OCI_SUCCESS) << ErrorOf(o::OCI_ERROR, Err());
  EXPECT_EQ(r, 42);
  ub2 code = 0;
  EXPECT_EQ(o::OCIAttrGet(s, o::OCI_HTYPE_STMT, &code, nullptr, o::OCI_ATTR_SQLFNCODE, Err()), o::OCI_SUCCESS);
  // Command code 47 maps to function code 34, as the table of the next test lists.
  EXPECT_EQ(code, 34) << "a PL/SQL block";
  // Freeing a bind succeeds. The bind stays with its statement until the statement is freed.
  EXPECT_EQ(o::OCIHandleFree(bind, o::OCI_HTYPE_BIND), o::OCI_SUCCESS) << "a bind goes with its statement";
  EXPECT_EQ(o::OCIHandleFree(s, o::OCI_HTYPE_STMT), o::OCI_SUCCESS);
}

TEST(NetStatementHandle, FunctionCodesOfCommandCodes) {
  const std::pair<int, int> table[] = {{2, 3},   {3, 4},   {6, 5},    {7, 9},    {44, 54}, {45, 55},
                                       {47, 34}, {48, 144}, {51, 139}, {52, 192}, {0, 0},   {42, 0}};
  // Codes absent from the map, 0 and 42 here, give function code 0.
  for (auto [command, function] : table) EXPECT_EQ(o::TNetStatement::FunctionCodeOf(std::uint8_t(command)), function);
}

TEST_F(NetCallInterfaceTest, DescribeOnlyFillsTheColumnsWithoutFetching) {
  FakeDb db;
  Connect(db);
  OCIStmt* s = Prepared("select id, name, created from fake_rows_7");
  ASSERT_EQ(Execute(s, o::OCI_DESCRIBE_ONLY), o::OCI_SUCCESS) << ErrorOf(o::OCI_ERROR, Err());
  // The fake logs no "call71" event, so the describe did not run the statement at the server.
  EXPECT_TRUE(Seen(db, "call71").empty()) << "nothing ran";
  ub4 count = 0;
  EXPECT_EQ(o::OCIAttrGet(s, o::OCI_HTYPE_STMT, &count, nullptr, o::OCI_ATTR_PARAM_COUNT, Err()), o::OCI_SUCCESS);
  ASSERT_EQ(count, 3u);
  void* param = nullptr;
  ASSERT_EQ(o::OCIParamGet(s, o::OCI_HTYPE_STMT, Err(), &param, 2), o::OCI_SUCCESS);
  OraText* name = nullptr;
  ub4 nameLength = 0;
  ub2 type = 0, size = 0;
  ub1 nullable = 9;
  // The parameter handle is read and freed under the same type number, 53.
  EXPECT_EQ(o::OCIAttrGet(param, 53, &name, &nameLength, o::OCI_ATTR_NAME, Err()), o::OCI_SUCCESS);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name), nameLength), "NAME");
  o::OCIAttrGet(param, 53, &type, nullptr, o::OCI_ATTR_DATA_TYPE, Err());
  o::OCIAttrGet(param, 53, &size, nullptr, o::OCI_ATTR_DATA_SIZE, Err());
  o::OCIAttrGet(param, 53, &nullable, nullptr, o::OCI_ATTR_IS_NULL, Err());
  EXPECT_EQ(type, 1);
  EXPECT_EQ(size, 30);
  EXPECT_EQ(nullable, 1);
  EXPECT_EQ(o::OCIDescriptorFree(param, 53), o::OCI_SUCCESS) << "a column goes with its statement";
  // Only three columns exist, so position 4 has no descriptor.
  EXPECT_EQ(ErrorOf(o::OCIParamGet(s, o::OCI_HTYPE_STMT, Err(), &param, 4), Err()),
            "24334 ORA-24334: no descriptor for this position");

  // Then run and fetch all seven rows in one call that reaches the end.
  ASSERT_EQ(o::OCIStmtExecute(Svc(), s, Err(), 0, 0, nullptr, nullptr, 0), o::OCI_SUCCESS);
  sb4 ids[10] = {};
  OCIDefine* define = nullptr;
  ASSERT_EQ(o::OCIDefineByPos(s, &define, Err(), 1, ids, 4, o::SQLT_INT, nullptr, nullptr, nullptr, 0), o::OCI_SUCCESS);
  char names[10][31];
  // Each name slot is 31 bytes: the column's 30 plus a terminator.
  ASSERT_EQ(o::OCIDefineByPos(s, &define, Err(), 2, names, 31, o::SQLT_STR, nullptr, nullptr, nullptr, 0), o::OCI_SUCCESS);
  ub1 dates[10][7];
  ASSERT_EQ(o::OCIDefineByPos(s, &define, Err(), 3, dates, 7, o::SQLT_DAT, nullptr, nullptr, nullptr, 0), o::OCI_SUCCESS);
  // Ten slots for seven rows: the one fetch reaches the end, returns OCI_NO_DATA and still fills
  // all seven rows.
  EXPECT_EQ(o::OCIStmtFetch(s, Err(), 10, o::OCI_FETCH_NEXT, 0), o::OCI_NO_DATA);
  ub4 rows = 0;
  o::OCIAttrGet(s, o::OCI_HTYPE_STMT, &rows, nullptr, o::OCI_ATTR_ROW_COUNT, Err());
  EXPECT_EQ(rows, 7u);
  EXPECT_EQ(ids[6], 7);
  EXPECT_STREQ(names[6], "row 7....................");
  o::OCIHandleFree(s, o::OCI_HTYPE_STMT);
}

TEST_F(NetCallInterfaceTest, LobsMoveThroughDbmsLobBlocksInChunks) {
  FakeOracleOptions options;
  std::string text(70000, ' ');
  // The text repeats a to z, so a byte that lands at the wrong offset shows up in the comparison.
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = char('a' + i % 26);
  options.lobs = {{"1", text}};
  FakeDb db(options);
  Connect(db);
  OCILobLocator* lob = LobOf(1);
  boolean init = 0;
  EXPECT_EQ(o::OCILobLocatorIsInit(o::OciClient().hOCIEnv, Err(), lob, &init), o::OCI_SUCCESS);
  EXPECT_TRUE(init);
  ub1 form = 77;
  // The call returns OCI_SUCCESS_WITH_INFO and leaves form as it was.
  EXPECT_EQ(o::OCILobCharSetForm(o::OciClient().hOCIEnv, Err(), lob, &form), o::OCI_SUCCESS_WITH_INFO);
  EXPECT_EQ(form, 77) << "nothing written";

  ub4 length = 0;
  ASSERT_EQ(o::OCILobGetLength(Svc(), Err(), lob, &length), o::OCI_SUCCESS);
  EXPECT_EQ(length, 70000u);
  std::string read(70000, '\0');
  ub4 amount = 70000;
  ASSERT_EQ(o::OCILobRead(Svc(), Err(), lob, &amount, 1, read.data(), 70000, nullptr, nullptr, 0, 0), o::OCI_SUCCESS);
  EXPECT_EQ(amount, 70000u);
  EXPECT_EQ(read, text);
  // The 70000 characters move in pieces of at most 32512: 32512 + 32512 + 4976 = 70000.
  EXPECT_EQ(Seen(db, "dbms_lob.read"),
            (std::vector<std::string>{"dbms_lob.read:32512", "dbms_lob.read:32512", "dbms_lob.read:4976"}));

  // Past the end is no error, only nothing read.
  amount = 10;
  // Offsets count from 1, so 70001 is one past the last of the 70000 characters.
  EXPECT_EQ(o::OCILobRead(Svc(), Err(), lob, &amount, 70001, read.data(), 10, nullptr, nullptr, 0, 0), o::OCI_SUCCESS);
  EXPECT_EQ(amount, 0u);

  // Trimmed to nothing, then written again in two chunks, and read back.
  std::string written(40000, 'z');
  // These two bytes are the last of the first write piece and the first of the second. A shift at
  // the piece boundary would show on the read back.
  written[32511] = '1';
  written[32512] = '2';
  ASSERT_EQ(o::OCILobTrim(Svc(), Err(), lob, 0), o::OCI_SUCCESS);
  amount = 40000;
  ASSERT_EQ(o::OCILobWrite(Svc(), Err(), lob, &amount, 1, written.data(), 40000, 0, nullptr, nullptr, 0, 0),
            o::OCI_SUCCESS);
  EXPECT_EQ(amount, 40000u);
  // The 40000 bytes go out as 32512 + 7488.
  EXPECT_EQ(Seen(db, "dbms_lob.write"), (std::vector<std::string>{"dbms_lob.write:32512", "dbms_lob.write:7488"}));
  ASSERT_EQ(o::OCILobGetLength(Svc(), Err(), lob, &length), o::OCI_SUCCESS);
  EXPECT_EQ(length, 40000u);
  std::string back(40000, '\0');
  amount = 40000;
  ASSERT_EQ(o::OCILobRead(Svc(), Err(), lob, &amount, 1, back.data(), 40000, nullptr, nullptr, 0, 0), o::OCI_SUCCESS);
  EXPECT_EQ(back, written);

  // A locator the server never gave fails as the server says, through the caller's check.
  void* stranger = nullptr;
  // This locator was never filled by the server, so the server rejects it. The error comes through
  // the caller's status check, which raises it as an exception.
  o::OCIDescriptorAlloc(o::OciClient().hOCIEnv, &stranger, o::OCI_DTYPE_LOB, 0, nullptr);
  EXPECT_EQ(MessageOf([&] { o::OCILobGetLength(Svc(), Err(), static_cast<OCILobLocator*>(stranger), &length); }),
            "ORA-22275: invalid LOB locator specified");
  o::OCIDescriptorFree(stranger, o::OCI_DTYPE_LOB);
  o::OCIDescriptorFree(lob, o::OCI_DTYPE_LOB);
}

TEST_F(NetCallInterfaceTest, ALobPieceTheServerOverstatesIsAnError) {
  // The server says 7 bytes more than it sends: the buffer's last 7 bytes were never written.
  FakeOracleOptions options;
  options.lobs = {{"1", std::string(3000, 'q')}};
  options.lobReadOverstatement = 7;
  FakeDb db(options);
  Connect(db);
  OCILobLocator* lob = LobOf(1);
  std::string read(10000, '\0');
  // The buffer and amount exceed the 3007 bytes announced, so the only failure is the gap between
  // 3007 and 3000.
  ub4 amount = 10000;
  const sword status = o::OCILobRead(Svc(), Err(), lob, &amount, 1, read.data(), 10000, nullptr, nullptr, 0, 0);
  EXPECT_EQ(ErrorOf(status, Err()), "1 NET: The server reported a LOB piece of 3007 bytes and sent 3000");
  o::OCIDescriptorFree(lob, o::OCI_DTYPE_LOB);
}

TEST_F(NetCallInterfaceTest, APeerClosingMidFetchIsALostConnection) {
  // An orderly close in the middle of a reply, and a reset as when the server's host drops it.
  for (const auto& [reset, lost] : {std::pair{false, "12571 ORA-12571"}, std::pair{true, "3113 ORA-03113"}}) {
    SCOPED_TRACE(lost);
    FakeOracleOptions options;
    // The server hangs up at row 30. The first fetch of 25 rows completes, and the second needs
    // rows past 30. An orderly close reports ORA-12571, and a reset reports ORA-03113.
    options.hangUpAtRow = 30;
    options.hangUpWithReset = reset;
    FakeDb db(options);
    o::TOCIConnection& connection = Connect(db);
    OCIStmt* s = Prepared("select id, name, created from fake_rows_60");
    ASSERT_EQ(Execute(s), o::OCI_SUCCESS);
    sb4 ids[25];
    OCIDefine* define = nullptr;
    o::OCIDefineByPos(s, &define, Err(), 1, ids, 4, o::SQLT_INT, nullptr, nullptr, nullptr, 0);
    // Columns 2 and 3 are defined with no buffer and size 0; only the ids are read back.
    o::OCIDefineByPos(s, &define, Err(), 2, nullptr, 0, o::SQLT_STR, nullptr, nullptr, nullptr, 0);
    o::OCIDefineByPos(s, &define, Err(), 3, nullptr, 0, o::SQLT_DAT, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(o::OCIStmtFetch(s, Err(), 25, o::OCI_FETCH_NEXT, 0), o::OCI_SUCCESS);
    EXPECT_EQ(ErrorOf(o::OCIStmtFetch(s, Err(), 25, o::OCI_FETCH_NEXT, 0), Err()), lost);
    EXPECT_TRUE(db.Events().WaitFor("hang up"));
    // Once the peer is gone, the next call on the same statement reports 3114 instead of reaching
    // the server.
    EXPECT_EQ(ErrorOf(Execute(s), Err()), "3114 NET: Net error 200") << "the session is gone";
    o::OCIHandleFree(s, o::OCI_HTYPE_STMT);
    // Disconnect throws because the logoff cannot be sent, yet the connection ends up marked not
    // connected.
    EXPECT_THROW(connection.Disconnect(), o::EOraError) << "no logoff to a server that is gone";
    EXPECT_FALSE(connection.GetConnected());
  }
}

TEST_F(NetCallInterfaceTest, TheClientCharacterSetOfALoggedOnContextNegotiatesAgain) {
  FakeDb db;
  Connect(db);
  ub2 id = 852;
  // Setting character set 852 on a logged-on context negotiates again, and the fake logs
  // "charsets:852,852".
  EXPECT_EQ(o::OCIAttrSet(Svc(), o::OCI_HTYPE_SVCCTX, &id, 0, o::OCI_ATTR_CHARSET_ID, Err()), o::OCI_SUCCESS);
  EXPECT_EQ(Seen(db, "charsets:852,852").size(), 1u);
  EXPECT_EQ(o::OCIAttrSet(Svc(), o::OCI_HTYPE_SVCCTX, &id, 0, o::OCI_ATTR_CHARSET_ID, Err()), o::OCI_SUCCESS);
  // The second set with the same id sends nothing, so the count stays 1.
  EXPECT_EQ(Seen(db, "charsets:852,852").size(), 1u) << "the same set again changes nothing";
  OCIStmt* s = Prepared("select 'still talking' from dual");
  EXPECT_EQ(Execute(s), o::OCI_SUCCESS) << ErrorOf(o::OCI_ERROR, Err());
  o::OCIHandleFree(s, o::OCI_HTYPE_STMT);
}

TEST_F(NetCallInterfaceTest, ABreakFromAnotherThreadEndsACallInProgress) {
  FakeDb db;
  o::TOCIConnection& connection = Connect(db);
  OCIStmt* s = Prepared("begin dbms_lock.sleep(60); end;");
  void* error = nullptr;
  // The call thread reports into an error handle of its own, so its error is not mixed with the
  // shared handle the main thread uses.
  ASSERT_EQ(o::OCIHandleAlloc(nullptr, &error, o::OCI_HTYPE_ERROR, 0, nullptr), o::OCI_SUCCESS);
  sword status = 0;
  std::thread call([&] { status = o::OCIStmtExecute(Svc(), s, static_cast<OCIError*>(error), 1, 0, nullptr, nullptr, 0); });
  // Waiting for "sleeping" makes sure the call is at the server before the break is sent.
  ASSERT_TRUE(db.Events().WaitFor("sleeping"));
  connection.BreakExec();
  // If the thread does not join in time, stopping the listener ends its wait so the join can
  // finish.
  testsupport::JoinWithin(call, "the broken call to return", [&] { db.listener.Stop(); });
  EXPECT_EQ(ErrorOf(status, static_cast<OCIError*>(error)), "1013 ORA-01013: user requested cancel of current operation");
  OCIStmt* next = Prepared("select 1 from dual");
  EXPECT_EQ(Execute(next), o::OCI_SUCCESS) << "the session goes on";
  o::OCIHandleFree(next, o::OCI_HTYPE_STMT);
  o::OCIHandleFree(s, o::OCI_HTYPE_STMT);
  o::OCIHandleFree(error, o::OCI_HTYPE_ERROR);
}

// A server that no longer answers anything, not even the break: BreakExec from another thread
// still ends the waiting call, and the connection is then reported lost. The deadline only
// catches a call that does not end.
TEST_F(NetCallInterfaceTest, ABreakEndsACallTheServerNeverAnswers) {
  // deafToMarkers makes the listener ignore the break, so the only way out of the call is to close
  // the connection.
  FakeDb db({}, [](ora::fake::ListenerOptions& o) { o.deafToMarkers = true; });
  o::TOCIConnection& connection = Connect(db);
  OCIStmt* s = Prepared("begin dbms_lock.sleep(60); end;");
  void* error = nullptr;
  ASSERT_EQ(o::OCIHandleAlloc(nullptr, &error, o::OCI_HTYPE_ERROR, 0, nullptr), o::OCI_SUCCESS);
  auto call = std::async(std::launch::async, [&] {
    return o::OCIStmtExecute(Svc(), s, static_cast<OCIError*>(error), 1, 0, nullptr, nullptr, 0);
  });
  ASSERT_TRUE(db.Events().WaitFor("sleeping"));
  connection.BreakExec();
  if (call.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "the call did not end after the break";
    db.listener.Stop();
  }
  // The code is reported as 3113 because the layer gives the absolute value of the negative
  // transport code.
  EXPECT_EQ(ErrorOf(call.get(), static_cast<OCIError*>(error)), "3113 NET: Connection closed by a break");
  OCIStmt* next = Prepared("select 1 from dual");
  EXPECT_EQ(ErrorOf(Execute(next), Err()), "3114 NET: Net error 200") << "never a success on a lost connection";
  o::OCIHandleFree(next, o::OCI_HTYPE_STMT);
  o::OCIHandleFree(s, o::OCI_HTYPE_STMT);
  o::OCIHandleFree(error, o::OCI_HTYPE_ERROR);
}

// The connection's timeouts reach the network session: a listener that never answers the
// CONNECT fails the logon at the connect timeout; a call the server never answers fails at the
// receive timeout.
TEST_F(NetCallInterfaceTest, TheConnectionsTimeoutsBoundTheLogonAndTheCalls) {
  {
    // The listener stalls at the client's first packet, the CONNECT, so only the 200 ms connect
    // timeout can end the logon.
    FakeDb silent({}, [](ora::fake::ListenerOptions& o) { o.rawSteps = {{1, ora::fake::RawStep::Action::Stall, {}}}; });
    connection_ = std::make_unique<o::TOCIConnection>();
    connection_->SetProp(o::prConnectTimeout, da::Variant(std::int32_t(200)));
    connection_->SetUsername("scott");
    connection_->SetPassword("tiger");
    connection_->SetServer("127.0.0.1:" + std::to_string(silent.listener.Port()) + ":orcl");
    // Connect reports the timeout by throwing; MessageOf turns that into the text compared below.
    auto logon = std::async(std::launch::async, [&] { return MessageOf([&] { connection_->Connect(""); }); });
    if (logon.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      ADD_FAILURE() << "the logon did not end";
      silent.listener.Stop();
    }
    EXPECT_EQ(logon.get(), "NET: Connection timed out");
    EXPECT_FALSE(connection_->GetConnected());
  }
  // The silent listener's scope has ended. This second FakeDb accepts the logon but ignores the
  // break, so only the 200 ms receive timeout can end the sleeping call.
  FakeDb db({}, [](ora::fake::ListenerOptions& o) { o.deafToMarkers = true; });
  connection_ = std::make_unique<o::TOCIConnection>();
  connection_->SetProp(o::prReceiveTimeout, da::Variant(std::int32_t(200)));
  da::TPropValue value;
  // The property reads back as set, 200, before any logon uses it.
  ASSERT_TRUE(connection_->GetProp(o::prReceiveTimeout, value));
  EXPECT_EQ(value.AsInteger(), 200);
  o::TOCIConnection& connection = *connection_;
  connection.SetUsername("scott");
  connection.SetPassword("tiger");
  connection.SetServer("127.0.0.1:" + std::to_string(db.listener.Port()) + ":orcl");
  connection.Connect("");
  OCIStmt* s = Prepared("begin dbms_lock.sleep(60); end;");
  auto call = std::async(std::launch::async, [&] { return Execute(s); });
  if (call.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "the call did not end";
    db.listener.Stop();
  }
  EXPECT_EQ(ErrorOf(call.get(), Err()), "3113 NET: Connection timed out");
  o::OCIHandleFree(s, o::OCI_HTYPE_STMT);
}

TEST_F(NetCallInterfaceTest, AStatementMayOutliveItsServiceContext) {
  FakeDb db;
  Connect(db);
  OCIStmt* s = Prepared("select 1 from dual");
  ASSERT_EQ(Execute(s), o::OCI_SUCCESS);
  // The fetch then fails with OCI_ERROR, and the statement handle can still be freed.
  connection_->Disconnect();  // frees the service context while the statement still holds a cursor
  EXPECT_EQ(o::OCIStmtFetch(s, Err(), 1, o::OCI_FETCH_NEXT, 0), o::OCI_ERROR);
  EXPECT_EQ(o::OCIHandleFree(s, o::OCI_HTYPE_STMT), o::OCI_SUCCESS);
}

}  // namespace
