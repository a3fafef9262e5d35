// Data sources and links: what a link hears from its dataset, controls disabled and enabled
// again, circular links, either side destroyed first, master/detail over both test drivers, and
// what a driver's dataset builds on: nested datasets told of their parent's moves, field classes
// of its own, object view with type names, and the exception display.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dataaccess/DBObject.h"
#include "dataaccess/MemDS.h"
#include "dataaccess/RecordBuffer.h"
#include "platform/Dialogs.h"
#include "tests/dataaccess/DriverKinds.h"
#include "tests/dataaccess/TextObject.h"
#include "tests/support/ScopedDataAccessServices.h"

namespace da {
namespace {

using Log = std::vector<std::string>;

// Rows with ID 1 .. n at the end of an open dataset.
void AppendIds(TDataSet& ds, int n) {
  // Each row is posted before the next Append starts another, so n = 3 leaves IDs 1, 2, 3 in that
  // order.
  for (int i = 1; i <= n; ++i) {
    ds.Append();
    ds.FieldByName("ID").SetAsInteger(i);
    ds.Post();
  }
}

// A link that writes down what it hears.
class RecordingLink : public TDataLink {
 public:
  // Notifications in the order they arrive. The tests compare the whole log at once and clear it
  // between phases.
  Log heard;

 protected:
  void ActiveChanged() override { heard.push_back(Active() ? "active" : "inactive"); }
  void EditingChanged() override { heard.push_back(Editing() ? "editing" : "browsing"); }
  void DataSetChanged() override { heard.push_back("changed"); }
  void DataSetScrolled(int distance) override { heard.push_back("scrolled " + std::to_string(distance)); }
  // A change not tied to one field comes with a null field, logged as "-"; after Edit the test
  // expects "record -" before "record NAME".
  void RecordChanged(TField* field) override { heard.push_back("record " + (field ? field->FieldName() : "-")); }
  void UpdateData() override { heard.push_back("update data"); }
};

class LinkFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    TMemData& d = ds.Data();
    d.AutoInitFields = false;
    d.AddField("ID", dtInt32);
    d.AddField("NAME", dtString, 10);
    d.InitFields();
    ds.Open();
    AppendIds(ds, 3);
    ds.First();
    // The rows are appended and First is called before the link is attached, so the log starts
    // with only "active" and no append events.
    link.SetDataSource(&source);  // the rows live in the store: it stays open
  }
  // Declaration order matters: ds must exist before source is built on it. Destruction runs in
  // reverse, so link goes first, then source, then ds.
  TMemDataSet ds;
  TDataSource source{&ds};
  RecordingLink link;
};

TEST_F(LinkFixture, ALinkHearsOpeningMovesEditsAndClosing) {
  ds.Next();
  ds.Prior();
  ds.Last();
  // "active" comes from SetDataSource in SetUp. Next and Prior report their distance as 1 and -1.
  // Last is logged as a whole change, not as a scroll.
  EXPECT_EQ(link.heard, (Log{"active", "scrolled 1", "scrolled -1", "changed"}));
  link.heard.clear();
  ds.Edit();
  ds.FieldByName("NAME").SetAsString("x");
  ds.Post();
  // Edit gives "editing" and a whole-record change; the NAME write names its field; Post asks for
  // "update data", then goes back to "browsing" with one "changed".
  EXPECT_EQ(link.heard, (Log{"editing", "record -", "record NAME", "update data", "browsing", "changed"}));
  link.heard.clear();
  source.SetEnabled(false);  // a disabled source passes nothing on
  ds.Next();
  ds.Edit();
  // Turning the source off made the link hear "inactive". The Next and Edit after it pass nothing
  // on.
  EXPECT_EQ(link.heard, (Log{"inactive"}));
  ds.Cancel();
  source.SetEnabled(true);
  ds.Close();
  // The log was not cleared, so the earlier "inactive" is still first. Cancel is not heard,
  // enabling gives "active", and Close gives "inactive".
  EXPECT_EQ(link.heard, (Log{"inactive", "active", "inactive"}));
}

TEST_F(LinkFixture, DisabledControlsHearOneChangeWhenTheLastEnableComes) {
  link.heard.clear();
  // Disabling is counted. With two disables, the first EnableControls still holds everything back,
  // and only the second gives one "changed" for all the moves and the edit.
  ds.DisableControls();
  ds.DisableControls();
  ds.Next();
  ds.Edit();
  ds.FieldByName("NAME").SetAsString("y");
  ds.Post();
  ds.Last();
  ds.EnableControls();
  EXPECT_TRUE(link.heard.empty());
  EXPECT_TRUE(ds.ControlsDisabled());
  ds.EnableControls();
  EXPECT_EQ(link.heard, (Log{"changed"}));
  EXPECT_FALSE(ds.ControlsDisabled());
  // Once the count is back to zero, an extra EnableControls sends nothing more.
  ds.EnableControls();  // one too many changes nothing
  EXPECT_EQ(link.heard.size(), 1u);

  // A state change held back is told as well.
  link.heard.clear();
  ds.DisableControls();
  ds.Close();
  // A Close made while controls were disabled is told as "inactive", not as "changed".
  ds.EnableControls();
  EXPECT_EQ(link.heard, (Log{"inactive"}));
}

// A dataset whose master is another's source.
class DetailDataSet : public TMemDataSet {
 public:
  TDataSource* Master = nullptr;
  // A null Master ends the master chain. IsLinkedTo walks the chain through this override.
  TDataSource* GetDataSource() const override { return Master; }
};

TEST(DataSources, CircularLinksAreSeenThroughTheMasterChain) {
  DetailDataSet a, b, c;
  TDataSource sa(&a), sb(&b), sc(&c);
  b.Master = &sa;
  c.Master = &sb;
  // Starting from sc's dataset c, the walk goes c to b (master sb) to a (master sa), which is the
  // dataset asked, so the answer is true.
  EXPECT_TRUE(a.IsLinkedTo(&sc));  // c -> b -> a
  EXPECT_TRUE(c.IsLinkedTo(&sc));
  // sa's dataset a has no master yet, so the walk from a never reaches c.
  EXPECT_FALSE(c.IsLinkedTo(&sa));
  a.Master = &sc;  // a circle: still answered
  // After a's master is set to sc, a, b and c form a loop. The test expects an answer and not an
  // endless walk.
  EXPECT_TRUE(b.IsLinkedTo(&sa));
  EXPECT_FALSE(a.IsLinkedTo(nullptr));
}

TEST(DataSources, EitherSideMayGoFirst) {
  auto ds = std::make_unique<TMemDataSet>();
  auto source = std::make_unique<TDataSource>(ds.get());
  RecordingLink link;
  link.SetDataSource(source.get());
  // With the dataset destroyed first, the source is left with a null DataSet.
  ds.reset();
  EXPECT_EQ(source->DataSet(), nullptr);
  // With the source destroyed next, the link is left with no source and inactive.
  source.reset();
  EXPECT_EQ(link.DataSource(), nullptr);
  EXPECT_FALSE(link.Active());

  TMemDataSet other;
  {
    TDataSource s(&other);
    RecordingLink l;
    l.SetDataSource(&s);
  }
  EXPECT_TRUE(other.DataSources().empty());
}

// The detail side of master/detail: the detail follows the master's DEPTNO.
class DeptLink : public TDetailDataLink {
 public:
  // detail_ is held by reference, so the detail dataset must outlive the link.
  explicit DeptLink(testing::DriverDataSet& detail) : detail_(detail) {}
  TDataSet* DetailDataSet() const override { return &detail_; }
  int Refreshes = 0;

 protected:
  void ActiveChanged() override { Follow(); }
  void RecordChanged(TField* field) override {
    // Only whole-record changes (null field) make the detail follow; edits of single master fields
    // do not.
    if (!field) Follow();
  }

 private:
  void Follow() {
    // Nothing is refreshed until both the link and the detail dataset are active.
    if (!Active() || !detail_.Active()) return;
    // The master's DEPTNO becomes the detail command's first parameter (DEPT). Refresh then runs
    // the detail query again with it.
    detail_.RecordSet().GetCommand()->GetParam(0)->SetValue(DataSet()->FieldByName("DEPTNO").AsVariant());
    ++Refreshes;
    detail_.Refresh();
  }
  testing::DriverDataSet& detail_;
};

class MasterDetail : public ::testing::TestWithParam<testing::DriverKind> {
 protected:
  std::vector<int> DetailIds() {
    std::vector<int> ids;
    for (detail.First(); !detail.Eof(); detail.Next()) ids.push_back(detail.FieldByName("ID").AsInteger());
    return ids;
  }
  testing::DriverDb db{GetParam()};
  testing::DriverDataSet master{db}, detail{db};
};
INSTANTIATE_TEST_SUITE_P(Drivers, MasterDetail, testing::kAllDrivers, testing::DriverName);

TEST_P(MasterDetail, TheDetailFollowsTheMastersRecordAndWaitsWhileControlsAreDisabled) {
  master.SetSQL("select * from dept");
  detail.SetSQL("select * from emp where dept = :DEPT");
  TParamDesc* dept = detail.RecordSet().GetCommand()->AddParam();
  dept->SetName("DEPT");
  dept->SetParamType(ptInput);
  // 10 is the starting value, so the detail opens before any master exists and finds nobody.
  dept->SetValue(Variant(10));
  detail.Open();
  EXPECT_TRUE(DetailIds().empty());

  TDataSource source(&master);
  DeptLink link(detail);
  link.SetDataSource(&source);
  master.Open();
  // Opening the master activates the link, and ActiveChanged gives the first refresh.
  EXPECT_EQ(link.Refreshes, 1);
  EXPECT_TRUE(DetailIds().empty());  // department 10 has no one
  master.Next();
  EXPECT_EQ(DetailIds(), (std::vector<int>{1, 4}));
  master.Next();
  EXPECT_EQ(DetailIds(), (std::vector<int>{2, 3}));
  // The open plus two master moves give three refreshes.
  EXPECT_EQ(link.Refreshes, 3);

  master.DisableControls();
  master.First();
  master.Next();
  // Moves made while controls are disabled do not reach the link.
  EXPECT_EQ(link.Refreshes, 3);
  master.EnableControls();
  // Enabling again gives exactly one refresh, for the record the master now stands on (the second
  // one), so the detail shows IDs 1 and 4.
  EXPECT_EQ(link.Refreshes, 4);
  EXPECT_EQ(DetailIds(), (std::vector<int>{1, 4}));
}

// A dataset that counts the parent moves it is told of.
class NestedDataSet : public TMemDataSet {
 public:
  int ParentScrolls = 0;
  void DataEvent(TDataEvent event, std::intptr_t info) override {
    if (event == deParentScroll) ++ParentScrolls;
    // The move is counted, then passed to the base class so its normal handling still runs.
    TMemDataSet::DataEvent(event, info);
  }
};

TEST(NestedDataSets, AnOpenNestedDatasetHearsItsParentMove) {
  TMemDataSet parent;
  TMemData& d = parent.Data();
  d.AutoInitFields = false;
  d.AddField("ID", dtInt32);
  d.AddField("LINES", dtTable);
  d.InitFields();
  parent.Open();
  AppendIds(parent, 2);
  auto* field = dynamic_cast<TDataSetField*>(&parent.FieldByName("LINES"));
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->Text(), "(DataSet)");

  NestedDataSet nested;
  nested.Data().AutoInitFields = false;
  nested.Data().AddField("LINE", dtInt32);
  nested.Data().InitFields();
  // Binding the nested dataset to the field registers it with both the field and the parent.
  nested.SetDataSetField(field);
  EXPECT_EQ(field->NestedDataSet(), &nested);
  ASSERT_EQ(parent.NestedDataSets().size(), 1u);
  parent.First();
  EXPECT_EQ(nested.ParentScrolls, 0);  // a closed nested dataset is not told
  nested.Open();
  parent.Next();
  parent.First();
  // Only the two moves made after nested.Open() are counted.
  EXPECT_EQ(nested.ParentScrolls, 2);

  // Closing the parent removes its fields, which also clears the nested dataset's link to its
  // field.
  parent.Close();  // its fields go, and the nested dataset loses its field
  EXPECT_EQ(nested.DataSetField(), nullptr);
  EXPECT_TRUE(parent.NestedDataSets().empty());
}

// A field class of a driver's own: shows its value in brackets.
class BracketField : public TField {
 public:
  using TField::TField;
  // Only the display is bracketed; AsString still returns the plain value, so "42" shows as
  // "[42]".
  std::string Text() const override { return "[" + AsString() + "]"; }
};

class OwnFieldsDataSet : public TMemDataSet {
 public:
  TFieldClass GetFieldClass(TFieldType type) const override {
    // dtInt32 fields come out as ftInteger and get BracketField. Every other type is left to the
    // base class, so NAME stays an ordinary field.
    if (type == ftInteger) return [](TDataSet& ds, const TFieldDef& def) -> std::unique_ptr<TField> {
        return std::make_unique<BracketField>(ds, def);
      };
    return TMemDataSet::GetFieldClass(type);
  }
};

TEST(FieldClasses, ADatasetMakesItsFieldsOfTheClassesItNames) {
  OwnFieldsDataSet ds;
  ds.Data().AutoInitFields = false;
  ds.Data().AddField("ID", dtInt32);
  ds.Data().AddField("NAME", dtString, 5);
  ds.Data().InitFields();
  ds.Open();
  ds.Append();
  ds.FieldByName("ID").SetAsInteger(42);
  ds.FieldByName("NAME").SetAsString("abc");
  ds.Post();
  EXPECT_NE(dynamic_cast<BracketField*>(&ds.FieldByName("ID")), nullptr);
  EXPECT_EQ(dynamic_cast<BracketField*>(&ds.FieldByName("NAME")), nullptr);
  EXPECT_EQ(ds.FieldByName("ID").Text(), "[42]");
  EXPECT_EQ(ds.FieldByName("NAME").Text(), "abc");
}

using testing::TextObject;

TEST(ObjectView, ObjectFieldsGetChildFieldsAndTheNamesOfTheirTypes) {
  auto* geo = new TObjectType("GEO_T", dtObject);
  geo->AddAttribute("LAT", dtFloat);
  auto* tags = new TObjectType("TAGS_T", dtArray);
  tags->Size = 2;
  tags->AddAttribute("ELEMENT", dtObject).SetObjectType(geo);
  auto* addr = new TObjectType("ADDR_T", dtObject);
  addr->AddAttribute("CITY", dtString).Length = 20;
  addr->AddAttribute("POS", dtObject).SetObjectType(geo);
  addr->AddAttribute("TAGS", dtArray).SetObjectType(tags);
  // The references made by new are given up here for geo and tags. The test keeps using these
  // types only through addr.
  geo->Release();
  tags->Release();

  for (bool sparse : {false, true}) {
    TMemDataSet ds;
    ds.ObjectView = true;
    ds.SparseArrays = sparse;
    TMemData& d = ds.Data();
    d.AutoInitFields = false;
    TFieldDesc& o = d.AddField("O", dtObject);
    o.SetObjectType(addr);
    // The object's attributes are added as fields under O before InitFields lays out the record.
    d.InitObjectFields(addr, &o);
    d.InitFields();
    d.Open();
    std::unique_ptr<std::uint8_t[]> rec(d.AllocRecBuf());
    // The buffer is zeroed before InitRecord, so every byte has a known value.
    std::memset(rec.get(), 0, d.RecordSize());
    d.InitRecord(rec.get());
    auto* value = new TextObject();
    value->Values = {{"CITY", "Oslo"}};
    WritePointer(rec.get() + o.Offset, value);
    d.SetNull(1, rec.get(), false);
    d.AppendRecord(rec.get());
    ds.Open();

    TField& field = ds.FieldByName("O");
    EXPECT_EQ(field.ObjectType, "ADDR_T");
    ASSERT_EQ(field.ChildFieldCount(), 3);
    TField& city = field.ChildFields(0);
    EXPECT_EQ(city.FieldName(), "CITY");
    EXPECT_EQ(city.ParentField(), &field);
    EXPECT_EQ(city.AsString(), "Oslo");  // read through the object in the record
    EXPECT_TRUE(field.ChildFields(1).ChildFields(0).IsNull());
    EXPECT_EQ(field.ChildFields(1).ObjectType, "GEO_T");
    TField& tagList = field.ChildFields(2);
    EXPECT_EQ(tagList.ObjectType, "TAGS_T");
    ASSERT_EQ(tagList.ChildFieldCount(), 2);
    // Array elements get an object type name only when SparseArrays is on.
    EXPECT_EQ(tagList.ChildFields(1).ObjectType, sparse ? "GEO_T" : "");  // elements with sparse arrays only
    ds.Close();
    d.Close();
    // The record's object is released only after both the dataset and the data are closed.
    value->Release();
  }
  addr->Release();
}

TEST(ExceptionDisplay, TheApplicationHandlerSeesTheErrorAndTheSilentAbortNothing) {
  std::vector<std::string> seen;
  DataAccessServices recording;
  // The handler only records the message text, so the test can check what reached the application.
  recording.handleException = [&seen](const std::exception& e) { seen.emplace_back(e.what()); };
  const testsupport::ScopedDataAccessServices services(std::move(recording));
  TMemDataSet ds;
  try {
    throw EDatabaseError("refused");
  } catch (...) {
    ds.InternalHandleException();
  }
  try {
    throw EAbort();
  } catch (...) {
    ds.InternalHandleException();
  }
  // With no exception in flight, there is nothing to pass to the handler.
  ds.InternalHandleException();  // outside a handler: nothing to show
  // Only the database error reached the handler; EAbort was passed over silently.
  EXPECT_EQ(seen, (std::vector<std::string>{"refused"}));
}

// Without the application's handler the error goes back to the caller: a library without windows
// opens no box of its own.
TEST(ExceptionDisplay, WithoutAHandlerTheCallerGetsTheErrorAndNoBoxOpens) {
  plat::ScriptedDialogs dialogs;
  plat::SetDialogs(&dialogs);
  // An empty DataAccessServices has no handleException, so there is no application handler.
  const testsupport::ScopedDataAccessServices none(DataAccessServices{});
  TMemDataSet ds;
  std::string raised;
  try {
    try {
      throw EDatabaseError("refused");
    } catch (...) {
      // Without a handler, the error is thrown again to the outer catch.
      ds.InternalHandleException();
    }
  } catch (const EDatabaseError& e) {
    raised = e.what();
  }
  try {
    throw EAbort();
  } catch (...) {
    EXPECT_NO_THROW(ds.InternalHandleException()) << "the silent abort stays silent";
  }
  plat::SetDialogs(nullptr);
  EXPECT_EQ(raised, "refused");
  // The message after << is built only on failure, when the log is not empty, so front() is read
  // only then.
  EXPECT_TRUE(dialogs.Log().empty()) << dialogs.Log().front().text;
}

}  // namespace
}  // namespace da
