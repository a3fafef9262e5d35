/*
 * Wraps the client library's datetime and interval descriptors as values. The descriptor template
 * allocates its descriptor on first access, records whether it owns it, and frees it only when it
 * does. TOraTimeStamp reads and writes a timestamp as date parts, a day number, text in a format
 * model, or a variant. TOraInterval reads and writes interval text and validates each value it
 * parses. Every library status goes through CheckCall on the shared error handle, and indicator_
 * becomes -1 when a descriptor is freed and 0 once a value is written.
 */
#include "oracle/values/OraDateTime.h"

#include <algorithm>

#include "dataaccess/Variant.h"
#include "foundation/text/DateTime.h"
#include "oracle/client/OraCall.h"
#include "oracle/OraConsts.h"
#include "oracle/OraDataTypes.h"
#include "oracle/values/OraTimeStampFormat.h"

namespace ora {

namespace {

// Converts between milliseconds and the nanosecond fraction the library takes and gives: 250 ms
// becomes 250000000.
constexpr std::uint32_t kNanosPerMilli = 1000000;
// Buffer size for a value's text; the length the library reports is capped to it before the string
// is built.
constexpr std::size_t kTextRoom = 255;

// Turns a failing status into an exception through the library's shared error handle.
void CheckCall(sword status) { Check(status, OciClient().hOCIError); }

// Maps a timestamp data type to its descriptor kind. Any other type fails an assertion, so a
// TOraTimeStamp can only be built for the three timestamp types.
ub4 TimeStampDescriptorType(da::TDataType type) {
  switch (type) {
    case dtTimeStamp: return OCI_DTYPE_TIMESTAMP;
    case dtTimeStampTZ: return OCI_DTYPE_TIMESTAMP_TZ;
    case dtTimeStampLTZ: return OCI_DTYPE_TIMESTAMP_LTZ;
    default: throw da::EAssertionFailed("OraClasses", "Assertion failure");
  }
}

// Maps the two interval data types to their descriptor kinds; any other type fails an assertion in
// the constructor.
ub4 IntervalDescriptorType(da::TDataType type) {
  switch (type) {
    case dtIntervalYM: return OCI_DTYPE_INTERVAL_YM;
    case dtIntervalDS: return OCI_DTYPE_INTERVAL_DS;
    default: throw da::EAssertionFailed("OraClasses", "Assertion failure");
  }
}

// Both narrow and wide string variants count as text.
bool IsText(const da::Variant& value) { return value.VarType() == da::varString || value.VarType() == da::varOleStr; }

// Null, Empty and an empty text all stand for NULL.
bool IsNullVariant(const da::Variant& value) {
  // The empty-text test runs only after IsText, so a non-text variant is never converted to a
  // string here.
  return value.IsEmptyOrNull() || (IsText(value) && value.AsString().empty());
}

// Views the string's bytes as library text without copying; the pointer is valid only while s
// lives and is unchanged.
const OraText* Text(const std::string& s) { return reinterpret_cast<const OraText*>(s.data()); }

// A format model's length travels in one byte.
ub1 FormatLength(const std::string& format) { return static_cast<ub1>(std::min<std::size_t>(format.size(), 255)); }

}  // namespace

// ---- the descriptor ----

template <class Descriptor>
TOraDescriptorValue<Descriptor>::~TOraDescriptorValue() {
  // FreeDescriptor calls into the library and may throw; the destructor swallows that so
  // destruction never throws.
  try {
    FreeDescriptor();
  } catch (...) {
    // The library is gone (unloaded first): nothing is left to free.
  }
}

// Allocates only when no descriptor is held, so a lent descriptor is kept as it is. The library is
// initialised first if it has not been.
template <class Descriptor>
void TOraDescriptorValue<Descriptor>::AllocDescriptor() {
  if (descriptor_) return;
  if (!OciClient().OCIInited) OCIInit();
  void* descriptor = nullptr;
  CheckCall(OCIDescriptorAlloc(OciClient().hOCIEnv, &descriptor, descriptorType_, 0, nullptr));
  descriptor_ = static_cast<Descriptor*>(descriptor);
  // Only a descriptor allocated here is marked owned, so only such a descriptor is freed later.
  ownDescriptor_ = true;
}

// Detaches the descriptor through Swap before freeing it, so the object holds no descriptor even
// if the free fails. A lent descriptor is dropped without being freed.
template <class Descriptor>
void TOraDescriptorValue<Descriptor>::FreeDescriptor() {
  if (!descriptor_) return;
  bool own = false;
  Descriptor* descriptor = Swap(nullptr, false, own);
  // -1 marks the value NULL once it has no descriptor.
  indicator_ = -1;
  if (own) OCIDescriptorFree(descriptor, descriptorType_);
}

// Exchanges the held descriptor and its ownership flag and returns the previous pair, so a value
// can be set aside while a new one is built.
template <class Descriptor>
Descriptor* TOraDescriptorValue<Descriptor>::Swap(Descriptor* descriptor, bool own, bool& ownedBefore) {
  Descriptor* before = descriptor_;
  ownedBefore = ownDescriptor_;
  descriptor_ = descriptor;
  ownDescriptor_ = own;
  return before;
}

// The same kind is a no-op. A new kind frees the current descriptor so that the next access
// allocates one of the new kind.
template <class Descriptor>
void TOraDescriptorValue<Descriptor>::SetDescriptorType(ub4 type) {
  if (type == descriptorType_) return;
  FreeDescriptor();
  descriptorType_ = type;
}

// Allocates on demand, so the result is never null unless allocation throws.
template <class Descriptor>
Descriptor* TOraDescriptorValue<Descriptor>::GetDescriptor() {
  AllocDescriptor();
  return descriptor_;
}

// Hands out the slot itself so that a bind or define can write a descriptor into it; the ownership
// flag is left as it is.
template <class Descriptor>
Descriptor** TOraDescriptorValue<Descriptor>::GetDescriptorPtr() {
  AllocDescriptor();
  return &descriptor_;
}

// The previous descriptor is freed if owned. The new one is held unowned because the Swap in
// FreeDescriptor cleared the flag, so it is never freed here.
template <class Descriptor>
void TOraDescriptorValue<Descriptor>::SetDescriptor(Descriptor* descriptor) {
  FreeDescriptor();
  descriptor_ = descriptor;
}

// Explicit instantiations for the two descriptor kinds the value classes here use.
template class TOraDescriptorValue<OCIDateTime>;
template class TOraDescriptorValue<OCIInterval>;

// ---- TOraTimeStamp ----

TOraTimeStamp::TOraTimeStamp(da::TDataType dataType) : TOraDescriptorValue(TimeStampDescriptorType(dataType)) {}

// Kind, format, precision and indicator are copied first so the target is shaped like the source.
// The descriptor contents are copied only for a non-NULL value.
void TOraTimeStamp::AssignTo(TOraTimeStamp& target) {
  target.SetDescriptorType(descriptorType_);
  target.AllocDateTime();
  target.SetFormat(format_);
  target.Precision = Precision;
  target.indicator_ = indicator_;
  if (!IsNull())
    CheckCall(OCIDateTimeAssign(OciClient().hOCIEnv, OciClient().hOCIError, descriptor_, target.descriptor_));
}

// Widens the library's narrow types to int.
void TOraTimeStamp::GetDate(int& year, int& month, int& day) {
  sb2 y = 0;
  ub1 m = 0, d = 0;
  CheckCall(OCIDateTimeGetDate(OciClient().hOCIEnv, OciClient().hOCIError, GetOCIDateTime(), &y, &m, &d));
  year = y;
  month = m;
  day = d;
}

// fraction comes back in nanoseconds, as the library gives it.
void TOraTimeStamp::GetTime(int& hour, int& minute, int& second, std::uint32_t& fraction) {
  ub1 h = 0, m = 0, s = 0;
  ub4 f = 0;
  CheckCall(OCIDateTimeGetTime(OciClient().hOCIEnv, OciClient().hOCIError, GetOCIDateTime(), &h, &m, &s, &f));
  hour = h;
  minute = m;
  second = s;
  fraction = f;
}

// Milliseconds above 999 are clamped: 1500 becomes 999, passed as 999000000 ns. An empty time zone
// is passed as a null pointer with length 0.
void TOraTimeStamp::Construct(int year, int month, int day, int hour, int minute, int second,
                              std::uint32_t milliseconds, const std::string& timeZone) {
  // A mutable copy, since the library call takes non-const text.
  std::string zone = timeZone;
  CheckCall(OCIDateTimeConstruct(OciClient().hOCIEnv, OciClient().hOCIError, GetOCIDateTime(), static_cast<sb2>(year),
                                 static_cast<ub1>(month), static_cast<ub1>(day), static_cast<ub1>(hour),
                                 static_cast<ub1>(minute), static_cast<ub1>(second),
                                 std::min<std::uint32_t>(milliseconds, 999) * kNanosPerMilli,
                                 zone.empty() ? nullptr : reinterpret_cast<OraText*>(zone.data()), zone.size()));
  // Only a successful construct clears NULL; a failing call throws before this.
  indicator_ = 0;
}

// NULL reads as day number 0. Fractions are truncated to milliseconds: 123456789 ns gives 123 ms.
double TOraTimeStamp::GetAsDateTime() {
  if (IsNull()) return 0;
  int year, month, day, hour, minute, second;
  std::uint32_t fraction;
  GetDate(year, month, day);
  GetTime(hour, minute, second, fraction);
  const olv::TDateTime date = olv::EncodeDate(year, month, day);
  const olv::TDateTime time = olv::EncodeTime(hour, minute, second, static_cast<int>(fraction / kNanosPerMilli));
  return olv::ComposeDateTime(date, time);
}

// Decodes the day number into parts and builds the value without a time zone.
void TOraTimeStamp::SetAsDateTime(double value) {
  const olv::DateParts parts = olv::DecodeDateTime(value);
  Construct(parts.year, parts.month, parts.day, parts.hour, parts.minute, parts.second,
            static_cast<std::uint32_t>(parts.msec), {});
}

// NULL gives empty text. An empty format is first replaced by the default model for the descriptor
// kind.
std::string TOraTimeStamp::GetAsString() {
  if (IsNull()) return {};
  if (format_.empty()) SetFormat({});
  OraText buffer[kTextRoom];
  ub4 size = kTextRoom;
  CheckCall(OCIDateTimeToText(OciClient().hOCIEnv, OciClient().hOCIError, GetOCIDateTime(), Text(format_),
                              FormatLength(format_), Precision, nullptr, 0, &size, buffer));
  return std::string(reinterpret_cast<const char*>(buffer), std::min<std::size_t>(size, kTextRoom));
}

void TOraTimeStamp::SetAsString(const std::string& text) {
  // The value in hand stays until the text has been read.
  bool previousOwned = false;
  // The current descriptor and its ownership are set aside, leaving no descriptor in place for the
  // parse to overwrite.
  OCIDateTime* const previous = Swap(nullptr, false, previousOwned);
  try {
    if (format_.empty()) SetFormat({});
    OCIDateTime* fresh = GetOCIDateTime();
    CheckCall(OCIDateTimeFromText(OciClient().hOCIEnv, OciClient().hOCIError, Text(text), text.size(), Text(format_),
                                  FormatLength(format_), nullptr, 0, fresh));
  } catch (...) {
    // On failure the previous descriptor and its ownership are restored and the new one is freed
    // if owned, so the value is as before the call.
    bool freshOwned = false;
    OCIDateTime* fresh = Swap(previous, previousOwned, freshOwned);
    if (fresh && freshOwned) OCIDescriptorFree(fresh, descriptorType_);
    throw;
  }
  // Only after a successful parse is NULL cleared and the old descriptor freed, if it was owned.
  indicator_ = 0;
  if (previous && previousOwned) OCIDescriptorFree(previous, descriptorType_);
}

// Null, empty or empty-text input sets NULL. Other text is parsed with the format model, and any
// other variant goes through its date conversion.
void TOraTimeStamp::SetAsVariant(const da::Variant& value) {
  if (IsNullVariant(value)) {
    SetIsNull(true);
  } else if (IsText(value)) {
    SetAsString(value.AsString());
  } else {
    SetAsDateTime(value.AsDate());
  }
}

// Empty text chooses the default model for the current settings and descriptor kind, so the format
// is never empty after this call.
void TOraTimeStamp::SetFormat(const std::string& text) {
  format_ = text.empty() ? DefaultTimeStampFormat(CurrentTimeStampFormatSettings(), descriptorType_) : text;
}

// ---- TOraInterval ----

TOraInterval::TOraInterval(da::TDataType dataType) : TOraDescriptorValue(IntervalDescriptorType(dataType)) {}

// Copies kind and both precisions and makes the target's descriptor ready first; the interval
// contents are copied only when this value is not NULL.
void TOraInterval::AssignTo(TOraInterval& target) {
  target.SetDescriptorType(descriptorType_);
  target.AllocInterval();
  target.LeadPrecision = LeadPrecision;
  target.FracPrecision = FracPrecision;
  target.indicator_ = indicator_;
  if (!IsNull())
    CheckCall(OCIIntervalAssign(OciClient().hOCIEnv, OciClient().hOCIError, descriptor_, target.descriptor_));
}

// Needs a descriptor. Any nonzero validity flag from the library raises SInvalidInterval.
void TOraInterval::CheckValid() {
  da::DAAssert(descriptor_ != nullptr, "OraClasses");
  ub4 valid = 0;
  CheckCall(OCIIntervalCheck(OciClient().hOCIEnv, OciClient().hOCIError, descriptor_, &valid));
  if (valid != 0) throw da::Exception(SInvalidInterval);
}

// LeadPrecision and FracPrecision shape the text. The reported length is capped at the buffer
// size.
std::string TOraInterval::GetAsString() {
  if (IsNull()) return {};
  OraText buffer[kTextRoom];
  std::size_t length = 0;
  CheckCall(OCIIntervalToText(OciClient().hOCIEnv, OciClient().hOCIError, GetOCIInterval(), LeadPrecision,
                              FracPrecision, buffer, kTextRoom, &length));
  return std::string(reinterpret_cast<const char*>(buffer), std::min(length, kTextRoom));
}

// Parses, then validates; the indicator becomes 0 only if both succeed.
void TOraInterval::SetAsString(const std::string& text) {
  CheckCall(OCIIntervalFromText(OciClient().hOCIEnv, OciClient().hOCIError, Text(text), text.size(), GetOCIInterval()));
  CheckValid();
  indicator_ = 0;
}

// Every non-null variant is turned into text and parsed, so a numeric variant must render as
// interval text.
void TOraInterval::SetAsVariant(const da::Variant& value) {
  if (IsNullVariant(value)) {
    SetIsNull(true);
  } else {
    SetAsString(value.AsString());
  }
}

}  // namespace ora
