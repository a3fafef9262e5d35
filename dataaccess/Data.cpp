/*
 * Keeps data-set records as flat byte buffers described by field descriptors. Each field takes a
 * slot at its descriptor's Offset, and the data area is followed by indicator bytes, one per field
 * number, that mark nulls. Typed reads and writes (GetField/PutField, the variant writers, the
 * date conversions) turn slot bytes into caller formats and back. Child fields of object columns
 * take no bytes and go through the TDBObject that their root field's slot points to. Blob, memo,
 * variant and heap-string fields keep pointers that dedicated routines create, reference-count,
 * copy and free. InitFields must run before record buffers are allocated, and a parsed filter must
 * be freed before descriptors are cleared.
 */
#include "dataaccess/Data.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "dataaccess/Blob.h"
#include "dataaccess/DAErrors.h"
#include "dataaccess/DBObject.h"
#include "dataaccess/FilterExpression.h"
#include "dataaccess/RecordBuffer.h"
#include "dataaccess/TextUtil.h"

namespace da {

namespace {

// Module tag given to every DAAssert in this file.
constexpr const char* kModule = "MemData";
// Milliseconds in a day: 24 * 60 * 60 * 1000.
constexpr std::int64_t kMSecsPerDay = 86400000;
constexpr std::int64_t kDateDelta = 693594;  // time-stamp day of 1899-12-30

// Raised by the variant conversions when a field type, or the value's variant kind, has no
// conversion path.
[[noreturn]] void CannotConvert() { throw Exception("Cannot convert type."); }

// Address of a field's slot: the record base plus the Offset that InitFields gave the descriptor.
std::uint8_t* At(void* record, const TFieldDesc& f) { return static_cast<std::uint8_t*>(record) + f.Offset; }
const std::uint8_t* At(const void* record, const TFieldDesc& f) {
  return static_cast<const std::uint8_t*>(record) + f.Offset;
}

// Slots of these types hold a pointer to a chunk in the string heap, not the value itself.
bool IsHeapType(TDataType t) { return t == dtExtString || t == dtExtVarBytes || t == dtExtWideString; }
// The complex types whose values this layer itself creates, frees and copies.
bool IsOwnBlobType(TDataType t) { return t == dtBlob || t == dtMemo; }
bool IsOwnComplexType(TDataType t) { return IsOwnBlobType(t) || t == dtVariant || IsHeapType(t); }

// Rounds to the given decimals through fixed-point text of 18 significant digits, so that the
// stored double is the one the text of the value would give.
double RoundToScale(double value, int scale) {
  // A non-positive scale means no declared decimals, and a non-finite value has no fixed-point
  // text, so both are returned unchanged.
  if (scale <= 0 || !std::isfinite(value)) return value;
  double magnitude = std::fabs(value);
  // Values below 1 count as one integer digit. Example: 1234.5678 gives floor(log10) = 3, so
  // intDigits is 4.
  int intDigits = magnitude >= 1 ? static_cast<int>(std::floor(std::log10(magnitude))) + 1 : 1;
  // Keeps integer plus decimal digits at 18 or fewer. Example: 1234.5678 with scale 2 gives
  // clamp(14, 0, 2) = 2, prints "1234.57" and stores 1234.57. A value of 18 or more integer digits
  // gets 0 decimals whatever the scale.
  int decimals = std::clamp(18 - intDigits, 0, scale);
  // Has room for the 309 integer digits of the largest finite double, because decimals drop to 0
  // for such magnitudes.
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  return std::strtod(buf, nullptr);
}

// Process-wide counter behind NextRefreshStamp. It is atomic so that concurrent callers each get a
// distinct value.
std::atomic<std::int32_t> gRefreshCounter{0};

// Wide strings in a record sit at any byte offset: copy them character by character.
void PutWideToRecord(std::uint8_t* p, const char16_t* source, std::size_t maxLen) {
  // Copies at most maxLen characters and stops at the source's terminator; a null source yields an
  // empty string. The terminator goes at index n, so the slot needs maxLen + 1 characters, which
  // FieldSizeOf gives dtWideString as (length + 1) * 2 bytes.
  std::size_t n = 0;
  if (source)
    for (; n < maxLen && source[n]; ++n) WriteValue(p + 2 * n, source[n]);
  WriteValue<char16_t>(p + 2 * n, 0);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// lifecycle

TData::TData() : stringHeap_(std::make_unique<TStringHeap>()) {}

TData::~TData() {
  // Subclasses close themselves in their destructors; this only drops what the base owns.
  filter_.reset();
  Fields.Clear();
}

// Resets navigation to an empty state: bof_ and eof_ both true, no records, and no record-number
// offset.
void TData::InitData() {
  bof_ = eof_ = true;
  recordCount_ = 0;
  recNoOffset_ = 0;
}

// Here freeing data only resets counters and flags through InitData.
void TData::FreeData() { InitData(); }

// prepared_ is set only after InternalPrepare returns, so a throw leaves the object unprepared and
// a later UnPrepare does nothing.
void TData::Prepare() {
  InternalPrepare();
  prepared_ = true;
}

void TData::UnPrepare() {
  // Repeated calls are no-ops. Descriptors are dropped only when they were built automatically, so
  // fields added by hand survive.
  if (!prepared_) return;
  prepared_ = false;
  if (AutoInitFields) {
    FreeFilter();  // its nodes point at the descriptors
    Fields.Clear();
  }
  InternalUnPrepare();
}

void TData::Open() {
  // Opening an already active data set does nothing.
  if (active_) return;
  InitData();
  try {
    InternalOpen();
    // The filter is parsed against this object (Parse receives *this), so it is built only after
    // InternalOpen has run.
    ParseFilter(filterText_);
  } catch (...) {
    FreeData();
    FreeFilter();
    throw;
  }
  active_ = true;
}

void TData::Close() {
  // Can be called when not active: InternalClose is skipped, but data and filter are still
  // dropped. Descriptors are kept while prepared, so reopening reuses the same fields.
  if (active_) InternalClose();
  active_ = false;
  FreeData();
  FreeFilter();
  if (AutoInitFields && !prepared_) Fields.Clear();
}

void TData::Reopen() {
  Close();
  Open();
}

void TData::InitFields() {
  // Automatic descriptors are rebuilt from scratch. The filter goes first, and names are made
  // unique before offsets are laid out.
  if (AutoInitFields) {
    FreeFilter();
    Fields.Clear();
    InternalInitFields();
    MakeUniqueNames();
  }
  dataSize_ = 0;
  // Slots are packed in descriptor order with no padding. Example: dtInt32, dtString length 10 and
  // dtFloat get offsets 0, 4 and 15 (sizes 4, 11, 8), and dataSize_ ends at 23. Child descriptors
  // have Size 0, so they add nothing.
  for (int i = 0; i < Fields.Count(); ++i) {
    TFieldDesc* f = Fields.Items(i);
    f->Offset = dataSize_;
    dataSize_ += f->Size;
  }
  // The indicator bytes follow the data area, and recordSize_ is what AllocRecBuf allocates.
  recordSize_ = dataSize_ + static_cast<std::uint32_t>(GetIndicatorSize());
  // Decides whether InitRecord zeroes the whole buffer so that pointer slots start null.
  hasComplexFields_ = false;
  for (int i = 0; i < Fields.Count(); ++i)
    if (IsComplexFieldType(Fields.Items(i)->DataType)) hasComplexFields_ = true;
}

// Equal names (case-insensitive) get "_1", "_2", ... in field-number order; a suffix whose name
// some other column already has is passed over, so that the result is unique.
void TData::MakeUniqueNames() {
  // Only top-level fields are renamed. The stable sort groups names case-insensitively and orders
  // each group by FieldNo, so the lowest-numbered field keeps its name.
  std::vector<TFieldDesc*> top;
  for (int i = 0; i < Fields.Count(); ++i)
    if (!Fields.Items(i)->HasParent()) top.push_back(Fields.Items(i));
  std::stable_sort(top.begin(), top.end(), [](const TFieldDesc* a, const TFieldDesc* b) {
    std::string ua = AsciiUpper(a->Name), ub = AsciiUpper(b->Name);
    return ua != ub ? ua < ub : a->FieldNo < b->FieldNo;
  });
  std::unordered_set<std::string> taken;
  // Every original name is reserved first. Example: columns ID, id and Id_1 reserve ID and ID_1,
  // so "id" skips "id_1" and becomes "id_2". Each suffix is appended to the field's own spelling.
  for (const TFieldDesc* f : top) taken.insert(AsciiUpper(f->Name));
  for (std::size_t i = 0; i < top.size();) {
    std::size_t j = i + 1;
    const std::string upper = AsciiUpper(top[i]->Name);
    while (j < top.size() && AsciiUpper(top[j]->Name) == upper) ++j;
    int suffix = 1;
    for (std::size_t k = i + 1; k < j; ++k) {
      std::string name;
      do {
        name = top[k]->Name + "_" + std::to_string(suffix++);
      } while (taken.count(AsciiUpper(name)));
      taken.insert(AsciiUpper(name));
      top[k]->Name = name;
    }
    i = j;
  }
}

TFieldDesc& TData::FieldAt(int fieldNo) const {
  // Field numbers are 1-based; an out-of-range number fails the assertion.
  DAAssert(fieldNo >= 1 && fieldNo <= Fields.Count(), kModule);
  return *Fields.Items(fieldNo - 1);
}

std::uint16_t TData::FieldSizeOf(TDataType type, std::uint16_t length) {
  // Slot bytes per type. Strings add a terminator byte, dtVarBytes adds a 2-byte length prefix,
  // and wide strings take (length + 1) * 2 bytes, so length 10 gives 22. Pointer-holding types
  // take one pointer.
  switch (type) {
    case dtString: return static_cast<std::uint16_t>(length + 1);
    case dtInt8: return 1;
    case dtInt16: case dtUInt16: case dtBoolean: return 2;
    case dtInt32: case dtUInt32: return 4;
    case dtFloat: case dtDate: case dtTime: case dtDateTime: case dtInt64: case dtCurrency: return 8;
    case dtBlob: case dtMemo: case dtObject: case dtReference: case dtArray: case dtTable: case dtVariant:
    case dtExtString: case dtExtVarBytes: case dtExtWideString:
      return sizeof(void*);
    case dtBytes: return length;
    case dtVarBytes: return static_cast<std::uint16_t>(length + 2);
    case dtWideString: return static_cast<std::uint16_t>((length + 1) * 2);
    default: return length;
  }
}

TFieldDesc& TData::AddField(std::string name, TDataType type, std::uint16_t length, bool required) {
  auto desc = std::make_unique<TFieldDesc>();
  // Name and ActualName start equal; MakeUniqueNames may later change Name only. FieldNo is the
  // next 1-based number, and Size comes from FieldSize.
  desc->Name = name;
  desc->ActualName = std::move(name);
  desc->DataType = type;
  desc->Length = length;
  desc->Size = FieldSize(type, length);
  desc->Required = required;
  desc->FieldNo = static_cast<std::uint16_t>(Fields.Count() + 1);
  return Fields.Add(std::move(desc));
}

namespace {

// A type that holds itself (directly or through its attributes) would be described without end:
// its inner occurrence stays a leaf.
bool IsAncestorType(const TObjectType* type, const TFieldDesc* parent) {
  // Walks up the parent chain looking for the same object type.
  for (const TFieldDesc* f = parent; f; f = f->ParentField)
    if (f->ObjectType() == type) return true;
  return false;
}

}  // namespace

void TData::InitObjectFields(TObjectType* type, TFieldDesc* parent) {
  // Appends descriptors after the existing ones, so each parent precedes its children and FieldNo
  // keeps counting.
  if (!type) return;
  const bool isArray = type->DataType == dtArray;
  // An array type repeats its attributes once per element, with the element count clamped to
  // 0..100.
  const int count = isArray ? std::clamp(type->Size, 0, 100) : 1;
  for (int i = 0; i < count; ++i) {
    for (int a = 0; a < type->GetAttributeCount(); ++a) {
      TAttribute* attr = type->GetAttributes(a);
      auto desc = std::make_unique<TFieldDesc>();
      desc->ParentField = parent;
      if (isArray) {
        // Element names have the form "[i]" with no dot. Example: element 2 under a parent whose
        // ActualName is PHONES gets ActualName "PHONES[2]".
        desc->Name = std::string("[").append(std::to_string(i)).append("]");
        desc->ActualName = (parent ? parent->ActualName : std::string()) + desc->Name;
      } else {
        desc->Name = attr->Name;
        // Object attributes are dotted onto the parent's ActualName, so CITY under ADDR becomes
        // "ADDR.CITY".
        desc->ActualName = parent ? parent->ActualName + "." + desc->Name : desc->Name;
      }
      desc->DataType = attr->DataType;
      desc->Length = attr->Length;
      desc->Scale = attr->Scale;
      desc->Fixed = attr->Fixed;
      desc->SetObjectType(attr->ObjectType());
      // Child values live in the root field's object, not in the record, so they take no slot
      // bytes.
      desc->Size = 0;
      desc->FieldNo = static_cast<std::uint16_t>(Fields.Count() + 1);
      TFieldDesc& added = Fields.Add(std::move(desc));
      // Recurses into nested object or array attributes unless the type already appears among the
      // ancestors.
      if ((added.DataType == dtObject || added.DataType == dtArray) && !IsAncestorType(added.ObjectType(), parent))
        InitObjectFields(added.ObjectType(), &added);
    }
  }
}

bool TData::HasFields(std::initializer_list<TDataType> types) const {
  // Checks every descriptor, including child ones.
  for (int i = 0; i < Fields.Count(); ++i)
    if (std::find(types.begin(), types.end(), Fields.Items(i)->DataType) != types.end()) return true;
  return false;
}

bool TData::HasBlobFields() const {
  for (int i = 0; i < Fields.Count(); ++i)
    if (IsBlobFieldType(Fields.Items(i)->DataType)) return true;
  return false;
}

bool TData::IsBlobFieldType(TDataType type) const { return type == dtBlob || type == dtMemo; }

bool TData::IsComplexFieldType(TDataType type) const {
  // Matches IsOwnComplexType: blobs, memos, variants and the heap types.
  return IsBlobFieldType(type) || type == dtVariant || IsHeapType(type);
}

// ---------------------------------------------------------------------------------------------
// typed access

const TFieldDesc& TData::RootField(const TFieldDesc& field) const {
  // Follows ParentField up to the top-level field whose slot holds the object.
  const TFieldDesc* f = &field;
  while (f->ParentField) f = f->ParentField;
  return *f;
}

std::string TData::ChildPath(const TFieldDesc& field) const {
  std::string path = field.Name;
  const TFieldDesc* root = &RootField(field);
  // Builds the attribute path below the root, leaving out the root's own name. Example: root OBJ,
  // attribute ADDR, child CITY gives "ADDR.CITY". A child "[1]" of an array PHONES gives
  // "PHONES[1]".
  for (const TFieldDesc* p = field.ParentField; p && p != root; p = p->ParentField)
    path = p->DataType == dtArray ? p->Name + path : p->Name + "." + path;
  return path;
}

void TData::GetChildField(const TFieldDesc& field, const void* record, void* dest, bool& isBlank) {
  // The root slot holds a TDBObject pointer. With no object, every child reads as blank, and dest
  // may be null to test blankness only.
  auto* object = static_cast<TDBObject*>(ReadPointer(At(record, RootField(field))));
  if (!object) {
    isBlank = true;
    return;
  }
  object->GetAttributeValue(ChildPath(field), dest, isBlank);
}

void TData::PutChildField(const TFieldDesc& field, void* record, const void* source) {
  auto* object = static_cast<TDBObject*>(ReadPointer(At(record, RootField(field))));
  // Without an object the write is dropped. SetNull passes a null source to blank an attribute.
  if (object) object->SetAttributeValue(ChildPath(field), source);
}

std::size_t TData::ValueSize(const TFieldDesc& field) const {
  // Size of a value in caller format. Dates and times are int32 (see DateTimeToInternal), and
  // dtUInt32 is widened to 8 bytes by GetField.
  switch (field.DataType) {
    case dtDate: case dtTime: return 4;
    case dtUInt32: return 8;
    default: return field.Size;
  }
}

void TData::GetFieldByNo(int fieldNo, const void* record, bool& isBlank, void* dest, std::size_t destSize) {
  const TFieldDesc& field = FieldAt(fieldNo);
  // isBlank is set even when dest is null, so a null dest only tests for null.
  isBlank = GetNull(fieldNo, record);
  if (!dest) return;
  // A blank scalar leaves dest untouched. Complex types are still read, so dest gets an empty
  // string or a null variant.
  if (isBlank && !IsComplexFieldType(field.DataType)) return;
  if (field.HasParent()) {
    // A child read may change isBlank itself.
    GetChildField(field, record, dest, isBlank);
  } else {
    GetField(field, record, dest, destSize);
  }
  // Fixed-width text is trimmed only when it has a value and TrimFixedChar is set.
  if (!isBlank && field.Fixed && TrimFixedChar) {
    if (field.DataType == dtString) StrTrim(static_cast<char*>(dest), field.Length);
    if (field.DataType == dtWideString) StrTrimW(static_cast<char16_t*>(dest), field.Length);
  }
}

void TData::PutFieldByNo(int fieldNo, void* record, const void* source) {
  const TFieldDesc& field = FieldAt(fieldNo);
  // A null source means setting the field to null.
  if (!source) {
    SetNull(fieldNo, record, true);
    return;
  }
  // Child fields skip the empty-string rule and the indicator byte, because their null state lives
  // in the object.
  if (field.HasParent()) {
    PutChildField(field, record, source);
    return;
  }
  // Unless KeepEmptyStrings is set, an empty string or wide string is stored as null instead.
  if (!KeepEmptyStrings && ((field.DataType == dtString && *static_cast<const char*>(source) == 0) ||
                            (field.DataType == dtWideString && ReadValue<char16_t>(source) == 0))) {
    SetNull(fieldNo, record, true);
    return;
  }
  PutField(field, record, source);
  // The indicator is cleared only after PutField succeeds, so a throw leaves the old null state.
  SetNull(fieldNo, record, false);
}

void TData::PutFieldValue(int fieldNo, void* record, const Variant& value) {
  const TFieldDesc& field = FieldAt(fieldNo);
  // The same empty-string-to-null rule, applied to string and OLE-string variants for top-level
  // text fields.
  if (!KeepEmptyStrings && !field.HasParent() && (field.DataType == dtString || field.DataType == dtWideString) &&
      (value.VarType() == varString || value.VarType() == varOleStr) && value.AsWideString().empty()) {
    SetNull(fieldNo, record, true);
    return;
  }
  PutFieldAsVariant(fieldNo, record, value);
}

void TData::GetField(const TFieldDesc& field, const void* record, void* dest, std::size_t destSize) {
  // Converts slot bytes into caller format. A destSize of 0 means dest has room for the whole
  // value.
  const std::uint8_t* p = At(record, field);
  switch (field.DataType) {
    case dtString: {
      if (GetConvertEOL()) {
        // With line-break conversion the room passed is destSize, or field.Size when destSize is
        // 0.
        ExpandLineBreaks(reinterpret_cast<const char*>(p), field.Size, static_cast<char*>(dest),
                         destSize ? destSize : field.Size);
      } else {
        std::memcpy(dest, p, destSize ? std::min<std::size_t>(destSize, field.Size) : field.Size);
        // A truncated copy is terminated in the last byte of dest.
        if (destSize && destSize < field.Size) static_cast<char*>(dest)[destSize - 1] = 0;
      }
      return;
    }
    // Record dates are day-number doubles; callers get an int32 date, int32 milliseconds of the
    // day, or double time-stamp milliseconds.
    case dtDate: DateTimeToInternal(p, dest, dfDate); return;
    case dtTime: DateTimeToInternal(p, dest, dfTime); return;
    case dtDateTime: DateTimeToInternal(p, dest, dfTimeStampMSecs); return;
    case dtVariant: {
      // The slot holds a TVariantObject pointer; a missing object reads as a Null variant.
      auto* v = static_cast<TVariantObject*>(ReadPointer(p));
      *static_cast<Variant*>(dest) = v ? v->Value : Variant::Null();
      return;
    }
    case dtExtString: {
      const char* s = static_cast<const char*>(ReadPointer(p));
      // A null heap pointer reads as an empty string.
      if (!s) s = "";
      std::size_t len = std::strlen(s);
      if (GetConvertEOL()) {
        // Without destSize the room assumed is 2 * len + 1 bytes.
        ExpandLineBreaks(s, len, static_cast<char*>(dest), destSize ? destSize : 2 * len + 1);
      } else {
        // With destSize at most destSize - 1 bytes are copied, then terminated.
        std::size_t n = destSize ? std::min(len, destSize - 1) : len;
        std::memcpy(dest, s, n);
        static_cast<char*>(dest)[n] = 0;
      }
      return;
    }
    case dtExtVarBytes: {
      // A heap chunk is a 16-bit length followed by that many bytes. The copy includes the prefix
      // (len + 2 bytes), and a missing chunk reads as length 0.
      const auto* chunk = static_cast<const std::uint8_t*>(ReadPointer(p));
      if (!chunk) {
        WriteValue<std::uint16_t>(dest, 0);
        return;
      }
      std::size_t n = ReadValue<std::uint16_t>(chunk) + 2u;
      std::memcpy(dest, chunk, destSize ? std::min(n, destSize) : n);
      return;
    }
    case dtUInt32: {
      // Widened to 64 bits, matching the 8 bytes that ValueSize reports.
      std::uint64_t v = ReadValue<std::uint32_t>(p);
      WriteValue(dest, v);
      return;
    }
    case dtExtWideString: {
      const auto* s = static_cast<const char16_t*>(ReadPointer(p));
      std::size_t len = StrLenW(s);
      // destSize is in bytes, leaving room for destSize / 2 - 1 characters plus the terminator.
      if (destSize) len = std::min(len, destSize / 2 - 1);
      auto* d = static_cast<char16_t*>(dest);
      StrLCopyW(d, s ? s : u"", len);
      return;
    }
    default:
      // Other types are copied raw, capped at destSize.
      std::memcpy(dest, p, destSize ? std::min<std::size_t>(destSize, field.Size) : field.Size);
  }
}

void TData::PutField(const TFieldDesc& field, void* record, const void* source) {
  // Inverse of GetField: caller format into the slot.
  std::uint8_t* p = At(record, field);
  switch (field.DataType) {
    case dtString: {
      // Up to Length bytes of the text, never beyond its terminator nor inside a character.
      const char* s = static_cast<const char*>(source);
      std::size_t len = Utf8CutLength(std::string_view(s, strnlen(s, field.Length)), field.Length);
      std::memcpy(p, s, len);
      // The rest of the slot is zero-filled. Size is Length + 1, so at least one terminator byte
      // remains.
      std::memset(p + len, 0, field.Size - len);
      return;
    }
    case dtFloat:
      // Rounded to the field's Scale decimals, so 3.14159 with scale 2 is stored as 3.14.
      WriteValue(p, RoundToScale(ReadValue<double>(source), field.Scale));
      return;
    case dtDate: InternalToDateTime(p, source, dfDate); return;
    case dtTime: InternalToDateTime(p, source, dfTime); return;
    case dtDateTime: InternalToDateTime(p, source, dfTimeStampMSecs); return;
    case dtVariant: {
      auto* v = static_cast<TVariantObject*>(ReadPointer(p));
      // The variant object must already exist, so CreateComplexFields has to have run on this
      // record.
      DAAssert(v != nullptr, kModule);
      v->Value = *static_cast<const Variant*>(source);
      return;
    }
    case dtExtString: {
      // The old heap copy is released and a fresh copy allocated, so no two slots share one buffer
      // through this path.
      StringHeap().DisposeBuf(ReadPointer(p));
      WritePointer(p, StringHeap().AllocStr(static_cast<const char*>(source)));
      return;
    }
    case dtExtVarBytes: {
      StringHeap().DisposeBuf(ReadPointer(p));
      // The slot is cleared before NewBuf, so a throw there leaves no pointer to the disposed
      // chunk.
      WritePointer(p, nullptr);
      std::uint16_t len = ReadValue<std::uint16_t>(source);
      void* chunk = StringHeap().NewBuf(len + 2);
      std::memcpy(chunk, source, len + 2u);
      WritePointer(p, chunk);
      return;
    }
    case dtVarBytes: {
      // The length is clamped to the field's Length, and extra source bytes are dropped; the slot
      // holds 2 + Length bytes.
      std::uint16_t len = std::min(ReadValue<std::uint16_t>(source), field.Length);
      WriteValue(p, len);
      std::memcpy(p + 2, static_cast<const std::uint8_t*>(source) + 2, len);
      return;
    }
    case dtWideString:
      PutWideToRecord(p, static_cast<const char16_t*>(source), field.Length);
      return;
    case dtExtWideString: {
      StringHeap().DisposeBuf(ReadPointer(p));
      WritePointer(p, StringHeap().AllocWideStr(static_cast<const char16_t*>(source)));
      return;
    }
    default:
      std::memcpy(p, source, field.Size);
  }
}

bool TData::GetNull(int fieldNo, const void* record) {
  // A top-level field's null flag is the byte at dataSize_ + fieldNo - 1, where 1 means null.
  // Example: dataSize_ 23 and field 3 give byte 25.
  const TFieldDesc& field = FieldAt(fieldNo);
  if (field.HasParent()) {
    bool blank = true;
    GetChildField(field, record, nullptr, blank);
    return blank;
  }
  return static_cast<const std::uint8_t*>(record)[dataSize_ + fieldNo - 1] == 1;
}

void TData::SetNull(int fieldNo, void* record, bool value) {
  const TFieldDesc& field = FieldAt(fieldNo);
  // For a child field, only setting null reaches the object; clearing happens when a value is
  // written.
  if (field.HasParent()) {
    if (value) PutChildField(field, record, nullptr);
    return;
  }
  static_cast<std::uint8_t*>(record)[dataSize_ + fieldNo - 1] = value ? 1 : 0;
  // Nulling a blob field also empties its blob's content.
  if (value && IsBlobFieldType(field.DataType)) {
    auto* blob = static_cast<TBlob*>(ReadPointer(At(record, field)));
    if (blob) blob->Clear();
  }
}

// ---------------------------------------------------------------------------------------------
// dates

void TData::DateTimeToInternal(const void* source, void* dest, int format) const {
  // The double is a day number with 0 at 1899-12-30. Its whole part plus kDateDelta gives the
  // time-stamp day, and its fraction gives milliseconds. Example: 1.5 gives date 693595 and time
  // 43200000.
  const double v = ReadValue<double>(source);
  const double whole = std::trunc(v);
  const std::int64_t date = static_cast<std::int64_t>(whole) + kDateDelta;
  // The fraction's absolute value is used. Example: -1.25 gives date 693593 and time 21600000.
  const std::int64_t time = std::llround(std::fabs(v - whole) * kMSecsPerDay);
  switch (format) {
    case dfTimeStampMSecs: WriteValue(dest, static_cast<double>(date * kMSecsPerDay + time)); break;
    case dfDayNumber: WriteValue(dest, v); break;
    case dfTime: WriteValue(dest, static_cast<std::int32_t>(time)); break;
    case dfDate: WriteValue(dest, static_cast<std::int32_t>(date)); break;
    default: DAAssert(false, kModule);
  }
}

void TData::InternalToDateTime(void* dest, const void* source, int format) const {
  // Reverses that split. Negative day numbers subtract the fraction, so 693593 with 21600000 gives
  // -1 - 0.25 = -1.25 again.
  auto fromStamp = [](std::int64_t date, std::int64_t time) {
    double result = static_cast<double>(date - kDateDelta);
    double frac = static_cast<double>(time) / kMSecsPerDay;
    return result < 0 ? result - frac : result + frac;
  };
  double v = 0;
  switch (format) {
    case dfTimeStampMSecs: {
      auto ms = static_cast<std::int64_t>(std::llround(ReadValue<double>(source)));
      // Rounded milliseconds are split into day and time of day. Example: 693595 * 86400000 +
      // 43200000 gives 1.5.
      v = fromStamp(ms / kMSecsPerDay, ms % kMSecsPerDay);
      break;
    }
    case dfDayNumber: v = ReadValue<double>(source); break;
    // A time alone takes the base day, so the result is just the fraction of a day.
    case dfTime: v = fromStamp(kDateDelta, ReadValue<std::int32_t>(source)); break;
    case dfDate: v = fromStamp(ReadValue<std::int32_t>(source), 0); break;
    default: DAAssert(false, kModule);
  }
  WriteValue(dest, v);
}

// ---------------------------------------------------------------------------------------------
// variants

Variant TData::GetFieldAsVariant(int fieldNo, const void* record) {
  const TFieldDesc& field = FieldAt(fieldNo);
  // A null field gives a Null variant before any type handling.
  bool isBlank = GetNull(fieldNo, record);
  if (isBlank) return Variant::Null();
  if (field.HasParent()) {
    // A child field's value comes from its object in the store's value formats.
    std::vector<std::uint8_t> buf(std::max<std::size_t>(FieldSizeOf(field.DataType, field.Length), 16) + 2);
    if (field.DataType == dtVariant) {
      Variant v;
      GetChildField(field, record, &v, isBlank);
      return isBlank ? Variant::Null() : v;
    }
    GetChildField(field, record, buf.data(), isBlank);
    if (isBlank) return Variant::Null();
    switch (field.DataType) {
      case dtString: return Variant(std::string(reinterpret_cast<const char*>(buf.data())));
      case dtInt8: return Variant(static_cast<std::int32_t>(ReadValue<std::int8_t>(buf.data())));
      case dtInt16: return Variant(static_cast<std::int32_t>(ReadValue<std::int16_t>(buf.data())));
      case dtUInt16: return Variant(static_cast<std::int32_t>(ReadValue<std::uint16_t>(buf.data())));
      case dtInt32: return Variant(ReadValue<std::int32_t>(buf.data()));
      case dtUInt32: return Variant(static_cast<std::int64_t>(ReadValue<std::uint32_t>(buf.data())));
      case dtFloat: case dtCurrency: return Variant(ReadValue<double>(buf.data()));
      case dtDate: case dtTime: case dtDateTime: {
        // Time-stamp milliseconds, whatever date form the store keeps in its own records.
        double d;
        TData::InternalToDateTime(&d, buf.data(), dfTimeStampMSecs);
        return Variant::Date(d);
      }
      // Booleans are stored as int16, and any nonzero value is true.
      case dtBoolean: return Variant(ReadValue<std::int16_t>(buf.data()) != 0);
      case dtInt64: return Variant(ReadValue<std::int64_t>(buf.data()));
      default: CannotConvert();
    }
  }
  const std::uint8_t* p = At(record, field);
  auto trimmed = [&](std::string s) {
    // Trailing bytes of value 32 or less are cut from fixed fields when TrimFixedChar is set.
    if (field.Fixed && TrimFixedChar)
      while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.pop_back();
    return s;
  };
  switch (field.DataType) {
    case dtString:
      // The read is bounded by the slot size in case no terminator is present.
      return Variant(trimmed(std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), field.Size))));
    case dtWideString: {
      std::u16string s;
      // Reads at most Length characters and stops at the first zero.
      for (std::size_t i = 0; i < field.Length; ++i) {
        char16_t c = ReadValue<char16_t>(p + 2 * i);
        if (!c) break;
        s += c;
      }
      if (field.Fixed && TrimFixedChar)
        while (!s.empty() && s.back() <= 32) s.pop_back();
      return Variant(std::move(s));
    }
    case dtExtString: {
      const char* s = static_cast<const char*>(ReadPointer(p));
      return Variant(std::string(s ? s : ""));
    }
    case dtExtWideString: {
      const auto* s = static_cast<const char16_t*>(ReadPointer(p));
      return Variant(std::u16string(s ? s : u""));
    }
    case dtInt8: return Variant(static_cast<std::int32_t>(ReadValue<std::int8_t>(p)));
    case dtInt16: return Variant(static_cast<std::int32_t>(ReadValue<std::int16_t>(p)));
    case dtUInt16: return Variant(static_cast<std::int32_t>(ReadValue<std::uint16_t>(p)));
    case dtInt32: return Variant(ReadValue<std::int32_t>(p));
    // 64-bit, so that values from 2^31 up keep their sign.
    case dtUInt32: return Variant(static_cast<std::int64_t>(ReadValue<std::uint32_t>(p)));
    case dtFloat: case dtCurrency: return Variant(ReadValue<double>(p));
    case dtDate: case dtTime: case dtDateTime: {
      double day;
      // The record keeps a day-number double, which becomes a date variant.
      DateTimeToInternal(p, &day, dfDayNumber);
      return Variant::Date(day);
    }
    case dtBoolean: return Variant(ReadValue<std::int16_t>(p) != 0);
    case dtInt64: return Variant(ReadValue<std::int64_t>(p));
    case dtMemo: {
      auto* blob = static_cast<TBlob*>(ReadPointer(p));
      // A memo gives its blob's text; a missing blob gives an empty string.
      return Variant(blob ? blob->GetAsString() : std::string());
    }
    case dtVariant: {
      auto* v = static_cast<TVariantObject*>(ReadPointer(p));
      return v ? v->Value : Variant::Null();
    }
    // dtBytes always yields the full Length bytes.
    case dtBytes: return Variant(std::vector<std::uint8_t>(p, p + field.Length));
    case dtVarBytes: {
      // The stored length prefix is clamped to the field's Length.
      std::uint16_t len = std::min(ReadValue<std::uint16_t>(p), field.Length);
      return Variant(std::vector<std::uint8_t>(p + 2, p + 2 + len));
    }
    case dtExtVarBytes: {
      const auto* chunk = static_cast<const std::uint8_t*>(ReadPointer(p));
      if (!chunk) return Variant(std::vector<std::uint8_t>());
      std::uint16_t len = ReadValue<std::uint16_t>(chunk);
      return Variant(std::vector<std::uint8_t>(chunk + 2, chunk + 2 + len));
    }
    default: CannotConvert();
  }
}

namespace {

// Where PutFieldAsVariant writes one value: the field, its bytes (in the record, or a scratch
// value in the store's value format for a child field's object) and their room.
struct TValueTarget {
  // data supplies the string heap and the date conversions. child makes PutDate write time-stamp
  // milliseconds instead of a day number.
  TData& data;
  const TFieldDesc& field;
  std::uint8_t* p;
  std::size_t size;
  bool child;
};

using TValueWriter = void (*)(TValueTarget&, const Variant&);

// Variant kinds treated as small integers by the integer and float writers.
bool IsInt16or32(TVarType vt) {
  return vt == varSmallint || vt == varInteger || vt == varShortInt || vt == varByte || vt == varWord;
}
// Kinds that the integer and float writers convert through AsInteger or AsDouble.
bool IsRealOrText(TVarType vt) {
  return vt == varSingle || vt == varDouble || vt == varCurrency || vt == varString || vt == varOleStr;
}

void PutText(TValueTarget& t, const Variant& value) {
  // Cut to Length bytes on a character boundary, with the rest of the target's size zero-filled.
  // For a child this size is the scratch buffer.
  const std::string s = value.AsString();
  const std::size_t len = Utf8CutLength(s, t.field.Length);
  std::memcpy(t.p, s.data(), len);
  std::memset(t.p + len, 0, t.size - len);
}

void PutWideText(TValueTarget& t, const Variant& value) {
  const std::u16string s = value.AsWideString();
  PutWideToRecord(t.p, s.c_str(), t.field.Length);
}

// dtExtString and dtExtWideString: a copy in the string heap in place of the old one.
void PutHeapText(TValueTarget& t, const Variant& value) {
  // The old heap copy is released before the new pointer is stored.
  TStringHeap& heap = t.data.StringHeap();
  if (t.field.DataType == dtExtString) {
    const std::string s = value.AsString();
    heap.DisposeBuf(ReadPointer(t.p));
    WritePointer(t.p, heap.AllocStr(std::string_view(s)));
  } else {
    const std::u16string s = value.AsWideString();
    heap.DisposeBuf(ReadPointer(t.p));
    WritePointer(t.p, heap.AllocWideStr(std::u16string_view(s)));
  }
}

// The integer types take the variant kinds that fit them; others cannot be converted.
void PutInteger(TValueTarget& t, const Variant& value) {
  const TVarType vt = value.VarType();
  switch (t.field.DataType) {
    // dtInt8 takes any kind and keeps the low 8 bits, so 300 is stored as 44.
    case dtInt8: WriteValue(t.p, static_cast<std::int8_t>(value.AsInt64() & 0xFF)); break;
    case dtInt16: case dtUInt16:
      if (!IsInt16or32(vt)) CannotConvert();
      // The low 16 bits are kept, so 70000 is stored as 4464.
      WriteValue(t.p, static_cast<std::uint16_t>(value.AsInt64() & 0xFFFF));
      break;
    case dtInt32:
      if (IsInt16or32(vt)) {
        WriteValue(t.p, static_cast<std::int32_t>(value.AsInt64()));
      } else if (IsRealOrText(vt)) {
        WriteValue(t.p, value.AsInteger());
      } else {
        CannotConvert();
      }
      break;
    case dtUInt32:
      // dtUInt32 and dtInt64 accept only their own variant kinds.
      if (vt != varLongWord) CannotConvert();
      WriteValue(t.p, static_cast<std::uint32_t>(value.AsInt64()));
      break;
    default:  // dtInt64
      if (vt != varInt64) CannotConvert();
      WriteValue(t.p, value.AsInt64());
      break;
  }
}

// dtFloat and dtCurrency; a real or text value is rounded to the field's decimals.
void PutFloat(TValueTarget& t, const Variant& value) {
  const TVarType vt = value.VarType();
  // Integer kinds are stored unrounded; real and text values are rounded to Scale.
  if (IsInt16or32(vt)) {
    WriteValue(t.p, value.AsDouble());
  } else if (IsRealOrText(vt)) {
    WriteValue(t.p, RoundToScale(value.AsDouble(), t.field.Scale));
  } else {
    CannotConvert();
  }
}

void PutDate(TValueTarget& t, const Variant& value) {
  const TVarType vt = value.VarType();
  // Booleans and byte arrays are rejected; every other kind goes through AsDate.
  if (vt == varBoolean || vt == varByteArray) CannotConvert();
  double d = value.AsDate();
  // An object takes time-stamp milliseconds, as it gives them.
  if (t.child) {
    t.data.TData::DateTimeToInternal(&d, t.p, dfTimeStampMSecs);
  } else {
    // A record slot takes the day-number double as it is.
    t.data.InternalToDateTime(t.p, &d, dfDayNumber);
  }
}

void PutBoolean(TValueTarget& t, const Variant& value) {
  if (value.VarType() != varBoolean) CannotConvert();
  // True is stored as -1 and false as 0.
  WriteValue<std::int16_t>(t.p, value.AsBoolean() ? -1 : 0);
}

// dtBlob, dtMemo and dtVariant: the record's object takes the value.
void PutObjectValue(TValueTarget& t, const Variant& value) {
  if (t.field.DataType == dtVariant) {
    // The variant object must exist, as in PutField.
    auto* v = static_cast<TVariantObject*>(ReadPointer(t.p));
    DAAssert(v != nullptr, kModule);
    v->Value = value;
    return;
  }
  auto* blob = static_cast<TBlob*>(ReadPointer(t.p));
  DAAssert(blob != nullptr, kModule);
  // Blobs and memos both take the value's text form.
  blob->SetAsString(value.AsString());
}

// dtBytes take exactly the field's length; dtVarBytes and dtExtVarBytes a 16-bit length and at
// most that many bytes, in the record or in the string heap.
void PutBytes(TValueTarget& t, const Variant& value) {
  const TDataType type = t.field.DataType;
  if (type == dtBytes) {
    // dtBytes requires exactly Length bytes; the other byte types require Length bytes or fewer.
    DAAssert(value.IsByteArray() && value.AsBytes().size() == t.field.Length, kModule);
    std::memcpy(t.p, value.AsBytes().data(), t.field.Length);
    return;
  }
  DAAssert(value.IsByteArray() && value.AsBytes().size() <= t.field.Length, kModule);
  const auto& bytes = value.AsBytes();
  const auto len = static_cast<std::uint16_t>(bytes.size());
  std::uint8_t* at = t.p;
  if (type == dtExtVarBytes) {
    TStringHeap& heap = t.data.StringHeap();
    // The old chunk is released, and a new len + 2 chunk is linked before it is filled.
    heap.DisposeBuf(ReadPointer(t.p));
    at = static_cast<std::uint8_t*>(heap.NewBuf(len + 2));
    WritePointer(t.p, at);
  }
  WriteValue(at, len);
  if (len) std::memcpy(at + 2, bytes.data(), len);
}

TValueWriter WriterOf(TDataType type) {
  // Types with no variant path get null, which makes PutFieldAsVariant raise CannotConvert.
  switch (type) {
    case dtString: return &PutText;
    case dtWideString: return &PutWideText;
    case dtExtString: case dtExtWideString: return &PutHeapText;
    case dtInt8: case dtInt16: case dtUInt16: case dtInt32: case dtUInt32: case dtInt64: return &PutInteger;
    case dtFloat: case dtCurrency: return &PutFloat;
    case dtDate: case dtTime: case dtDateTime: return &PutDate;
    case dtBoolean: return &PutBoolean;
    case dtBlob: case dtMemo: case dtVariant: return &PutObjectValue;
    case dtBytes: case dtVarBytes: case dtExtVarBytes: return &PutBytes;
    default: return nullptr;
  }
}

// The scalar types an object attribute has: the only ones a child field takes.
bool IsChildScalar(TDataType type) {
  // Only these types get a scratch-buffer path to an object attribute.
  switch (type) {
    case dtString: case dtInt8: case dtInt16: case dtUInt16: case dtInt32: case dtUInt32: case dtFloat:
    case dtCurrency: case dtDate: case dtTime: case dtDateTime: case dtBoolean: case dtInt64:
      return true;
    default:
      return false;
  }
}

}  // namespace

void TData::PutFieldAsVariant(int fieldNo, void* record, const Variant& value) {
  const TFieldDesc& field = FieldAt(fieldNo);
  // An empty or null variant sets the field to null, for child fields too.
  if (value.IsEmptyOrNull()) {
    SetNull(fieldNo, record, true);
    return;
  }
  // A child field's value is made in the store's value format (as GetFieldByNo gives it) and
  // written into its object.
  const bool child = field.HasParent();
  const TValueWriter writer = WriterOf(field.DataType);
  if (!writer || (child && !IsChildScalar(field.DataType))) CannotConvert();
  std::vector<std::uint8_t> childValue;
  // The zeroed scratch is at least 16 bytes, so a dtInt32 child gets 16.
  if (child) childValue.assign(std::max<std::size_t>(FieldSizeOf(field.DataType, field.Length), 16), 0);
  TValueTarget target{*this, field, child ? childValue.data() : At(record, field),
                      child ? childValue.size() : field.Size, child};
  writer(target, value);
  if (child) {
    // The child's null state is left to the object; only top-level fields clear their indicator.
    PutChildField(field, record, target.p);
    return;
  }
  SetNull(fieldNo, record, false);
}

// ---------------------------------------------------------------------------------------------
// record buffers and complex values

std::uint8_t* TData::AllocRecBuf() const { return new std::uint8_t[recordSize_ ? recordSize_ : 1](); }

// AllocRecBuf gives a zeroed buffer of recordSize_ bytes, at least 1 byte when there are no
// fields. Both buffers use new[]/delete[], so a buffer from one must go back through the other.
void TData::FreeRecBuf(std::uint8_t* record) { delete[] record; }

void TData::InitRecord(void* record) {
  // Zeroing first makes pointer slots null, which SetNull relies on when it reads a blob slot.
  // Without complex fields the data bytes keep whatever they held.
  if (hasComplexFields_) std::memset(record, 0, recordSize_);
  for (int i = 1; i <= Fields.Count(); ++i)
    if (!Fields.Items(i - 1)->HasParent()) SetNull(i, record, true);
}

void TData::CreateComplexFields(void* record, bool withBlobs) {
  // Variant objects are always created and blobs only with withBlobs; heap slots start null until
  // the first write. Existing pointers are overwritten, so this is meant for fresh records.
  for (int i = 0; i < Fields.Count(); ++i) {
    const TFieldDesc& f = *Fields.Items(i);
    if (f.HasParent()) continue;
    std::uint8_t* p = At(record, f);
    if (IsOwnBlobType(f.DataType)) {
      if (withBlobs) WritePointer(p, new TBlob());
    } else if (f.DataType == dtVariant) {
      WritePointer(p, new TVariantObject());
    } else if (IsHeapType(f.DataType)) {
      WritePointer(p, nullptr);
    }
  }
}

void TData::AddRefComplexFields(void* record) {
  // Raises each shared pointer's count so that a second record can point at the same objects; heap
  // chunks are counted by the string heap.
  for (int i = 0; i < Fields.Count(); ++i) {
    const TFieldDesc& f = *Fields.Items(i);
    if (f.HasParent() || !IsComplexFieldType(f.DataType)) continue;
    void* ref = ReadPointer(At(record, f));
    if (!ref) continue;
    if (IsHeapType(f.DataType)) {
      StringHeap().AddRef(ref);
    } else {
      static_cast<TSharedObject*>(ref)->AddRef();
    }
  }
}

void TData::FreeComplexFields(void* record, bool withBlobs) {
  // Heap chunks are disposed unless the heap is already empty. Blobs are released only with
  // withBlobs, and variants always. Freed slots are set null.
  for (int i = 0; i < Fields.Count(); ++i) {
    const TFieldDesc& f = *Fields.Items(i);
    if (f.HasParent() || !IsOwnComplexType(f.DataType)) continue;
    std::uint8_t* p = At(record, f);
    void* ref = ReadPointer(p);
    if (IsHeapType(f.DataType)) {
      // After the heap was cleared its chunks are gone already.
      if (!StringHeap().Empty()) StringHeap().DisposeBuf(ref);
      WritePointer(p, nullptr);
    } else if (IsOwnBlobType(f.DataType)) {
      if (withBlobs) {
        da::Release(static_cast<TSharedObject*>(ref));
        WritePointer(p, nullptr);
      }
    } else {
      da::Release(static_cast<TSharedObject*>(ref));
      WritePointer(p, nullptr);
    }
  }
}

void TData::CopyComplexFields(const void* source, void* dest, bool withBlobs) {
  // Deep copy of non-blob complex values. Heap strings and bytes get new heap copies, and a
  // variant's value is assigned into dest's existing object, so dest needs CreateComplexFields
  // first.
  DAAssert(!withBlobs, kModule);
  for (int i = 0; i < Fields.Count(); ++i) {
    const TFieldDesc& f = *Fields.Items(i);
    if (f.HasParent()) continue;
    // Only these types keep a pointer in their slot; a plain field may be narrower than one.
    if (f.DataType != dtVariant && f.DataType != dtExtString && f.DataType != dtExtWideString &&
        f.DataType != dtExtVarBytes)
      continue;
    const void* from = ReadPointer(At(source, f));
    std::uint8_t* to = At(dest, f);
    switch (f.DataType) {
      case dtVariant: {
        auto* d = static_cast<TVariantObject*>(ReadPointer(to));
        if (d && from) d->Value = static_cast<const TVariantObject*>(from)->Value;
        break;
      }
      case dtExtString:
        WritePointer(to, from ? StringHeap().AllocStr(static_cast<const char*>(from)) : nullptr);
        break;
      case dtExtWideString:
        WritePointer(to, from ? StringHeap().AllocWideStr(static_cast<const char16_t*>(from)) : nullptr);
        break;
      case dtExtVarBytes: {
        if (!from) {
          WritePointer(to, nullptr);
          break;
        }
        std::uint16_t len = ReadValue<std::uint16_t>(from);
        void* chunk = StringHeap().NewBuf(len + 2);
        std::memcpy(chunk, from, len + 2u);
        WritePointer(to, chunk);
        break;
      }
      default: break;
    }
  }
}

void TData::EditRecord(void* record) {
  // The plain bytes come from the stored record, and the complex values are deep copies from
  // record. temp is freed on return, even on a throw.
  std::unique_ptr<std::uint8_t[]> temp(AllocRecBuf());
  GetRecord(temp.get());
  CreateComplexFields(temp.get(), false);
  CopyComplexFields(record, temp.get(), false);
  PutRecord(temp.get());
}

void TData::PostRecord(void* record) {
  // The stored record is read before UpdateRecord, so its old complex values, blobs excepted, can
  // be freed afterwards.
  std::unique_ptr<std::uint8_t[]> temp(AllocRecBuf());
  GetRecord(temp.get());
  UpdateRecord(record);
  // Blobs commit only after the update succeeds.
  CommitBlobs(record);
  FreeComplexFields(temp.get(), false);
}

void TData::CommitBlobs(void* record) {
  // Returns early when there are no blob fields.
  if (!HasBlobFields()) return;
  for (int i = 0; i < Fields.Count(); ++i) {
    const TFieldDesc& f = *Fields.Items(i);
    if (f.HasParent() || !IsBlobFieldType(f.DataType)) continue;
    if (auto* blob = static_cast<TBlob*>(ReadPointer(At(record, f)))) blob->Commit();
  }
}

void TData::CancelRecord(void* record) {
  // Blobs discard pending changes, then the other complex values are freed; the blobs themselves
  // are kept.
  if (HasBlobFields())
    for (int i = 0; i < Fields.Count(); ++i) {
      const TFieldDesc& f = *Fields.Items(i);
      if (f.HasParent() || !IsBlobFieldType(f.DataType)) continue;
      if (auto* blob = static_cast<TBlob*>(ReadPointer(At(record, f)))) blob->Cancel();
    }
  FreeComplexFields(record, false);
}

TBlob* TData::GetBlob(int fieldNo, const void* record) const {
  const TFieldDesc& f = FieldAt(fieldNo);
  // Throws for non-blob types, and may return null when the slot was never given a blob.
  if (!IsBlobFieldType(f.DataType)) throw Exception("Field is not BLOB.");
  return static_cast<TBlob*>(ReadPointer(At(record, f)));
}

std::uint32_t TData::ReadBlob(int fieldNo, const void* record, std::uint32_t position, std::uint32_t count,
                              void* dest) {
  TBlob* blob = GetBlob(fieldNo, record);
  // A missing blob reads 0 bytes.
  return blob ? blob->Read(position, count, dest) : 0;
}

void TData::WriteBlob(int fieldNo, void* record, std::uint32_t position, std::uint32_t count, const void* source) {
  TBlob* blob = GetBlob(fieldNo, record);
  DAAssert(blob != nullptr, kModule);
  // Caching is enabled before writing, and the field counts as non-null afterwards.
  blob->EnableCache();
  blob->Write(position, count, source);
  SetNull(fieldNo, record, false);
}

void TData::TruncateBlob(int fieldNo, void* record, std::uint32_t size) {
  TBlob* blob = GetBlob(fieldNo, record);
  DAAssert(blob != nullptr, kModule);
  blob->EnableCache();
  blob->Truncate(size);
  // Truncating to zero makes the field null.
  if (size == 0) SetNull(fieldNo, record, true);
}

std::uint32_t TData::GetBlobSize(int fieldNo, const void* record) {
  TBlob* blob = GetBlob(fieldNo, record);
  // A missing blob has size 0.
  return blob ? blob->Size() : 0;
}

// ---------------------------------------------------------------------------------------------
// navigation defaults, bookmarks, hooks

void TData::SetToBegin() {
  // Each positioning sets one end flag and clears the other.
  bof_ = true;
  eof_ = false;
}

void TData::SetToEnd() {
  eof_ = true;
  bof_ = false;
}

// The base bookmark is just the record number.
void TData::GetBookmark(TRecBookmark& bookmark) { bookmark.Order = GetRecNo(); }

void TData::SetToBookmark(const TRecBookmark& bookmark) {
  // An Order of -1 marks an invalid bookmark, which is ignored.
  if (bookmark.Order != -1) SetRecNo(bookmark.Order);
}

bool TData::BookmarkValid(const TRecBookmark* bookmark) const { return bookmark && bookmark->Order != -1; }

int TData::CompareBookmarks(const TRecBookmark* first, const TRecBookmark* second) const {
  // Null bookmarks sort after non-null ones, and equal orders compare as 0.
  if (!first && !second) return 0;
  if (!second) return -1;
  if (!first) return 1;
  if (first->Order < second->Order) return -1;
  return first->Order > second->Order ? 1 : 0;
}

bool TData::InternalAppend(const void*) {
  // Base hooks only fire the callbacks, and appending always reports success.
  if (OnAppend) OnAppend();
  return true;
}

void TData::InternalDelete() {
  if (OnDelete) OnDelete();
}

void TData::InternalUpdate() {
  if (OnUpdate) OnUpdate();
}

void TData::DoApplyRecord(TUpdateKind kind, TUpdateAction& action) {
  if (OnApplyRecord) OnApplyRecord(kind, action);
}

// ---------------------------------------------------------------------------------------------
// filter

void TData::SetFilterText(std::string text) {
  // While inactive the text is only stored and gets parsed at Open. While active, a parse error
  // throws after the old filter is freed, which leaves no filter.
  filterText_ = std::move(text);
  if (active_) {
    ParseFilter(filterText_);
    FilterUpdated();
  }
}

void TData::ParseFilter(std::string_view text) {
  FreeFilter();
  // The old filter is freed first, so a failed parse leaves filter_ empty.
  filter_ = TFilterExpression::Parse(text, *this);
}

void TData::FreeFilter() { filter_.reset(); }

bool TData::EvalFilter(const void* record) {
  // With no filter, every record passes.
  return !filter_ || filter_->Eval(*this, record, FilterCaseInsensitive, FilterNoPartialCompare);
}

// Pre-increment returns the new value, so the first stamp is 1.
std::int32_t NextRefreshStamp() { return ++gRefreshCounter; }

}  // namespace da
