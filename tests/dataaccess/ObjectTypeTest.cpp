// Shared objects, object types and attribute paths, field descriptors.
#include <gtest/gtest.h>

#include <memory>

#include "dataaccess/DBObject.h"
#include "dataaccess/FieldDesc.h"
#include "dataaccess/ObjectType.h"
#include "dataaccess/SharedObject.h"

namespace da {
namespace {

// Probe counts its own destruction through a reference to the caller's int, so a test can see
// exactly which Release frees it.
class Probe : public TSharedObject {
 public:
  explicit Probe(int& destroyed) : destroyed_(destroyed) {}

 protected:
  // The destructor is protected, so outside code can neither delete a Probe nor keep one on the
  // stack; the count reaching zero in Release is the only way it ends.
  ~Probe() override { ++destroyed_; }

 private:
  int& destroyed_;
};

TEST(TSharedObject, LastReleaseDestroys) {
  int destroyed = 0;
  // A new object starts with one reference owned by its creator, so the first Release needs no
  // AddRef before it.
  auto* p = new Probe(destroyed);
  EXPECT_EQ(p->RefCount(), 1);
  p->AddRef();
  p->Release();
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(p->RefCount(), 1);
  p->Release();
  EXPECT_EQ(destroyed, 1);
  Release(nullptr);  // nothing happens
}

// An address type with attributes STREET (string) and CITY (string); a person type with NAME,
// ADDR (object: address), LINES (varying array of line objects with TEXT), TAGS (nested table of
// strings) and BOSS (REF to person: same name, no reference taken).
struct Types {
  // Each type starts with a count of 1 held by this builder; SetObjectType on an attribute takes a
  // further reference, which is why the constructor can drop four of them and the types still
  // live.
  TObjectType* address = new TObjectType("SCOTT.ADDRESS", dtObject);
  TObjectType* line = new TObjectType("SCOTT.LINE", dtObject);
  TObjectType* lines = new TObjectType("SCOTT.LINES", dtArray);
  TObjectType* tags = new TObjectType("SCOTT.TAGS", dtTable);
  TObjectType* person = new TObjectType("SCOTT.PERSON", dtObject);

  Types() {
    address->AddAttribute("Street", dtString).Length = 40;
    address->AddAttribute("CITY", dtString);
    line->AddAttribute("TEXT", dtString);
    lines->Size = 10;
    lines->AddAttribute("ELEMENT", dtObject).SetObjectType(line);
    tags->AddAttribute("ELEMENT", dtString);
    person->AddAttribute("NAME", dtString);
    person->AddAttribute("ADDR", dtObject).SetObjectType(address);
    person->AddAttribute("LINES", dtArray).SetObjectType(lines);
    person->AddAttribute("TAGS", dtTable).SetObjectType(tags);
    // BOSS names person itself and takes no reference, as SelfReferenceTakesNoReference shows, so
    // person stays at 1 and the single Release in the destructor is its last.
    person->AddAttribute("BOSS", dtReference).SetObjectType(person);
    // The person's attributes hold the other types; drop the builder's references.
    address->Release();
    line->Release();
    lines->Release();
    tags->Release();
  }
  // Only person is still owned here; the other four are held by its attributes.
  ~Types() { person->Release(); }
};

struct PathCase {
  const char* path;
  const char* found;  // "Owner.Name" of the attribute found, or nullptr
};

// Lets gtest name each case by its path instead of dumping the struct's bytes.
void PrintTo(const PathCase& c, std::ostream* os) { *os << '"' << c.path << '"'; }

class AttributePaths : public ::testing::TestWithParam<PathCase> {};

TEST_P(AttributePaths, Resolve) {
  Types t;
  const PathCase& c = GetParam();
  // FindAttribute and AttributeByName must agree: on a miss the first gives nullptr and the second
  // throws; on a hit both give the same attribute object.
  TAttribute* a = t.person->FindAttribute(c.path);
  if (!c.found) {
    EXPECT_EQ(a, nullptr) << c.path;
    EXPECT_THROW(t.person->AttributeByName(c.path), Exception);
    return;
  }
  ASSERT_NE(a, nullptr) << c.path;
  // Owner name plus attribute name shows which type the path ended in, e.g. "LINES[0].TEXT" goes
  // through the ELEMENT of SCOTT.LINES into SCOTT.LINE, so the owner is SCOTT.LINE.
  EXPECT_EQ(a->Owner()->Name + "." + a->Name, c.found);
  EXPECT_EQ(&t.person->AttributeByName(c.path), a);
}

// Lookups ignore case and blanks around dots; "[n]" steps into a collection's ELEMENT whatever n
// is; REF attributes are followed like objects. A collection without an index, an unclosed
// bracket, an index or dot after a scalar, and an empty segment find nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, AttributePaths,
    ::testing::Values(PathCase{"NAME", "SCOTT.PERSON.NAME"}, PathCase{"name", "SCOTT.PERSON.NAME"},
                    PathCase{"ADDR.STREET", "SCOTT.ADDRESS.Street"}, PathCase{"addr.street", "SCOTT.ADDRESS.Street"},
                    PathCase{"Addr.Street", "SCOTT.ADDRESS.Street"}, PathCase{" ADDR. STREET", "SCOTT.ADDRESS.Street"},
                    PathCase{"LINES[0].TEXT", "SCOTT.LINE.TEXT"}, PathCase{"LINES[7].TEXT", "SCOTT.LINE.TEXT"},
                    PathCase{"LINES[3]", "SCOTT.LINES.ELEMENT"}, PathCase{"TAGS[1]", "SCOTT.TAGS.ELEMENT"},
                    PathCase{"BOSS.ADDR.CITY", "SCOTT.ADDRESS.CITY"}, PathCase{"BOSS.BOSS.NAME", "SCOTT.PERSON.NAME"},
                    PathCase{"LINES.TEXT", nullptr}, PathCase{"LINES[3", nullptr}, PathCase{"NAME.X", nullptr},
                    PathCase{"NAME[1]", nullptr}, PathCase{"TAGS[1].X", nullptr}, PathCase{"NOPE", nullptr},
                    PathCase{"ADDR.NOPE", nullptr}, PathCase{"ADDR.", nullptr}, PathCase{"", nullptr}));

TEST(TObjectType, AttributeByNameMessage) {
  Types t;
  try {
    t.person->AttributeByName("ADDR.ZIP");
    FAIL();
  } catch (const Exception& e) {
    // The message repeats the whole path as given, not just the segment that failed.
    EXPECT_STREQ(e.what(), "Attribute ADDR.ZIP not found.");
  }
}

TEST(TObjectType, AttributesHoldTheirTypesUntilFreed) {
  auto* address = new TObjectType("ADDRESS", dtObject);
  auto* person = new TObjectType("PERSON", dtObject);
  person->AddAttribute("ADDR", dtObject).SetObjectType(address);
  // The creator's reference plus the one the attribute took.
  EXPECT_EQ(address->RefCount(), 2);
  person->GetAttributes(0)->SetObjectType(nullptr);  // assigning releases the old type
  EXPECT_EQ(address->RefCount(), 1);
  person->GetAttributes(0)->SetObjectType(address);
  // ClearAttributes releases the type held by the removed attribute, leaving address with only the
  // creator's reference.
  person->ClearAttributes();
  EXPECT_EQ(address->RefCount(), 1);
  EXPECT_EQ(person->GetAttributeCount(), 0);
  // Each creator still owns one reference; order is free here because person no longer holds
  // address.
  person->Release();
  address->Release();
}

TEST(TObjectType, SelfReferenceTakesNoReference) {
  auto* node = new TObjectType("NODE", dtObject);
  node->AddAttribute("NEXT", dtReference).SetObjectType(node);
  // Still 1: a reference from a type to itself is not counted, otherwise the node's count could
  // never reach zero.
  EXPECT_EQ(node->RefCount(), 1);
  // A rename after the fact must not make the attribute release a reference it never took.
  node->Name = "RENAMED";
  node->Release();  // freed here; ASan would report a leak or a double release
}

TEST(TDBObject, ObjectTypeIsCounted) {
  auto* type = new TObjectType("T", dtObject);
  auto* obj = new TDBObject();
  obj->SetObjectType(type);
  obj->SetObjectType(type);  // the same again changes nothing
  // Creator's reference plus the object's single one: the repeated assignment took no second
  // reference.
  EXPECT_EQ(type->RefCount(), 2);
  bool blank = false;
  // With a null destination the call only reports whether the value is blank; this object holds no
  // values, so it is blank.
  obj->GetAttributeValue("A", nullptr, blank);
  EXPECT_TRUE(blank);
  // Releasing the object drops its hold on the type, leaving only the creator's.
  obj->Release();
  EXPECT_EQ(type->RefCount(), 1);
  type->Release();
}

TEST(TFieldDescs, FindByNameOrPath) {
  TFieldDescs fields;
  auto add = [&](const char* name, const char* actual) {
    auto d = std::make_unique<TFieldDesc>();
    d->Name = name;
    d->ActualName = actual;
    // FieldNo counts from 1 in the order fields are added.
    d->FieldNo = static_cast<std::uint16_t>(fields.Count() + 1);
    // Add takes ownership of the descriptor; the returned pointer stays valid until Clear.
    return &fields.Add(std::move(d));
  };
  TFieldDesc* o = add("O", "O");
  TFieldDesc* a = add("A", "O.A");
  TFieldDesc* e = add("[1]", "O.L[1]");
  // Only this link is set, so only a reports a parent.
  a->ParentField = o;
  // Lookup ignores case and matches either Name or ActualName: "a" matches by Name, "o.a" and
  // "O.L[1]" by ActualName, and "O.B" matches neither.
  EXPECT_EQ(fields.FindField("o"), o);
  EXPECT_EQ(fields.FindField("a"), a);
  EXPECT_EQ(fields.FindField("o.a"), a);
  EXPECT_EQ(fields.FindField("O.L[1]"), e);
  EXPECT_EQ(fields.FindField("O.B"), nullptr);
  EXPECT_TRUE(a->HasParent());
  EXPECT_FALSE(o->HasParent());
  try {
    fields.FieldByName("Z");
    FAIL();
  } catch (const Exception& ex) {
    EXPECT_STREQ(ex.what(), "Field Z not found.");
  }
  auto* type = new TObjectType("T", dtObject);
  // The descriptor takes its own reference, so after the creator's Release the count is 1, held by
  // o alone.
  o->SetObjectType(type);
  type->Release();
  EXPECT_EQ(type->RefCount(), 1);
  fields.Clear();  // the descriptor drops the last reference
}

}  // namespace
}  // namespace da
