// The SQL component over the stand-in: parameters found by name in the text, LOB and timestamp
// parameters that go to the server and come back through the component's own parameters, macros
// cut with the Oracle lexer, and the default session taken by a component without one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dataaccess/DAErrors.h"
#include "oracle/OraError.h"
#include "oracle/values/OraLob.h"
#include "oracle/components/OraQuery.h"
#include "oracle/components/OraSQL.h"
#include "oracle/components/OraSession.h"
#include "tests/oracle/OraComponentFixture.h"

namespace ora {
namespace {

using da::Variant;

class OraSQLComponentTest : public testing::OraComponentTest {
 protected:
  void SetUp() override {
    OraComponentTest::SetUp();
    // The stand-in keeps a LOB's id in its column: a column declared CLOB would make it text.
    ASSERT_EQ(fake_.exec("CREATE TABLE lobs(id NUMBER(10), c LOB);"
                         "CREATE TABLE times(id NUMBER(10), t TIMESTAMP);"),
              0);
  }
};

// Longer than a blob piece, so that it moves in several.
std::string LongText() {
  std::string text(70000, ' ');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = char('a' + (i * 13 + i / 1009) % 26);
  return text;
}

TEST_F(OraSQLComponentTest, AClobParameterGoesAndComesBack) {
  const std::string text = LongText();
  TOraSQL insert;
  insert.SetSession(session_.get());
  insert.SetSQL("insert into lobs(id, c) values (:id, empty_clob()) returning c into :c");
  ASSERT_EQ(insert.Params().Count(), 2);
  insert.ParamByName("id").SetAsInteger(1);
  TOraParam& c = insert.ParamByName("C");
  c.SetDataType(da::ftOraClob);
  c.ParamType = da::ptInput;
  c.SetValue(Variant(text));
  insert.Execute();
  EXPECT_EQ(insert.RowsAffected(), 1);

  fake_.script("select c into :c", "outsql SELECT c AS C FROM lobs WHERE id = 1");
  TOraSQL select;
  select.SetSession(session_.get());
  select.SetSQL("begin select c into :c from lobs where id = 1; end;");
  TOraParam& back = select.ParamByName("c");
  back.SetDataType(da::ftOraClob);
  back.ParamType = da::ptOutput;
  select.Execute();
  EXPECT_EQ(back.AsOraLob()->Size(), text.size());
  EXPECT_TRUE(back.Value().AsString() == text) << "the CLOB read back differs";
}

TEST_F(OraSQLComponentTest, ATimestampParameterGoesAndComesBack) {
  const double when = da::EncodeDateTime({2010, 7, 8, 9, 10, 11, 12});
  TOraSQL insert;
  insert.SetSession(session_.get());
  insert.SetSQL("insert into times values (:id, :t)");
  insert.ParamByName("id").SetAsInteger(1);
  TOraParam& t = insert.ParamByName("t");
  t.SetDataType(da::ftTimeStamp);
  t.SetValue(Variant::Date(when));
  insert.Execute();
  EXPECT_EQ(fake_.Query("SELECT t FROM times WHERE id = 1"), "2010-07-08 09:10:11.012000000");

  fake_.script("into :t", "outsql SELECT t AS T FROM times WHERE id = 1");
  TOraSQL select;
  select.SetSession(session_.get());
  select.SetSQL("begin select t into :t from times where id = 1; end;");
  TOraParam& back = select.ParamByName("t");
  back.SetDataType(da::ftTimeStamp);
  back.ParamType = da::ptOutput;
  EXPECT_TRUE(back.IsNull());
  select.Execute();
  EXPECT_FALSE(back.IsNull());
  EXPECT_DOUBLE_EQ(back.AsDateTime(), when);  // milliseconds survive
}

TEST_F(OraSQLComponentTest, ATextParameterWithoutSizeBindsTheLongestString) {
  const std::string answer = "out R=" + std::string(3000, 'x');
  fake_.script("begin :r := ", answer.c_str());
  TOraSQL block;
  block.SetSession(session_.get());
  block.SetSQL("begin :r := rpad('x', 3000, 'x'); end;");
  TOraParam& r = block.ParamByName("r");
  r.SetDataType(da::ftString);
  r.ParamType = da::ptOutput;
  block.Execute();
  EXPECT_EQ(r.AsString(), std::string(3000, 'x'));
}

TEST_F(OraSQLComponentTest, MacrosAreCutWithTheOracleLexer) {
  TOraSQL sql;
  sql.SetSession(session_.get());
  // "#" and "$" belong to Oracle names: the macro's name is the whole of T$NAME.
  sql.SetSQL("insert into &T$NAME (id) values (:id)");
  ASSERT_NE(sql.FindMacro("T$NAME"), nullptr);
  sql.MacroByName("T$NAME").SetValue("lobs");
  sql.ParamByName("id").SetAsInteger(5);
  sql.Execute();
  EXPECT_EQ(fake_.Query("SELECT count(*) FROM lobs WHERE id = 5"), "1");
}

TEST_F(OraSQLComponentTest, WithoutASessionTheDefaultSessionRuns) {
  TOraSQL sql;  // no session: session_ is the default one
  ASSERT_EQ(DefaultSession(), session_.get());
  sql.SetSQL("insert into lobs(id) values (:id)");
  sql.ParamByName("id").SetAsInteger(9);
  sql.Execute();
  EXPECT_TRUE(session_->Connected());
  EXPECT_EQ(fake_.Query("SELECT count(*) FROM lobs WHERE id = 9"), "1");
  DefaultSessionFallback = false;
  TOraSQL alone;
  alone.SetSQL("insert into lobs(id) values (1)");
  EXPECT_THROW(alone.Execute(), da::EDatabaseError);
  DefaultSessionFallback = true;
}

// A PL/SQL index-by table read back through each component that runs a block, on both client
// interfaces: the value ends at the count the server returned, whatever the table held before.
struct OutTableCase {
  const char* name;
  bool oldInterface;
  bool query;  // through a query's ExecSQL rather than the SQL component
};

void PrintTo(const OutTableCase& c, std::ostream* os) { *os << c.name; }

class OutTableTest : public OraSQLComponentTest, public ::testing::WithParamInterface<OutTableCase> {
 protected:
  void SetUp() override {
    OraSQLComponentTest::SetUp();
    if (GetParam().oldInterface) {
      Reload(testing::Variant::WithOldInterface);
      session_->Options().SetUseOCI7(true);
    }
    // The block answers the items of a comma-separated text, in order; none for no text.
    fake_.script("split_items",
                 "outsql SELECT CASE WHEN coalesce(:S, '') = '' THEN json_array() ELSE (SELECT "
                 "json_group_array(value) FROM (SELECT value FROM json_each('[\"' || replace(:S, ',', '\",\"') || "
                 "'\"]') ORDER BY key)) END AS T");
    query_->SetSession(session_.get());
    query_->SetSQL(kBlock);
    sql_->SetSession(session_.get());
    sql_->SetSQL(kBlock);
  }
  void TearDown() override {
    query_.reset();
    sql_.reset();
    OraSQLComponentTest::TearDown();
  }
  TOraParams& Params() { return GetParam().query ? query_->Params() : sql_->Params(); }
  // Runs the block over the text and gives the table's items as the component shows them.
  std::vector<std::string> Run(const std::string& text) {
    Params().ParamByName("s").SetValue(Variant(text));
    if (GetParam().query) {
      query_->ExecSQL();
    } else {
      sql_->Execute();
    }
    const TOraParam& t = Params().ParamByName("t");
    std::vector<std::string> items;
    const Variant value = t.Value();
    if (!value.IsArray()) return {"(not an array: " + value.AsString() + ")"};
    for (int i = value.ArrayLowBound(); i <= value.ArrayHighBound(); ++i)
      items.push_back(value.ArrayItem(i).IsNull() ? "(null)" : value.ArrayItem(i).AsString());
    EXPECT_EQ(t.Length(), static_cast<int>(items.size()));
    return items;
  }
  void Table(da::TParamType direction, int length) {
    TOraParam& t = Params().ParamByName("t");
    t.SetDataType(da::ftString);
    t.Size = 10;
    t.ParamType = direction;
    t.SetTable(true);
    t.SetLength(length);
  }

  static constexpr const char* kBlock = "begin split_items(:s, :t); end;";
  std::unique_ptr<TOraQuery> query_ = std::make_unique<TOraQuery>();
  std::unique_ptr<TOraSQL> sql_ = std::make_unique<TOraSQL>();
};

using Items = std::vector<std::string>;

TEST_P(OutTableTest, AnOutputTableEndsAtTheServersCountAndKeepsItsRoom) {
  Table(da::ptOutput, 5);
  EXPECT_EQ(Run("p,q,r"), (Items{"p", "q", "r"}));
  EXPECT_EQ(Run("z"), (Items{"z"})) << "nothing of the call before";
  EXPECT_EQ(Run("a,b,c,d,e"), (Items{"a", "b", "c", "d", "e"})) << "the room asked for stays";
}

TEST_P(OutTableTest, AnInOutTableShowsOnlyWhatTheServerReturned) {
  Table(da::ptInputOutput, 3);
  TOraParam& t = Params().ParamByName("t");
  t.SetItemValue(1, Variant("a"));
  t.SetItemValue(3, Variant("old"));
  EXPECT_EQ(Run("x,yy"), (Items{"x", "yy"}));
  // None come back, and the empty table still binds as a table, with room for one.
  EXPECT_EQ(Run(""), Items{});
  EXPECT_EQ(Run("b"), (Items{"b"}));
}

INSTANTIATE_TEST_SUITE_P(Readers, OutTableTest,
                         ::testing::Values(OutTableCase{"SQL", false, false}, OutTableCase{"Query", false, true},
                                           OutTableCase{"OldInterfaceSQL", true, false},
                                           OutTableCase{"OldInterfaceQuery", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ora
