// The Oracle command: line breaks, the parameter scan, and statements with binds executed
// against the stand-in in both call styles.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "dataaccess/DAErrors.h"
#include "foundation/text/DateTime.h"
#include "oracle/client/OraCall.h"
#include "oracle/server/OraCommand.h"
#include "oracle/server/OraConnection.h"
#include "oracle/OraProps.h"
#include "platform/HeadlessMainThread.h"
#include "tests/support/FakeOciHome.h"
#include "tests/support/RunLoop.h"
#include "tests/support/WaitUntil.h"

namespace ora {
namespace {

using da::Variant;
using testing::CallsOf;
using testing::MessageOf;
using testing::OraErrorOf;
using Lines = std::vector<std::string>;

struct LineBreakCase {
  const char* name;
  std::string in, out;
};

TEST(ConvertSQLLineBreaks, CarriageReturnsOutsideStrings) {
  const LineBreakCase cases[] = {
      {"Pairs", "a\r\nb", "a\nb"},
      {"LoneReturn", "a\rb", "a\nb"},
      {"InsideString", "'a\r\nb'\r\n", "'a\r\nb'\n"},
      {"InComments", "-- x\r\n/* y\r\n */ 'z\r'", "-- x\n/* y\n */ 'z\r'"},
      {"QuoteInComment", "-- it's\r\n'q\r'", "-- it's\n'q\r'"},
      {"Empty", "", ""},
  };
  for (const LineBreakCase& c : cases) {
    int offset = -1;
    EXPECT_EQ(ConvertSQLLineBreaks(c.in, offset), c.out) << c.name;
    EXPECT_EQ(offset, -1);
  }
}

TEST(ConvertSQLLineBreaks, MapsAnOffsetBackToTheText) {
  // "select\r\n  x\r\nfrom" becomes "select\n  x\nfrom": offset 9 ("x") is 10 in the text.
  const std::string text = "select\r\n  x\r\nfrom";
  // The converted text is "select\n  x\nfrom", and one return is dropped before offset 9. The
  // offset therefore maps to 10 in the text as given.
  int offset = 9;
  ConvertSQLLineBreaks(text, offset);
  EXPECT_EQ(offset, 10);
  // Two dropped returns lie before this position, so offset 12 in the converted text maps to 14 in
  // the original.
  offset = 12;  // "f"
  ConvertSQLLineBreaks(text, offset);
  EXPECT_EQ(offset, 14);
  // An offset past the end is clamped to the length of the original text: 6 + 2 + 3 + 2 + 4 = 17.
  offset = 99;
  ConvertSQLLineBreaks(text, offset);
  EXPECT_EQ(offset, static_cast<int>(text.size()));
}

// Lists the names that SetSQL's scan found, in scan order, with quoted ones marked. Each case can
// then be compared as a plain list of strings.
Lines ParamNames(const std::string& sql) {
  TOCICommand command;
  command.SetSQL(sql);
  Lines names;
  for (int i = 0; i < command.GetParamCount(); ++i)
    names.push_back(command.GetParam(i)->GetName() + (command.GetOraParam(i)->QuotedName ? " (quoted)" : ""));
  return names;
}

// Duplicates collapse to the spelling of their first occurrence, and a keyword name such as
// :select comes back upper-cased. Neither ":=" nor the doubled colon in "::" starts a name.
// Markers inside literals and comments are skipped, and nothing after a trigger header is scanned.
TEST(OraCommandParams, TheScanAsATable) {
  const struct {
    const char* name;
    const char* sql;
    Lines params;
  } cases[] = {
      {"CaseIgnored", "select * from t where a = :A or b = :a", {"A"}},
      {"AssignmentIsNoParameter", "begin x := 1; :x := x + :y; end;", {"x", "y"}},
      // Quoted or not, names are compared without regard to case.
      {"QuotedNames", "select :\"My Name\", :\"my name\", :b from dual", {"My Name (quoted)", "b"}},
      {"LiteralsAndComments", "select ':c', '::d' from t -- :e\n where x = :f /* :g */", {"f"}},
      {"NumbersAndKeywords", "insert into t values (:1, :2, :select, :1)", {"1", "2", "SELECT"}},
      {"TriggerBodyHasNone", "create trigger t before insert on x for each row begin :new.a := :old.b; end;", {}},
      {"ScanStopsAtTrigger", "update t set a = :a where :b = 1; create or replace trigger x :c", {"a", "b"}},
      {"DoubleColonInsideAName", "select :a::b from dual", {"a", "b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParamNames(c.sql), c.params) << c.name;
}

TEST(OraCommandParams, ParamCheckOff) {
  TOCICommand command;
  // With the check off, SetSQL collects no parameters at all.
  command.SetProp(da::prParamCheck, Variant(false));
  command.SetSQL("select :a from dual");
  EXPECT_EQ(command.GetParamCount(), 0);
  // Turning the check back on rescans the text already set, with no second SetSQL call, so the
  // single marker :a appears.
  command.SetProp(da::prParamCheck, Variant(true));
  EXPECT_EQ(command.GetParamCount(), 1);
  Variant v;
  command.GetProp(da::prParamCheck, v);
  EXPECT_EQ(v, Variant(true));
}

// Executes statements with binds in the call style of the test's parameter.
// The command lock is given back by the stretch that took it, whatever NonBlocking becomes while
// it is held (a property set while a background run holds it): otherwise the lock would stay with
// a thread that has left it, and the next background step would wait for it for ever.
TEST(OraCommandLock, IsGivenBackWhateverNonBlockingBecomesMeanwhile) {
  TOCICommand command;
  command.NonBlocking = true;
  {
    // The lock is taken while NonBlocking is true, and the property changes before the lock's
    // scope ends. The release must follow how the lock was taken, not the property's current
    // value.
    TCommandLock lock(command);
    command.SetProp(prNonBlocking, Variant(false));
  }
  command.NonBlocking = true;
  // If the earlier lock had stayed held, this thread would block for good and JoinWithin would
  // report the wait as timed out.
  std::thread other([&] { TCommandLock lock(command); });
  testsupport::JoinWithin(other, "another thread to take the command lock");
}

// Each test runs once per call style, given as the parameter, against a new table t with a number,
// text, float and date column. The creation's log lines are cleared so that CallsOf sees only the
// test's own calls.
class OraCommandTest : public testing::OraSessionTest, public ::testing::WithParamInterface<std::uint8_t> {
 protected:
  void SetUp() override {
    testing::OraSessionTest::SetUp();
    Connect(GetParam());
    ASSERT_EQ(fake_.exec("CREATE TABLE t(n NUMBER(10), s VARCHAR2(20), f FLOAT, d DATE)"), 0);
    fake_.logClear();
  }
  // The row of t where n = key, read back through a PL/SQL block the stand-in answers from t.
  Lines Row(int key) {
    fake_.script("into :n, :s, :f, :d", "outsql SELECT n AS N, s AS S, f AS F, d AS D FROM t WHERE n = :k");
    auto command = Command("begin select n, s, f, d into :n, :s, :f, :d from t where n = :k; end;");
    const da::TDataType types[] = {da::dtInt32, da::dtString, da::dtFloat, da::dtDateTime};
    // Parameters 0 to 3 are the block's outputs in column order, each typed and given room for 20.
    // Index 4 is :k, the only input.
    for (int i = 0; i < 4; ++i) {
      TOraParamDesc* p = command->GetOraParam(i);
      p->SetDataType(types[i]);
      p->SetSize(20);
      p->SetParamType(da::ptOutput);
    }
    command->GetOraParam(4)->SetValue(Variant(key));
    command->Execute(1);
    Lines values;
    for (int i = 0; i < 4; ++i) {
      TOraParamDesc* p = command->GetOraParam(i);
      const Variant v = p->GetValue();
      // A null output reads "NULL" whatever its type. The date at index 3 is formatted through
      // DateTimeToStr, and every other value goes through AsString.
      values.push_back(p->GetNull() ? "NULL" : i == 3 ? olv::DateTimeToStr(v.AsDate()) : v.AsString());
    }
    return values;
  }
};

TEST_P(OraCommandTest, BindsTextsNumbersAndDatesBothWays) {
  auto insert = Command("insert into t values (:n, :s, :f, :d)");
  insert->GetOraParam(0)->SetValue(Variant(7));
  insert->GetOraParam(1)->SetValue(Variant("abc"));
  insert->GetOraParam(2)->SetValue(Variant(2.5));
  // The date carries a time of day, so the round trip checks hours and minutes as well as the
  // date.
  insert->GetOraParam(3)->SetValue(Variant::Date(olv::EncodeDate(1992, 11, 30) + olv::EncodeTime(15, 17, 0, 0)));
  insert->Execute(1);
  EXPECT_EQ(insert->GetRowsProcessed(), 1);
  EXPECT_EQ(Row(7), (Lines{"7", "abc", "2.5", "1992.11.30 15:17:00"}));

  auto nulls = Command("insert into t values (:n, :s, :f, :d)");
  nulls->GetOraParam(0)->SetValue(Variant(8));
  // The text and date nulls come from null values. The float gets its type before SetNull, so it
  // goes out as a typed null.
  nulls->GetOraParam(1)->SetValue(Variant::Null());
  nulls->GetOraParam(2)->SetDataType(da::dtFloat);
  nulls->GetOraParam(2)->SetNull(true);
  nulls->GetOraParam(3)->SetValue(Variant::Null());
  nulls->Execute(1);
  EXPECT_EQ(Row(8), (Lines{"8", "NULL", "NULL", "NULL"}));
}

TEST_P(OraCommandTest, AnInputTextIsBoundWithItsLength) {
  auto command = Command("insert into t(s) values (:s)");
  TOraParamDesc* s = command->GetOraParam(0);
  s->SetDataType(da::dtString);
  s->SetSize(100);
  s->SetParamType(da::ptInput);
  // Only item 1 is filled. An input text is bound with its own length plus one, so "abc" gives
  // size 4, not the 100 declared.
  s->SetItemAsString(1, "abc");
  command->Execute(1);
  const char* bind = GetParam() == OCI73 ? "obndrv" : "OCIBindByName";
  EXPECT_EQ(CallsOf(fake_, {bind}), (Lines{std::string(bind) + " name=:s type=5 size=4"}));

  // An output text has no value yet, so its bind announces the full room: 100 plus one gives 101.
  fake_.script("begin :s := 'x'; end;", "out S=x");
  auto out = Command("begin :s := 'x'; end;");
  out->GetOraParam(0)->SetDataType(da::dtString);
  out->GetOraParam(0)->SetSize(100);
  out->GetOraParam(0)->SetParamType(da::ptOutput);
  fake_.logClear();
  out->Execute(1);
  EXPECT_EQ(CallsOf(fake_, {bind}), (Lines{std::string(bind) + " name=:s type=5 size=101"}));
}

TEST_P(OraCommandTest, AnUntypedParameterBindsOnlyAsNull) {
  auto command = Command("insert into t(n, s) values (1, :s)");
  // With neither type nor value, the parameter still binds as a null of size 1, and the row's s
  // column reads NULL.
  command->GetOraParam(0)->SetNull(true);
  command->Execute(1);
  const char* bind = GetParam() == OCI73 ? "obndrv" : "OCIBindByName";
  EXPECT_EQ(CallsOf(fake_, {bind}), (Lines{std::string(bind) + " name=:s type=1 size=1"}));
  EXPECT_EQ(Row(1), (Lines{"1", "NULL", "NULL", "NULL"}));

  auto bad = Command("insert into t(s) values (:s)");
  // With no type, a non-null value cannot be bound. Execute raises before anything runs, and the
  // cursor ends inactive instead of staying prepared.
  bad->GetOraParam(0)->SetNull(false);
  EXPECT_EQ(MessageOf([&] { bad->Execute(1); }), "Unknown type of parameter s.");
  EXPECT_EQ(bad->GetCursorState(), csInactive) << "the temporary preparation is undone";
}

TEST_P(OraCommandTest, ARawValueIsBoundWithTheRoomOfItsItem) {
  // The server may write as much as the bind announces: never more than the item holds.
  fake_.script("begin :r := 'x'; end;", "out R=abcdefgh");
  auto command = Command("begin :r := 'x'; end;");
  TOraParamDesc* r = command->GetOraParam(0);
  r->SetDataType(da::dtVarBytes);
  r->SetSize(4);
  r->SetParamType(da::ptOutput);
  command->Execute(1);
  const char* bind = GetParam() == OCI73 ? "obndra" : "OCIBindByName";
  // The old style binds raw values through obndra instead of obndrv. The value read back keeps
  // only the first four of the eight bytes.
  EXPECT_EQ(CallsOf(fake_, {bind}), (Lines{std::string(bind) + " name=:r type=23 size=4"}));
  EXPECT_EQ(r->GetValue(), Variant(std::vector<std::uint8_t>{'a', 'b', 'c', 'd'}));
}

TEST_P(OraCommandTest, AutoCommitAfterChanges) {
  auto command = Command("insert into t(n) values (1)");
  command->Execute(1);
  // In the old style the commit is its own ocom after oexn. With handles no OCITransCommit is
  // logged at all; only the execute mode differs, 32 with AutoCommit and 0 without.
  if (GetParam() == OCI73) {
    EXPECT_EQ(CallsOf(fake_, {"oexn", "ocom"}), (Lines{"oexn iters=1 rowoff=0", "ocom"}));
  } else {
    EXPECT_EQ(CallsOf(fake_, {"OCIStmtExecute", "OCITransCommit"}), (Lines{"OCIStmtExecute iters=1 mode=32"}));
  }
  fake_.logClear();
  command->SetProp(da::prAutoCommit, Variant(false));
  command->Execute(1);
  EXPECT_TRUE(CallsOf(fake_, {"ocom", "OCITransCommit"}).empty());
  // The old style logs no OCIStmtExecute, so its expected list is empty.
  EXPECT_EQ(CallsOf(fake_, {"OCIStmtExecute"}), GetParam() == OCI73 ? Lines{} : Lines{"OCIStmtExecute iters=1 mode=0"});
}

TEST_P(OraCommandTest, ServerErrorsComeAsOracleErrors) {
  auto command = Command("insert into missing values (1)");
  // OraErrorOf gives the server code followed by the message. After the failure the cursor is
  // inactive again, Executing is cleared, and the connection keeps 942 as its last error.
  EXPECT_EQ(OraErrorOf([&] { command->Execute(1); }), "942 ORA-00942: table or view does not exist");
  EXPECT_EQ(command->GetCursorState(), csInactive);
  EXPECT_FALSE(command->Executing);
  EXPECT_EQ(c_.GetLastErrorCode(), 942);
}

TEST_P(OraCommandTest, PreparedStatementsRunAgain) {
  auto command = Command("insert into t(n) values (:n)");
  command->GetOraParam(0)->SetDataType(da::dtInt32);
  // The statement is prepared once, outside the loop. Each Execute reuses that parse, and the
  // cursor stays csExecuted between runs instead of returning to inactive.
  command->Prepare();
  EXPECT_TRUE(command->GetPrepared());
  EXPECT_EQ(command->GetSQLFunctionCode(), fcInsert);
  for (int i = 1; i <= 3; ++i) {
    command->GetOraParam(0)->SetItemAsInteger(1, i);
    command->Execute(1);
    EXPECT_EQ(command->GetCursorState(), csExecuted);
  }
  command->Unprepare();
  EXPECT_EQ(command->GetCursorState(), csInactive);
  // Row(3) reads the last of the three inserts. Only two prepare calls are logged, one for the
  // inserts and one for Row's own block.
  EXPECT_EQ(Row(3), (Lines{"3", "NULL", "NULL", "NULL"}));
  const char* prepare = GetParam() == OCI73 ? "oparse" : "OCIStmtPrepare";
  EXPECT_EQ(CallsOf(fake_, {prepare}).size(), 2u) << "one for the inserts, one for reading back";
}


TEST_P(OraCommandTest, AnUnpreparedInsertIsPreparedBoundExecutedAndUnprepared) {
  auto command = Command("insert into t(n) values (:n)");
  command->GetOraParam(0)->SetValue(Variant(4));
  // Execute on an unprepared command runs the whole cycle itself and ends inactive. The logs below
  // show the order: open or allocate, parse, bind, execute, then commit (old style only) and close
  // or free.
  command->Execute(1);
  EXPECT_EQ(command->GetCursorState(), csInactive);
  EXPECT_EQ(command->GetRowsProcessed(), 1);
  if (GetParam() == OCI73) {
    EXPECT_EQ(CallsOf(fake_, {"oopen", "oparse", "obndrv", "oexn", "ocom", "oclose"}),
              (Lines{"oopen", "oparse sql=insert into t(n) values (:n) defer=0 lng=2", "obndrv name=:n type=3 size=4",
                     "oexn iters=1 rowoff=0", "ocom", "oclose"}));
  } else {
    EXPECT_EQ(CallsOf(fake_, {"OCIHandleAlloc", "OCIStmtPrepare", "OCIBindByName", "OCIStmtExecute", "OCITransCommit",
                              "OCIHandleFree"}),
              (Lines{"OCIHandleAlloc type=4 (stmt)", "OCIStmtPrepare sql=insert into t(n) values (:n)",
                     "OCIBindByName name=:n type=3 size=4", "OCIStmtExecute iters=1 mode=32",
                     "OCIHandleFree type=4 (stmt)"}));
  }
  EXPECT_EQ(fake_.Query("SELECT count(*) FROM t WHERE n = 4"), "1");
}

TEST_P(OraCommandTest, ParseErrorOffsetsPointIntoTheTextAsSet) {
  // For LeadingBlanksAndPairs the text sent is "select\n  x,\n  yy\nfrom t", where offset 14 is
  // the first y. In the text as set, two trimmed blanks and two dropped returns come before it,
  // giving 18. A return inside a literal is kept and a lone return is replaced rather than
  // dropped, so those offsets stay unchanged.
  const struct {
    const char* name;
    const char* sql;
    int reported;  // in the text sent: trimmed, line breaks made single line feeds
    int expected;  // in the text as set
  } cases[] = {
      {"PairDropped", "select x\r\nfrom t", 9, 10},
      {"LeadingBlanksAndPairs", "  select\r\n  x,\r\n  yy\r\nfrom t", 14, 18},
      {"ReturnInsideAString", "select '\r\n' || x from t", 16, 16},
      {"LoneReturnReplaced", "select 1\rfrom t", 9, 9},
      {"BlankLinesBefore", "\r\n\r\nselect", 0, 4},
  };
  for (const auto& c : cases) {
    // Any statement containing "select" fails with error 904 at the offset reported, so every case
    // fails while parsing.
    fake_.script("select", ("error 904 offset=" + std::to_string(c.reported) + " invalid identifier").c_str());
    auto command = Command(c.sql);
    EXPECT_EQ(OraErrorOf([&] { command->Execute(1); }), "904 ORA-00904: invalid identifier") << c.name;
    Variant offset;
    // The error offset property holds the position already mapped back to the text as set.
    command->GetProp(prErrorOffset, offset);
    EXPECT_EQ(offset, Variant(c.expected)) << c.name;
  }
}

// A bind's announced length, read from the stand-in's log.
TEST_P(OraCommandTest, BindLengths) {
  // A case's name, its text, the setup applied to its first parameter, and the type and size the
  // bind must announce.
  struct BindCase {
    const char* name;
    const char* sql;
    std::function<void(TOraParamDesc&)> setup;
    const char* bind;  // the type and size bound
  };
  // Builds the setup for a text parameter of the given direction and room. An empty value leaves
  // item 1 unset, so the parameter carries no text of its own.
  auto text = [](da::TParamType type, int size, const char* value) {
    return [=](TOraParamDesc& p) {
      p.SetDataType(da::dtString);
      p.SetSize(size);
      p.SetParamType(type);
      if (*value) p.SetItemAsString(1, value);
    };
  };
  const char* block = "begin :x := :x; end;";
  // In a block, an output text, an in-out text and an empty input all announce their room plus one
  // (101). An input text, or an in-out one in a query, announces its length plus one (4 for
  // "abc"). A fixed char "ab" gives 3, and raw binds give their room but at most 2000, so 3000
  // becomes 2000.
  const BindCase cases[] = {
      {"InputTextItsLength", block, text(da::ptInput, 100, "abc"), "type=5 size=4"},
      {"OutputTextItsRoom", block, text(da::ptOutput, 100, ""), "type=5 size=101"},
      {"InOutTextInABlockItsRoom", block, text(da::ptInputOutput, 100, "abc"), "type=5 size=101"},
      {"InOutTextInAQueryItsLength", "select :x from dual", text(da::ptInputOutput, 100, "abc"), "type=5 size=4"},
      {"EmptyInputTextItsRoom", block, text(da::ptInput, 100, ""), "type=5 size=101"},
      {"FixedChar", block,
       [](TOraParamDesc& p) {
         p.SetDataType(dtFixedChar);
         p.SetSize(10);
         p.SetParamType(da::ptInput);
         p.SetItemAsString(1, "ab");
       },
       "type=97 size=3"},
      {"UntypedNull", block, [](TOraParamDesc& p) { p.SetNull(true); }, "type=1 size=1"},
      {"Integer", block, [](TOraParamDesc& p) { p.SetValue(Variant(7)); }, "type=3 size=4"},
      {"Float", block, [](TOraParamDesc& p) { p.SetValue(Variant(0.5)); }, "type=4 size=8"},
      {"Date", block, [](TOraParamDesc& p) { p.SetValue(Variant::Date(40000)); }, "type=12 size=7"},
      {"RawItsRoom", block,
       [](TOraParamDesc& p) {
         p.SetDataType(da::dtVarBytes);
         p.SetSize(4);
       },
       "type=23 size=4"},
      {"RawAtMost2000", block,
       [](TOraParamDesc& p) {
         p.SetDataType(da::dtVarBytes);
         p.SetSize(3000);
       },
       "type=23 size=2000"},
  };
  // Every case runs the same block, scripted to succeed, so only the bind line differs between
  // them.
  fake_.script("begin :x := :x; end;", "ok");
  const std::string bind = GetParam() == OCI73 ? "obndrv" : "OCIBindByName";
  const std::string rawBind = GetParam() == OCI73 ? "obndra" : "OCIBindByName";
  for (const BindCase& c : cases) {
    auto command = Command(c.sql);
    c.setup(*command->GetOraParam(0));
    fake_.logClear();
    command->Execute(1);
    // Cases whose name starts with "Raw" expect the raw bind call, which the old style makes
    // through obndra.
    const bool raw = std::string(c.name).rfind("Raw", 0) == 0;
    EXPECT_EQ(CallsOf(fake_, {raw ? rawBind : bind}), Lines{(raw ? rawBind : bind) + " name=:x " + c.bind}) << c.name;
  }
}

TEST_P(OraCommandTest, WideCharactersNeverCutATextAtTheLongestBind) {
  // A 19c server takes 4000 bytes through the handle interface, 2000 through the old one: with
  // 2 bytes per character, 2000 and 1000. A longer text is bound whole all the same: cut, it
  // would be lost data.
  c_.CharLength = 2;
  auto command = Command("insert into t(n, s) values (1, :s)");
  TOraParamDesc* s = command->GetOraParam(0);
  s->SetDataType(da::dtString);
  s->SetSize(3000);
  s->SetParamType(da::ptInput);
  s->SetItemAsString(1, std::string(3000, 'x'));
  command->Execute(1);
  EXPECT_EQ(CallsOf(fake_, {GetParam() == OCI73 ? "obndrv" : "OCIBindByName"}).at(0).substr(GetParam() == OCI73 ? 7 : 14),
            "name=:s type=5 size=3001");
  EXPECT_EQ(fake_.Query("SELECT length(s) FROM t WHERE n = 1"), "3000");
}

TEST_P(OraCommandTest, ParametersWithoutNamesBindByPosition) {
  auto command = Command("insert into t(n, s) values (:1, :2)");
  // The scanned :1 and :2 are discarded, and two unnamed parameters are added in their place.
  // Without names they bind by position, 1 and 2 in the order they were added.
  command->SetProp(da::prParamCheck, Variant(false));
  command->Params.clear();
  command->AddParam()->SetValue(Variant(6));
  command->AddParam()->SetValue(Variant("six"));
  command->Execute(1);
  if (GetParam() == OCI73) {
    EXPECT_EQ(CallsOf(fake_, {"obndrn"}), (Lines{"obndrn pos=1 type=3 size=4", "obndrn pos=2 type=5 size=4"}));
  } else {
    EXPECT_EQ(CallsOf(fake_, {"OCIBindByPos"}), (Lines{"OCIBindByPos pos=1 type=3 size=4", "OCIBindByPos pos=2 type=5 size=4"}));
  }
  EXPECT_EQ(Row(6), (Lines{"6", "six", "NULL", "NULL"}));
}

TEST_P(OraCommandTest, ExplainPlanIsExecutedWithoutBinding) {
  // Only the prefix is scripted. The statement still holds :n, yet no bind call is logged in
  // either style.
  fake_.script("explain plan", "ok");
  auto command = Command("explain plan for select * from t where n = :n");
  command->Execute(1);
  EXPECT_EQ(command->GetSQLFunctionCode(), fcExplain);
  EXPECT_TRUE(CallsOf(fake_, {"obndrv", "OCIBindByName"}).empty());
}

TEST_P(OraCommandTest, RowIdOfTheLastInsert) {
  auto command = Command("insert into t(n) values (5)");
  // With the property on, RowId is filled after the insert. Once it is turned off, the next
  // Execute leaves RowId empty.
  command->SetProp(prFetchRowId, Variant(true));
  command->Execute(1);
  // The stand-in's first row: object 1, file 1, block 0, row 1.
  EXPECT_EQ(command->RowId, "AAAAABAABAAAAAAAAB");
  command->SetProp(prFetchRowId, Variant(false));
  command->Execute(1);
  EXPECT_EQ(command->RowId, "");
}

// The name lambda turns each call style into a readable test name.
INSTANTIATE_TEST_SUITE_P(CallStyles, OraCommandTest, ::testing::Values(OCI80, OCI73),
                         [](const auto& info) { return info.param == OCI73 ? "OldInterface" : "Handles"; });

// Same fixture, instantiated only for the handle style, for features tested there alone.
class OraHandleCommandTest : public OraCommandTest {};

TEST_P(OraHandleCommandTest, DmlArraysRunOncePerItem) {
  auto command = Command("insert into t(n, s) values (:n, :s)");
  TOraParamDesc* n = command->GetOraParam(0);
  TOraParamDesc* s = command->GetOraParam(1);
  n->SetDataType(da::dtInt32);
  s->SetDataType(da::dtString);
  s->SetSize(5);
  // Each parameter holds three items, and Execute(3) inserts one row per item.
  n->SetLength(3);
  s->SetLength(3);
  for (int i = 1; i <= 3; ++i) {
    n->SetItemAsInteger(i, 10 + i);
    s->SetItemAsString(i, "s" + std::to_string(i));
  }
  command->Execute(3);
  Variant rows;
  command->GetProp(prRowsProcessed, rows);
  EXPECT_EQ(rows, Variant(3));
  // Row 12 is the second item: 10 + 2, with text "s2".
  EXPECT_EQ(Row(12), (Lines{"12", "s2", "NULL", "NULL"}));
  EXPECT_EQ(CallsOf(fake_, {"OCIBindArrayOfStruct"}).front(), "OCIBindArrayOfStruct skip=4,2");

  auto shortArray = Command("insert into t(n) values (:n)");
  shortArray->GetOraParam(0)->SetDataType(da::dtInt32);
  // Two items cannot serve three iterations. Execute refuses before running, naming the short
  // parameter in its message.
  shortArray->GetOraParam(0)->SetLength(2);
  EXPECT_EQ(MessageOf([&] { shortArray->Execute(3); }), "n parameter must be array with length 3");
}

TEST_P(OraHandleCommandTest, ADmlArrayOfAThousandRowsIsOneExecution) {
  constexpr int kRows = 1000;
  // Fills n and s with the given number of items, numbered from first + 1. Each s holds "r"
  // followed by the same number.
  auto fill = [](TOCICommand& command, int rows, int first) {
    TOraParamDesc* n = command.GetOraParam(0);
    TOraParamDesc* s = command.GetOraParam(1);
    n->SetDataType(da::dtInt32);
    s->SetDataType(da::dtString);
    s->SetSize(8);
    n->SetLength(rows);
    s->SetLength(rows);
    for (int i = 1; i <= rows; ++i) {
      n->SetItemAsInteger(i, first + i);
      s->SetItemAsString(i, "r" + std::to_string(first + i));
    }
  };
  auto array = Command("insert into t(n, s) values (:n, :s)");
  fill(*array, kRows, 0);
  // The thousand items go through one execute with iters=1000. Each parameter is bound once, so
  // two bind calls are logged.
  array->Execute(kRows);
  EXPECT_EQ(array->GetRowsProcessed(), kRows);
  EXPECT_EQ(CallsOf(fake_, {"OCIStmtExecute"}), Lines{"OCIStmtExecute iters=1000 mode=32"});
  EXPECT_EQ(CallsOf(fake_, {"OCIBindByName"}).size(), 2u);

  fake_.logClear();
  auto single = Command("insert into t(n, s) values (:n, :s)");
  fill(*single, 1, 0);
  single->Prepare();
  // The statement is prepared once, but every single-item Execute binds both parameters again.
  // That makes 2000 bind calls for 1000 executes.
  for (int i = 1; i <= kRows; ++i) {
    single->GetOraParam(0)->SetItemAsInteger(1, kRows + i);
    single->GetOraParam(1)->SetItemAsString(1, "r" + std::to_string(kRows + i));
    single->Execute(1);
  }
  EXPECT_EQ(CallsOf(fake_, {"OCIStmtExecute"}).size(), static_cast<std::size_t>(kRows));
  EXPECT_EQ(CallsOf(fake_, {"OCIBindByName"}).size(), 2u * kRows);
  // The array run inserted 1 to 1000 and the loop inserted 1001 to 2000. Row 1000 is the array's
  // last item, so its text is "r1000".
  EXPECT_EQ(fake_.Query("SELECT count(*) || ' ' || min(n) || ' ' || max(n) FROM t"), "2000 1 2000");
  EXPECT_EQ(fake_.Query("SELECT s FROM t WHERE n = 1000"), "r1000");
}

TEST_P(OraHandleCommandTest, ModesOfExecution) {
  auto query = Command("select n from t");
  // A scrollable query is executed with iters=0 and its own mode value.
  query->SetProp(prScrollable, Variant(true));
  query->Execute(1);
  EXPECT_EQ(CallsOf(fake_, {"OCIStmtExecute"}), Lines{"OCIStmtExecute iters=0 mode=8"});

  auto prepared = Command("select n from t where n = :n");
  prepared->GetOraParam(0)->SetValue(Variant(1));
  // Prepare and BindParams are called by hand so that Exec can be tried alone. Its describe-only
  // mode reaches the execute call with iters=0.
  prepared->Prepare();
  prepared->BindParams();
  fake_.logClear();
  EXPECT_EQ(prepared->Exec(OCI_DESCRIBE_ONLY), OCI_SUCCESS);
  EXPECT_EQ(prepared->GetCursorState(), csBound) << "describing leaves the state as it was";
  EXPECT_EQ(CallsOf(fake_, {"OCIStmtExecute"}), Lines{"OCIStmtExecute iters=0 mode=16"});
}

// Clients before 9 have no text call: the ROWID's text comes from the bytes the descriptor
// holds, and only an 8.1 client knows the logical kind.
TEST_P(OraHandleCommandTest, ClientsBefore9ReadTheRowIdFromTheDescriptor) {
  const struct {
    const char* library;
    const char* logicalKey;
    const char* text;
  } cases[] = {
      {"libclntsh.so.8.1", "", "AAAAABAABAAAAAAAAB"},
      {"libclntsh.so.8.1", "K1", "*SzE"},
      {"libclntsh.so.8.1", "key-of-an-index", "*a2V5LW9mLWFuLWluZGV4"},
      {"libclntsh.so.8.0", "", "AAAAABAABAAAAAAAAB"},
      {"libclntsh.so.8.0", "K1", ""},
  };
  for (const auto& c : cases) {
    // Each round starts a new session on the reloaded library, so table t is created again.
    c_.Disconnect();
    Reload(testing::Variant::Class81, c.library);
    Connect(OCI80);
    ASSERT_EQ(fake_.exec("CREATE TABLE t(n NUMBER(10))"), 0);
    fake_.set("logical_rowid", c.logicalKey);
    auto command = Command("insert into t(n) values (5)");
    command->SetProp(prFetchRowId, Variant(true));
    command->Execute(1);
    EXPECT_EQ(command->RowId, c.text) << c.library << " " << c.logicalKey;
    EXPECT_EQ(fake_.Query("SELECT count(*) FROM t"), "1");
    // A statement that changed no row has no ROWID.
    auto update = Command("update t set n = 6 where n = 99");
    update->SetProp(prFetchRowId, Variant(true));
    update->Execute(1);
    EXPECT_EQ(update->RowId, "") << c.library;
    // Both executes fetched a ROWID descriptor, and none may still be allocated after the round.
    EXPECT_EQ(fake_.liveHandles(OCI_DTYPE_ROWID), 0) << "every descriptor is freed";
  }
}

TEST_P(OraHandleCommandTest, NonBlockingExecutionEndsOnTheMainThread) {
  auto command = Command("insert into t(n) values (9)");
  bool ended = false;
  // The AfterExecute event runs on the main thread and quits its loop. RunUntilQuit therefore
  // returns only once the background run has ended.
  command->SetEventProp(da::prAfterExecute, [&](bool) {
    ended = true;
    main_.quit();
  });
  command->SetProp(prNonBlocking, Variant(true));
  // With NonBlocking on, Execute returns at once and the insert completes on another thread.
  command->Execute(1);
  testsupport::RunUntilQuit(main_, "the execution's end on the main thread");
  EXPECT_TRUE(ended);
  EXPECT_FALSE(command->Executing);
  EXPECT_EQ(Row(9), (Lines{"9", "NULL", "NULL", "NULL"}));

  // Background execution needs a thread-safe session. Without one, Execute raises at once and
  // leaves Executing false.
  c_.ThreadSafety = false;
  EXPECT_EQ(MessageOf([&] { command->Execute(1); }), "Session must be Thread Safety");
  EXPECT_FALSE(command->Executing);
}

INSTANTIATE_TEST_SUITE_P(CallStyles, OraHandleCommandTest, ::testing::Values(OCI80),
                         [](const auto&) { return "Handles"; });

}  // namespace
}  // namespace ora
