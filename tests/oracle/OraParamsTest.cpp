// The Oracle parameters: value objects that follow the type, PL/SQL tables, DML arrays, and the
// mapping between the record store's data types and field types.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "dataaccess/Blob.h"
#include "dataaccess/DAErrors.h"
#include "foundation/objects/OlvStringList.h"
#include "oracle/values/OraDateTime.h"
#include "oracle/OraError.h"
#include "oracle/values/OraLob.h"
#include "oracle/values/OraObject.h"
#include "oracle/components/OraParams.h"

namespace ora {
namespace {

using da::Variant;

// Each SetDataType call decides the value object: a CLOB type gets a LOB object, an interval type
// gets an interval object, and both start NULL. SetSubDataType(stOraBlob) turns a CLOB parameter
// into ftOraBlob.
TEST(OraParam, TheValueObjectFollowsTheType) {
  TOraParam p;
  p.SetDataType(da::ftOraClob);
  ASSERT_NE(p.AsOraLob(), nullptr);
  p.SetValue(Variant("text of the clob"));
  EXPECT_EQ(p.Value().AsString(), "text of the clob");
  EXPECT_FALSE(p.IsNull());
  // Switched to a text the LOB goes; switched back there is a new, empty one.
  p.SetDataType(da::ftString);
  EXPECT_EQ(p.Object(), nullptr);
  p.SetDataType(da::ftOraClob);
  ASSERT_NE(p.AsOraLob(), nullptr);
  EXPECT_TRUE(p.IsNull());
  EXPECT_EQ(p.AsOraLob()->Size(), 0u);
  p.SetSubDataType(stOraBlob);
  EXPECT_EQ(p.DataType(), da::ftOraBlob);
  p.SetDataType(ftIntervalDS);
  EXPECT_NE(p.AsInterval(), nullptr);
  EXPECT_TRUE(p.IsNull());
}

// An empty text counts as NULL, but a text of one character does not.
TEST(OraParam, AnEmptyTextIsNull) {
  TOraParam p;
  p.SetAsString("");
  EXPECT_TRUE(p.IsNull());
  p.SetAsString("x");
  EXPECT_FALSE(p.IsNull());
}

// Length is the DML array length, and a plain value counts as its item 1. Here SetLength(3) keeps
// 5 as item 1 and leaves items 2 and 3 empty. Items are numbered from 1, so ItemValue(0) throws.
TEST(OraParam, DmlArrayLengthKeepsTheFirstValue) {
  TOraParam p;
  p.SetAsInteger(5);
  EXPECT_EQ(p.Length(), 1);
  p.SetLength(3);
  EXPECT_EQ(p.Length(), 3);
  EXPECT_EQ(p.ItemValue(1).AsInteger(), 5);
  EXPECT_TRUE(p.ItemValue(2).IsEmpty());
  EXPECT_TRUE(p.ItemValue(3).IsEmpty());
  p.SetItemValue(5, Variant(9));  // beyond Length: it grows
  EXPECT_EQ(p.Length(), 5);
  EXPECT_EQ(p.ItemValue(5).AsInteger(), 9);
  // Shrinking to one element makes item 1 the plain Value again.
  p.SetLength(1);
  EXPECT_EQ(p.Value().AsInteger(), 5);
  EXPECT_THROW(p.ItemValue(0), da::EDatabaseError);
}

// Arrays and PL/SQL tables are refused for a parameter with no type, and the message names the
// parameter. They are also refused for a Boolean parameter. A string parameter may become a table
// and grow.
TEST(OraParam, ArraysOnlyForSimpleTypes) {
  TOraParam unknown;
  unknown.Name = "P";
  try {
    unknown.SetLength(2);
    FAIL() << "no error";
  } catch (const da::EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Unknown type of parameter P.");
  }
  TOraParam flag;
  flag.SetAsBoolean(true);
  // For a Boolean parameter, both SetLength(2) and SetTable(true) throw.
  EXPECT_THROW(flag.SetLength(2), da::EDatabaseError);
  EXPECT_THROW(flag.SetTable(true), da::EDatabaseError);
  TOraParam text;
  text.SetAsString("a");
  text.SetTable(true);
  text.SetLength(2);
  text.SetItemValue(2, Variant("b"));
  text.SetTable(false);  // a table value gives way to its first element
  EXPECT_EQ(text.Value().AsString(), "a");
}

// Assign from another Oracle parameter copies the type and value and shares the same value object
// pointer. Assign from a plain da::TParam takes its name, direction and value.
TEST(OraParam, AssignSharesTheValueObjectAndCopiesTheValue) {
  TOraParam source;
  source.Name = "DOC";
  source.SetDataType(da::ftMemo);
  source.SetValue(Variant("memo text"));
  TOraParam copy;
  copy.Assign(source);
  EXPECT_EQ(copy.DataType(), da::ftMemo);
  EXPECT_EQ(copy.Object(), source.Object());
  EXPECT_EQ(copy.Value().AsString(), "memo text");
  da::TParam plain("N", da::ftInteger, da::ptInput);
  plain.SetValue(Variant(42));
  TOraParam fromPlain;
  fromPlain.Assign(plain);
  EXPECT_EQ(fromPlain.Name, "N");
  EXPECT_EQ(fromPlain.ParamType, da::ptInput);
  EXPECT_EQ(fromPlain.AsInteger(), 42);
}

// Each pair is checked in both directions, so these types convert to each other without loss. The
// failing row's value is streamed into the message.
TEST(OraTypeMapping, OracleTypesMapBothWays) {
  struct Row {
    da::TDataType data;
    da::TFieldType field;
  };
  for (Row r : {Row{dtCursor, da::ftCursor}, Row{dtOraBlob, da::ftOraBlob}, Row{dtOraClob, da::ftOraClob},
                Row{dtBFile, ftBFile}, Row{dtLabel, ftLabel}, Row{dtFixedChar, da::ftFixedChar},
                Row{dtTimeStamp, da::ftTimeStamp}, Row{dtTimeStampTZ, ftTimeStampTZ},
                Row{dtTimeStampLTZ, ftTimeStampLTZ}, Row{dtIntervalYM, ftIntervalYM}, Row{dtIntervalDS, ftIntervalDS},
                Row{da::dtInt32, da::ftInteger}, Row{da::dtFloat, da::ftFloat}}) {
    EXPECT_EQ(OraDataTypeToFieldType(r.data), r.field) << r.data;
    EXPECT_EQ(OraFieldTypeToDataType(r.field), r.data) << int(r.field);
  }
  // The undefined data type has no field type and maps to ftUnknown.
  EXPECT_EQ(OraDataTypeToFieldType(dtUndefined), da::ftUnknown);
}

// Every way the list gains parameters gives Oracle ones (the list's accessors cast to them), each
// with what it was made with, and an Oracle type's value object from the start.
TEST(OraParams, MakesOracleParameters) {
  // The plain list holds the same two parameters as the CreateParam way, so both ways are held to
  // one set of expectations.
  da::TParams plain;
  plain.CreateParam(da::ftOraClob, "DOC", da::ptInput);
  plain.CreateParam(da::ftInteger, "N", da::ptOutput).SetValue(Variant(42));
  struct Way {
    const char* how;
    std::function<void(TOraParams&)> make;
  };
  const Way ways[] = {
      {"CreateParam",
       [](TOraParams& p) {
         p.CreateParam(da::ftOraClob, "DOC", da::ptInput);
         p.CreateParam(da::ftInteger, "N", da::ptOutput).SetValue(Variant(42));
       }},
      {"Assign from a plain list", [&](TOraParams& p) { p.Assign(plain); }},
  };
  // Each way fills a fresh list, and SCOPED_TRACE names the way in any failure.
  for (const Way& way : ways) {
    SCOPED_TRACE(way.how);
    TOraParams params;
    way.make(params);
    ASSERT_EQ(params.Count(), 2);
    for (int i = 0; i < params.Count(); ++i)
      ASSERT_NE(dynamic_cast<TOraParam*>(&params.da::TParams::Items(i)), nullptr) << "parameter " << i;
    // Lookup by "doc" finds "DOC", so names match regardless of case.
    TOraParam& doc = params.ParamByName("doc");
    EXPECT_EQ(doc.Name, "DOC");
    EXPECT_EQ(doc.DataType(), da::ftOraClob);
    EXPECT_EQ(doc.ParamType, da::ptInput);
    EXPECT_NE(doc.AsOraLob(), nullptr) << "the CLOB's value object";
    TOraParam& n = params.ParamByName("N");
    EXPECT_EQ(n.DataType(), da::ftInteger);
    EXPECT_EQ(n.ParamType, da::ptOutput);
    EXPECT_EQ(n.AsInteger(), 42);
  }
  TOraParams parsed;
  // With true as the second argument, ParseSQL replaces each :name by "?" and adds one parameter
  // per name. A quoted name keeps its space and its case but loses its quotes.
  EXPECT_EQ(parsed.ParseSQL("update t set a = :A where b = :\"b x\"", true), "update t set a = ? where b = ?");
  ASSERT_EQ(parsed.Count(), 2);
  for (int i = 0; i < parsed.Count(); ++i)
    EXPECT_NE(dynamic_cast<TOraParam*>(&parsed.da::TParams::Items(i)), nullptr) << "parsed parameter " << i;
  EXPECT_EQ(parsed.Items(1).Name, "b x");
  // Typing a parsed parameter as ftOraBlob gives it a LOB object at once.
  parsed.Items(0).SetDataType(da::ftOraBlob);
  EXPECT_NE(parsed.ParamByName("a").AsOraLob(), nullptr);
}

}  // namespace
}  // namespace ora

namespace ora {
namespace {

// A parameter of unknown type becomes what it is asked for; a typed one gives only its own kind.
struct AsCase {
  const char* name;
  // Calls one accessor and returns its object as void*, so the objects of different kinds can be
  // compared alike.
  std::function<void*(TOraParam&)> as;
  // The type an untyped parameter takes on the first call.
  da::TFieldType becomes;
  da::TFieldType otherFitting;  // a type the accessor also serves (ftUnknown: none)
};

class OraParamAs : public ::testing::TestWithParam<AsCase> {};

TEST_P(OraParamAs, UnknownTakesTheTypeAndOthersGiveNothing) {
  const AsCase& c = GetParam();
  TOraParam p;
  void* object = c.as(p);
  EXPECT_EQ(p.DataType(), c.becomes);
  ASSERT_NE(object, nullptr);
  // A second call returns the object already made, not a new one.
  EXPECT_EQ(object, c.as(p)) << "asked again, the same object";

  TOraParam text;
  text.SetDataType(da::ftString);
  // A string parameter gets nullptr back, and its type is left unchanged.
  EXPECT_EQ(c.as(text), nullptr);
  EXPECT_EQ(text.DataType(), da::ftString);

  if (c.otherFitting != da::ftUnknown) {
    TOraParam other;
    other.SetDataType(c.otherFitting);
    EXPECT_NE(c.as(other), nullptr);
  }
}

// The Blob accessor also serves a CLOB, and the Array accessor also serves ftDataSet. The last
// lambda names each instance after its case, such as Kinds/OraParamAs.Blob.
INSTANTIATE_TEST_SUITE_P(
    Kinds, OraParamAs,
    ::testing::Values(AsCase{"Blob", [](TOraParam& p) -> void* { return p.AsBlobObject(); }, da::ftBlob, da::ftOraClob},
                      AsCase{"BFile", [](TOraParam& p) -> void* { return p.AsBFile(); }, ftBFile, da::ftUnknown},
                      AsCase{"Object", [](TOraParam& p) -> void* { return p.AsObject(); }, da::ftADT, da::ftUnknown},
                      AsCase{"Array", [](TOraParam& p) -> void* { return p.AsArray(); }, da::ftArray, da::ftDataSet},
                      AsCase{"Table", [](TOraParam& p) -> void* { return p.AsTable(); }, da::ftDataSet,
                             da::ftUnknown}),
    [](const auto& info) { return std::string(info.param.name); });

// A REF gets a TOraRef object, which AsObject does not return. A nested table's object answers
// both AsTable and AsArray.
TEST(OraParam, ObjectKindsGetTheirOwnObject) {
  TOraParam p;
  p.SetDataType(da::ftReference);
  EXPECT_NE(dynamic_cast<TOraRef*>(p.Object()), nullptr);
  EXPECT_EQ(p.AsObject(), nullptr) << "a REF is no object parameter";
  p.SetDataType(da::ftDataSet);
  EXPECT_NE(p.AsTable(), nullptr);
  EXPECT_EQ(p.AsArray(), p.AsTable()) << "a nested table is an array too";
}

// AssignStrings turns even an integer parameter into ftMemo. Every line, the last one included,
// ends in "\n".
TEST(OraParam, AssignsLinesAsAMemo) {
  olv::TStringList lines;
  lines.Add("first");
  lines.Add("second");
  TOraParam p;
  p.SetDataType(da::ftInteger);
  p.AssignStrings(lines);
  EXPECT_EQ(p.DataType(), da::ftMemo);
  EXPECT_EQ(p.Value().AsString(), "first\nsecond\n");
}

// Saves fixed bytes, NUL included.
class Picture : public IStreamPersist {
 public:
  // Loading does nothing, because only saving is used here.
  void LoadFromStream(da::TStream&) override {}
  // The length of 6 is given explicitly, so the NUL and the "ab" after it are written too.
  void SaveToStream(da::TStream& stream) override { stream.WriteBuffer("GIF\0ab", 6); }
};

// For both BLOB kinds the result equals exactly the six saved bytes, so nothing of the longer old
// content is left. A string parameter raises EOraError instead.
TEST(OraParam, AssignsWhatAPersistentObjectSaves) {
  Picture picture;
  for (da::TFieldType type : {da::ftBlob, da::ftOraBlob}) {
    TOraParam p;
    p.SetDataType(type);
    p.SetValue(Variant("old content, longer than the new"));
    p.AssignPersistent(picture);
    EXPECT_EQ(p.AsBlob()->GetAsString(), std::string("GIF\0ab", 6));
  }
  TOraParam text;
  text.SetDataType(da::ftString);
  try {
    text.AssignPersistent(picture);
    ADD_FAILURE() << "a text parameter took the bytes";
  } catch (const EOraError& e) {
    EXPECT_STREQ(e.what(), "Unsupported data type");
  }
}

}  // namespace
}  // namespace ora

namespace ora {
namespace {

// The legacy "Data" bytes, written field by field.
class LegacyData {
 public:
  // Writes the low width bytes of v, least significant first. For example, U(6, 2) gives the bytes
  // 06 00.
  LegacyData& U(std::uint64_t v, int width) {
    for (int i = 0; i < width; ++i) bytes_ += static_cast<char>(v >> (8 * i) & 0xFF);
    return *this;
  }
  LegacyData& S(const std::string& s) {
    bytes_ += s;
    return *this;
  }
  // A name is one length byte followed by its bytes, and a value is a two-byte length followed by
  // its bytes.
  LegacyData& Name(const std::string& name) { return U(name.size(), 1).S(name); }
  LegacyData& Value(const std::string& v) { return U(v.size(), 2).S(v); }
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// The double's 8 bytes in host memory order.
std::string Double(double d) {
  std::string s(8, '\0');
  std::memcpy(s.data(), &d, 8);
  return s;
}

// Wraps the bytes in a memory stream and hands that stream to ReadData.
void Read(TOraParams& params, const std::string& bytes) {
  da::TMemoryStream stream(bytes);
  params.ReadData(stream);
}

TEST(OraParamsData, ReadsEveryKindOfParameter) {
  const std::string longText(5000, 'x');  // far beyond what older readers kept
  LegacyData d;
  // Version 2 with 6 parameters follows. Each entry here is a name and a two-byte data type; a
  // string entry then has a four-byte size. After that come the value, a NULL flag byte, a table
  // flag byte, a four-byte Length and a one-byte direction.
  d.U(2, 1).U(6, 2);
  d.Name("NAME").U(da::dtString, 2).U(30, 4).Value("Ann").U(0, 1).U(0, 1).U(1, 4).U(da::ptInput, 1);
  // A 5000-character value under a size of 6000 shows that the two-byte value length is honoured
  // in full.
  d.Name("LONGTEXT").U(da::dtString, 2).U(6000, 4).Value(longText).U(0, 1).U(0, 1).U(1, 4).U(da::ptInput, 1);
  // Read little-endian, the bytes FE FF FF FF are the signed 32-bit value -2, which is checked
  // below.
  d.Name("N").U(da::dtInt32, 2).Value(std::string("\xFE\xFF\xFF\xFF", 4)).U(0, 1).U(0, 1).U(1, 4).U(da::ptOutput, 1);
  // The value 2.5 is present, but the NULL flag of 1 still makes the parameter NULL.
  d.Name("F").U(da::dtFloat, 2).Value(Double(2.5)).U(1, 1).U(0, 1).U(1, 4).U(da::ptInputOutput, 1);
  // The NULL and table flags are set with a Length of 4, which makes T a table of 4 elements.
  d.Name("T").U(da::dtString, 2).U(10, 4).Value("").U(1, 1).U(1, 1).U(4, 4).U(da::ptInput, 1);
  d.Name("M").U(da::dtMemo, 2).U(da::ptInput, 1);  // no value part
  TOraParams params;
  Read(params, d.Bytes());
  ASSERT_EQ(params.Count(), 6);
  const TOraParam& name = params.ParamByName("NAME");
  EXPECT_EQ(name.DataType(), da::ftString);
  EXPECT_EQ(name.Size, 30);
  EXPECT_EQ(name.Value().AsString(), "Ann");
  EXPECT_EQ(params.ParamByName("LONGTEXT").Value().AsString(), longText);
  EXPECT_EQ(params.ParamByName("N").Value().AsInteger(), -2);
  EXPECT_EQ(params.ParamByName("N").ParamType, da::ptOutput);
  EXPECT_TRUE(params.ParamByName("F").IsNull()) << "the NULL flag clears";
  const TOraParam& table = params.ParamByName("T");
  EXPECT_TRUE(table.Table());
  EXPECT_EQ(table.Length(), 4);
  EXPECT_EQ(params.ParamByName("M").DataType(), da::ftMemo);
  EXPECT_EQ(params.ParamByName("M").ParamType, da::ptInput);
}

// Version 1 entries end after the Length, with no direction byte, so each parameter's type stays
// ptUnknown. The date's double passes through unchanged.
TEST(OraParamsData, VersionOneHasNoDirection) {
  LegacyData d;
  d.U(1, 1).U(2, 2);
  d.Name("A").U(da::dtInt32, 2).Value(std::string("\x07\x00\x00\x00", 4)).U(0, 1).U(0, 1).U(1, 4);
  d.Name("B").U(da::dtDateTime, 2).Value(Double(36526.5)).U(0, 1).U(0, 1).U(1, 4);
  TOraParams params;
  Read(params, d.Bytes());
  ASSERT_EQ(params.Count(), 2);
  EXPECT_EQ(params.Items(0).Value().AsInteger(), 7);
  EXPECT_EQ(params.Items(0).ParamType, da::ptUnknown);
  EXPECT_DOUBLE_EQ(params.Items(1).Value().AsDate(), 36526.5);
}

// The list holds OLD before each read, so the emptiness checked afterwards shows that a refused
// read clears the list.
TEST(OraParamsData, DamagedInputIsRefusedAndLeavesNoParameters) {
  LegacyData good;
  good.U(2, 1).U(1, 2).Name("A").U(da::dtString, 2).U(10, 4).Value("abc").U(0, 1).U(0, 1).U(1, 4).U(1, 1);
  const std::string whole = good.Bytes();
  // Every cut of a good list ends early.
  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    TOraParams params;
    params.CreateParam(da::ftInteger, "OLD", da::ptInput);
    // Cut 0 is empty input, and each longer cut stops inside some field.
    EXPECT_THROW(Read(params, whole.substr(0, cut)), olv::EReadError) << "cut at " << cut;
    EXPECT_EQ(params.Count(), 0);
  }
  struct Case {
    const char* what;
    LegacyData data;
  };
  // In order: a value length of 60000 with 3 bytes left; data type 999; direction 9; Length
  // 0x7FFFFFFF; 0xFFFFFFFF read as -1; and a count of 500 with a single entry.
  const Case cases[] = {
      {"a value longer than the input", LegacyData().U(1, 1).U(1, 2).Name("A").U(da::dtString, 2).U(10, 4).U(60000, 2).S("abc")},
      {"an unknown data type", LegacyData().U(1, 1).U(1, 2).Name("A").U(999, 2)},
      {"a direction beyond ptResult", LegacyData().U(2, 1).U(1, 2).Name("A").U(da::dtMemo, 2).U(9, 1)},
      {"a huge Length", LegacyData().U(1, 1).U(1, 2).Name("A").U(da::dtInt32, 2).Value("").U(1, 1).U(0, 1).U(0x7FFFFFFF, 4)},
      {"a negative Length", LegacyData().U(1, 1).U(1, 2).Name("A").U(da::dtInt32, 2).Value("").U(1, 1).U(0, 1).U(0xFFFFFFFF, 4)},
      {"more parameters than given", LegacyData().U(1, 1).U(500, 2).Name("A").U(da::dtMemo, 2)},
  };
  // Each damaged input must raise EReadError and leave the list empty.
  for (const Case& c : cases) {
    TOraParams params;
    EXPECT_THROW(Read(params, c.data.Bytes()), olv::EReadError) << c.what;
    EXPECT_EQ(params.Count(), 0) << c.what;
  }
}

}  // namespace
}  // namespace ora
