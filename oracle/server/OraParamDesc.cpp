/*
 * Keeps one bind parameter's values in the shape the client library reads: a flat zero-filled
 * buffer of length_ items of itemSize_ bytes each, and one 16-bit indicator per item (negative
 * meaning NULL). Cursor, LOB, file, timestamp, interval and object types get no buffer and go
 * through object_ instead. LayOut rebuilds buffer and indicators whenever the type, the text or
 * byte size, or the item count changes, and every held value is lost when it does. Item setters
 * write one value and clear its indicator; GetValue and SetValue map the whole parameter to a
 * Variant or a 1-based array of them, and SyncIndicator derives the first indicator of object-held
 * types from their object.
 */
#include "oracle/server/OraParamDesc.h"

#include <algorithm>
#include <cstring>

#include "dataaccess/Blob.h"
#include "dataaccess/DAErrors.h"
#include "oracle/OraConsts.h"
#include "oracle/server/OraCursor.h"
#include "oracle/values/OraDate.h"
#include "oracle/values/OraDateTime.h"
#include "oracle/values/OraLob.h"

namespace ora {

namespace {

using da::Variant;

// A ROWID parameter carries the ROWID's text: neither interface can make its own ROWID form
// from a text, while the server takes the text where a ROWID is wanted.
bool IsTextType(da::TDataType t) {
  return t == da::dtString || t == dtFixedChar || t == da::dtExtString || t == dtRowId;
}
bool IsBytesType(da::TDataType t) { return t == da::dtBytes || t == da::dtVarBytes || t == da::dtExtVarBytes; }

std::int32_t ItemSizeOf(da::TDataType type, std::int32_t size) {
  switch (type) {
    // Text items hold a terminating zero (size 10 gives 11, size 0 or less gives 2); byte items
    // carry a two-byte length before the data (size 100 gives 102). Object-held types take 0: no
    // buffer, the value is object_.
    case da::dtString: case dtFixedChar: case da::dtExtString: case dtRowId: return size < 1 ? 2 : size + 1;
    case da::dtBytes: case da::dtVarBytes: case da::dtExtVarBytes: return std::max(size, 0) + 2;
    case da::dtInt32:
    case da::dtBoolean: return 4;
    case da::dtFloat: return 8;
    case da::dtDateTime: return kOraDateSize;
    case da::dtBlob: case da::dtMemo: case da::dtObject: case da::dtReference: case da::dtArray: case da::dtTable:
    case dtCursor: case dtOraBlob: case dtOraClob: case dtBFile: case dtCFile: case dtLabel: case dtTimeStamp:
    case dtTimeStampTZ: case dtTimeStampLTZ: case dtIntervalYM: case dtIntervalDS: case dtUndefined:
      return 0;
    default: throw da::EAssertionFailed("OraClasses", "Unknown data type.");
  }
}

bool IsNumericKind(da::TVarType t) {
  switch (t) {
    case da::varSmallint: case da::varInteger: case da::varSingle: case da::varDouble: case da::varCurrency:
    case da::varShortInt: case da::varByte: case da::varWord: case da::varLongWord: case da::varInt64:
      return true;
    default: return false;
  }
}

bool IsTextKind(da::TVarType t) { return t == da::varString || t == da::varOleStr; }

[[noreturn]] void CannotConvert() { throw da::EConvertError("Cannot convert type."); }

// CR LF pairs as lone LF, and back.
std::string ToLf(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

// Every LF gets a CR in front, so "a\nb" becomes "a\r\nb".
std::string ToCrLf(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace

TOraParamDesc::TOraParamDesc() = default;

TOraParamDesc::~TOraParamDesc() = default;

// indicators_ goes back to singleIndicator_ so it never points into the freed vector or at an
// object's own indicator.
void TOraParamDesc::FreeBuffer() {
  buffer_.clear();
  buffer_.shrink_to_fit();
  ownIndicators_.clear();
  indicators_ = &singleIndicator_;
}

void TOraParamDesc::LayOut() {
  FreeBuffer();
  // dtUnknown is kept out of ItemSizeOf, which raises the assertion for any type it does not list.
  if (DataType == da::dtUnknown) {
    itemSize_ = 0;
  } else {
    itemSize_ = ItemSizeOf(DataType, Size);
  }
  // For example dtString of size 10 and three items gives 33 bytes.
  if (itemSize_ > 0) buffer_.assign(static_cast<std::size_t>(itemSize_) * static_cast<std::size_t>(length_), 0);
  // Two or more items get their own indicator array; zero or one item use singleIndicator_. Either
  // way every item starts NULL (-1).
  if (length_ >= 2) {
    ownIndicators_.assign(static_cast<std::size_t>(length_), -1);
    indicators_ = ownIndicators_.data();
  } else {
    singleIndicator_ = -1;
    indicators_ = &singleIndicator_;
  }
}

void TOraParamDesc::SetDataType(da::TDataType value) {
  // The same type again keeps the buffer and its values.
  if (value == DataType) return;
  DataType = value;
  LayOut();
}

void TOraParamDesc::SetSize(std::int32_t value) {
  Size = value;
  // Only text and byte types size their items by Size; for the rest Size is just stored. A
  // relayout happens only when the item size really changes (string size 10 to 20: 11 to 21
  // bytes).
  if (!IsTextType(DataType) && !IsBytesType(DataType)) return;
  if (ItemSizeOf(DataType, value) != itemSize_) LayOut();
}

void TOraParamDesc::SetLength(std::int32_t length) {
  length = std::max(length, 0);
  // BindCount keeps the count asked for, while a table keeps length_ at 1 at least: a table set to
  // 0 items has length_ 1, BindCount 0, and GetItemCount reports 0.
  BindCount = length;
  // A table keeps room for one item at least: a table of none still binds as a table.
  if (Table) length = std::max(length, 1);
  if (length == length_) return;
  length_ = length;
  LayOut();
}

std::int32_t TOraParamDesc::GetItemCount() const {
  return Table ? std::clamp(BindCount, 0, length_) : length_;
}

void* TOraParamDesc::GetValuePtr() { return itemSize_ > 0 ? static_cast<void*>(buffer_.data()) : object_; }

// Drops any buffer. The indicator is the one given, else the timestamp's or interval's own (so
// DataType must be set before this call), else the single indicator FreeBuffer reset.
void TOraParamDesc::SetObject(da::TSharedObject* object, std::int16_t* ownIndicator) {
  FreeBuffer();
  itemSize_ = 0;
  object_ = object;
  if (!ownIndicator && object) {
    switch (DataType) {
      case dtTimeStamp: case dtTimeStampTZ: case dtTimeStampLTZ:
        ownIndicator = GetAsTimeStamp()->GetIndicatorPtr();
        break;
      case dtIntervalYM: case dtIntervalDS: ownIndicator = GetAsInterval()->GetIndicatorPtr(); break;
      default: break;
    }
  }
  if (ownIndicator) indicators_ = ownIndicator;
}

// No check of the object's kind: only the accessor matching DataType may be called.
TOraCursor* TOraParamDesc::GetAsCursor() const { return static_cast<TOraCursor*>(object_); }

da::TBlob* TOraParamDesc::GetAsBlob() const { return static_cast<da::TBlob*>(object_); }

TOraLob* TOraParamDesc::GetAsLob() const { return static_cast<TOraLob*>(object_); }

TOraFile* TOraParamDesc::GetAsFile() const { return static_cast<TOraFile*>(object_); }

TOraTimeStamp* TOraParamDesc::GetAsTimeStamp() const { return static_cast<TOraTimeStamp*>(object_); }

TOraInterval* TOraParamDesc::GetAsInterval() const { return static_cast<TOraInterval*>(object_); }

void TOraParamDesc::CheckIndex(std::int32_t index) const {
  // Indexes are 1-based; with length_ 0 every index raises.
  if (index < 1 || index > length_) throw ERangeError(SInvalidIndex);
}

void TOraParamDesc::Fit(da::TDataType type, std::int32_t n) {
  // Writing an 8-byte float into a 4-byte integer layout relays out as dtFloat and loses every
  // other item; a buffer already large enough is kept with its itemSize_.
  if (itemSize_ < n) {
    // The buffer was laid out for a smaller type: lay it out for this one.
    DataType = type;
    LayOut();
  }
}

bool TOraParamDesc::GetItemNull(std::int32_t index) {
  CheckIndex(index);
  return indicators_[index - 1] < 0;
}

std::int16_t TOraParamDesc::GetIndicator(std::int32_t index) {
  // Answers before the index check, so it holds for any index.
  if (DataType == dtCursor) return 0;  // a cursor parameter is never NULL
  CheckIndex(index);
  return indicators_[index - 1];
}

void TOraParamDesc::SetIndicator(std::int32_t index, std::int16_t value) {
  CheckIndex(index);
  indicators_[index - 1] = value;
}

void TOraParamDesc::SetItemNull(std::int32_t index, bool isNull) {
  CheckIndex(index);
  if (!isNull) {
    indicators_[index - 1] = 0;
    return;
  }
  indicators_[index - 1] = -1;
  switch (DataType) {
    case da::dtString: case dtFixedChar: case da::dtExtString: case dtRowId: case da::dtInt32: case da::dtBoolean:
    case da::dtFloat: case da::dtDateTime:
      // The item's bytes are zeroed too, so a later read of the buffer finds no stale value.
      if (itemSize_ > 0 && !buffer_.empty()) std::memset(Item(index), 0, static_cast<std::size_t>(itemSize_));
      break;
    case da::dtBytes: case da::dtVarBytes: case da::dtExtVarBytes:
      // A byte parameter holds one value in its first item, so only that item's length is zeroed,
      // whatever the index.
      if (!buffer_.empty()) std::memset(buffer_.data(), 0, 2);
      break;
    case da::dtBlob: case da::dtMemo: case dtOraBlob: case dtOraClob:
      // The object stays bound; only its content is emptied.
      if (object_) GetAsBlob()->Clear();
      break;
    default: break;
  }
}

template <class T>
T TOraParamDesc::ReadItem(std::int32_t index, da::TDataType type) {
  CheckIndex(index);
  T v{};
  if (DataType == type && !GetItemNull(index)) std::memcpy(&v, Item(index), sizeof v);
  return v;
}

template <class T>
void TOraParamDesc::WriteItem(std::int32_t index, da::TDataType type, T value) {
  // DataType changes only after the bytes are written, so a relayout in Fit is made for the new
  // type.
  CheckIndex(index);
  Fit(type, sizeof value);
  std::memcpy(Item(index), &value, sizeof value);
  indicators_[index - 1] = 0;
  DataType = type;
}

std::int32_t TOraParamDesc::GetItemAsInteger(std::int32_t index) { return ReadItem<std::int32_t>(index, da::dtInt32); }

void TOraParamDesc::SetItemAsInteger(std::int32_t index, std::int32_t value) { WriteItem(index, da::dtInt32, value); }

double TOraParamDesc::GetItemAsFloat(std::int32_t index) { return ReadItem<double>(index, da::dtFloat); }

void TOraParamDesc::SetItemAsFloat(std::int32_t index, double value) { WriteItem(index, da::dtFloat, value); }

double TOraParamDesc::GetItemAsDateTime(std::int32_t index) {
  CheckIndex(index);
  // Returns 0 for a NULL item or another type.
  if (DataType != da::dtDateTime || GetItemNull(index)) return 0;
  return OraDateToDateTime(Item(index));
}

void TOraParamDesc::SetItemAsDateTime(std::int32_t index, double value) {
  CheckIndex(index);
  Fit(da::dtDateTime, kOraDateSize);
  std::uint8_t date[kOraDateSize];
  DateTimeToOraDate(value, date);  // raises before anything changes
  std::memcpy(Item(index), date, kOraDateSize);
  indicators_[index - 1] = 0;
  DataType = da::dtDateTime;
}

bool TOraParamDesc::GetItemAsBoolean(std::int32_t index) { return ReadItem<std::int32_t>(index, da::dtBoolean) != 0; }

void TOraParamDesc::SetItemAsBoolean(std::int32_t index, bool value) {
  WriteItem(index, da::dtBoolean, std::int32_t{value ? 1 : 0});
}

std::string TOraParamDesc::GetItemAsString(std::int32_t index) {
  CheckIndex(index);
  if (!IsTextType(DataType) || GetItemNull(index)) return {};
  const char* p = reinterpret_cast<const char*>(Item(index));
  // strnlen is bounded by the item, so an item filled to its end without a zero stops there.
  std::string text(p, ::strnlen(p, static_cast<std::size_t>(itemSize_)));
  return ConvertEOL ? ToCrLf(text) : text;
}

void TOraParamDesc::SetItemAsString(std::int32_t index, const std::string& value) {
  CheckIndex(index);
  // The type switches to dtString before the empty check, so an empty value still makes a non-text
  // parameter a string one, holding NULL.
  if (!IsTextType(DataType)) DataType = da::dtString;
  if (value.empty()) {
    SetItemNull(index, true);
    return;
  }
  Fit(DataType, 2);
  const std::string text = ConvertEOL ? ToLf(value) : value;
  // One byte stays for the terminator: size 10 gives 11-byte items and at most 10 bytes of text.
  std::size_t n = std::min(text.size(), static_cast<std::size_t>(itemSize_ - 1));
  // A cut never splits a character.
  if (n < text.size())
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  std::memcpy(Item(index), text.data(), n);
  Item(index)[n] = 0;
  // ActualLength tells the length of the last item written, not of each item.
  ActualLength = static_cast<std::int32_t>(n);
  indicators_[index - 1] = 0;
}

Variant TOraParamDesc::GetItemValue(std::int32_t index) {
  CheckIndex(index);
  // A NULL dtString reads as the empty string, every other NULL as Null.
  if (GetItemNull(index)) return DataType == da::dtString ? Variant("") : Variant::Null();
  switch (DataType) {
    case da::dtString: case dtFixedChar: case da::dtExtString: case dtRowId: return Variant(GetItemAsString(index));
    case da::dtInt32: return Variant(GetItemAsInteger(index));
    case da::dtFloat: return Variant(GetItemAsFloat(index));
    case da::dtDateTime: return Variant::Date(GetItemAsDateTime(index));
    case da::dtBoolean: return Variant(GetItemAsBoolean(index));
    case da::dtBlob: case da::dtMemo: return object_ ? Variant(GetAsBlob()->GetAsString()) : Variant::Null();
    case da::dtBytes: case da::dtVarBytes: case da::dtExtVarBytes: {
      std::uint16_t n;
      std::memcpy(&n, buffer_.data(), 2);
      // The stored length is capped by the item's room, so a length prefix larger than the buffer
      // never reads past it.
      n = static_cast<std::uint16_t>(std::min<std::int32_t>(n, itemSize_ - 2));
      return Variant(std::vector<std::uint8_t>(buffer_.data() + 2, buffer_.data() + 2 + n));
    }
    case da::dtUnknown: return Variant();
    default: return Variant::Null();
  }
}

void TOraParamDesc::SetItemValue(std::int32_t index, const Variant& value) {
  CheckIndex(index);
  if (value.IsEmptyOrNull()) {
    SetItemNull(index, true);
    return;
  }
  const da::TVarType kind = value.VarType();
  // An untyped parameter takes its type from the first value; kinds not listed (boolean, Int64,
  // Word and more) raise. A text sets the size to its own length so it fits whole.
  if (DataType == da::dtUnknown) {
    switch (kind) {
      case da::varByte: case da::varSmallint: case da::varInteger: SetDataType(da::dtInt32); break;
      case da::varSingle: case da::varDouble: case da::varCurrency: SetDataType(da::dtFloat); break;
      case da::varDate: SetDataType(da::dtDateTime); break;
      case da::varOleStr: case da::varString:
        SetDataType(da::dtString);
        SetSize(static_cast<std::int32_t>(value.AsString().size()));
        break;
      default: throw da::EConvertError("Unknown data type.");
    }
  }
  switch (DataType) {
    case da::dtString:
    case dtFixedChar:
    case da::dtExtString:
    case dtRowId:
      SetItemAsString(index, value.AsString());
      return;
    case da::dtInt32:
      // varBoolean is not among the numeric kinds, so a boolean into an integer parameter ends in
      // CannotConvert.
      if (IsNumericKind(kind)) return SetItemAsInteger(index, value.AsInteger());
      if (IsTextKind(kind)) return SetItemAsInteger(index, static_cast<std::int32_t>(da::TextToInt(value.AsString())));
      break;
    case da::dtFloat:
      if (IsNumericKind(kind)) return SetItemAsFloat(index, value.AsDouble());
      if (IsTextKind(kind)) return SetItemAsFloat(index, da::TextToFloat(value.AsString()));
      break;
    case da::dtDateTime:
      // Text is parsed; any other kind goes through AsDate, which does its own conversion.
      if (IsTextKind(kind)) return SetItemAsDateTime(index, da::TextToDateTime(value.AsString()));
      return SetItemAsDateTime(index, value.AsDate());
    case da::dtBoolean:
      if (kind == da::varBoolean) return SetItemAsBoolean(index, value.AsBoolean());
      if (IsNumericKind(kind)) return SetItemAsBoolean(index, value.AsDouble() != 0);
      break;
    case da::dtBytes:
    case da::dtVarBytes:
    case da::dtExtVarBytes: {
      std::string bytes;
      if (IsTextKind(kind)) {
        bytes = value.AsString();
      } else if (value.IsByteArray()) {
        bytes.assign(value.AsBytes().begin(), value.AsBytes().end());
      } else {
        break;
      }
      // One value, in the first item.
      const std::size_t n = std::min<std::size_t>({bytes.size(), static_cast<std::size_t>(std::max(Size, 0)), 65535});
      if (n == 0) {
        SetItemNull(1, true);
        return;
      }
      const std::uint16_t len = static_cast<std::uint16_t>(n);
      std::memcpy(buffer_.data(), &len, 2);
      std::memcpy(buffer_.data() + 2, bytes.data(), n);
      indicators_[0] = 0;
      return;
    }
    default: break;
  }
  CannotConvert();
}

Variant TOraParamDesc::GetValue() {
  // A table or several items give a 1-based array of GetItemCount values.
  if (length_ >= 2 || Table) {
    const std::int32_t count = GetItemCount();
    std::vector<Variant> items;
    items.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 1; i <= count; ++i) items.push_back(GetItemValue(i));
    return Variant::ArrayOf(std::move(items), 1);
  }
  return GetItemValue(1);
}

void TOraParamDesc::SetValue(const Variant& value) {
  BindCount = length_;
  // Byte types take a byte array or text as one value, not as an array of items.
  if (IsBytesType(DataType) && (value.IsByteArray() || IsTextKind(value.VarType()))) {
    SetItemValue(1, value);
  } else if (value.IsArray()) {
    // Items are indexed by the array's own bounds, so the array must start at 1: SetLength takes
    // the high bound and CheckIndex raises on index 0. SetLength also sets BindCount to that
    // bound.
    SetLength(value.ArrayHighBound());
    for (int i = value.ArrayLowBound(); i <= value.ArrayHighBound(); ++i) SetItemValue(i, value.ArrayItem(i));
  } else {
    SetItemValue(1, value);
  }
}

void TOraParamDesc::SyncIndicator() {
  // Only the first indicator is derived: object-held types bind one value.
  std::int16_t& indicator = indicators_[0];
  switch (DataType) {
    case dtTimeStamp: case dtTimeStampTZ: case dtTimeStampLTZ: case dtIntervalYM: case dtIntervalDS:
      return;  // they keep their own indicator
    case dtCursor: case dtOraBlob: case dtOraClob:
      indicator = object_ ? 0 : -1;
      return;
    case da::dtBlob: case da::dtMemo:
      // A blob or memo of size 0 binds as NULL.
      indicator = object_ && GetAsBlob()->Size() > 0 ? 0 : -1;
      return;
    case dtBFile: case dtCFile:
      // A file is a value when its locator names a directory or a file.
      indicator = object_ && (!GetAsFile()->GetFileDir().empty() || !GetAsFile()->GetFileName().empty()) ? 0 : -1;
      return;
    case dtLabel: case dtUndefined:
      indicator = -1;  // no value of theirs reaches this layer
      return;
    case da::dtObject: case da::dtReference: case da::dtArray: case da::dtTable:
      // The object layer tells NULL from a value by the instance; a bound object counts as one.
      indicator = object_ ? 0 : -1;
      return;
    default: return;
  }
}

}  // namespace ora
