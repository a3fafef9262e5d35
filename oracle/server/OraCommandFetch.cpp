// The command's side of a result: describing its columns into field descriptors, defining where
// the library writes each column's values, and the fetch calls, in both call styles.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

#include "dataaccess/Data.h"
#include "dataaccess/DAErrors.h"
#include "oracle/client/OraCall.h"
#include "oracle/server/OraCommand.h"
#include "oracle/values/OraStringFieldLength.h"
#include "oracle/server/OraConnection.h"
#include "oracle/OraConsts.h"
#include "oracle/OraDataTypes.h"
#include "oracle/values/OraType.h"

namespace ora {

namespace {

// The old interface's "variable not in select list": its version-2 code, and the error itself.
constexpr sword kOldNoSuchColumn = -303;
constexpr int kNoSuchColumnCode = 1007;
// The status ofen returns once the rows run out. Fetch and FetchPiece name it among the statuses
// they expect from the call, and FetchPiece turns it into OCI_NO_DATA.
constexpr sword kOldEndOfRows = 4;
// Room for the name odescr writes. The array has one byte more and starts zeroed, so it stays
// terminated, and a reported length beyond this room is refused.
constexpr std::size_t kOldNameBuffer = 50;
// The longest LONG value, and the longest name a describe may give (an identifier of 128
// characters of up to four bytes each).
constexpr ub4 kMaxDescribedName = 512;


// Lengths of columns described as strings, capped to what a field's length holds.
std::uint16_t StringLength(std::int32_t length) {
  // Negative lengths become 0 and long ones become 65534, so the +1 that String adds still fits a
  // 16-bit field size. For example, 70000 gives 65534 and a record field of 65535 bytes.
  return static_cast<std::uint16_t>(std::clamp<std::int32_t>(length, 0, 65534));
}

}  // namespace

// The raw description of one column, from either call style.
struct TOCICommand::TColumnInfo {
  std::string name;
  ub2 type = 0;
  // Both describes bound this to 65535: the old interface checks it, and the handle interface
  // reads it as a ub2.
  ub2 size = 0;
  // The handle interface reads precision and scale only for numbers, timestamps and intervals,
  // leaving 0 for other columns. The old interface reports them for every column.
  sb2 precision = 0;
  sb2 scale = 0;
  bool nullable = true;
  std::string typeName;  // schema.type of a named type or REF column
};

namespace {

// One column's field being made: its raw description, what the command's settings say of its
// layout, and the layouts the data-type families share.
struct TFieldShaper {
  const TOCICommand::TColumnInfo& c;
  da::TFieldDesc& field;
  TOCIConnection& connection;
  bool flat;
  bool longStrings;
  bool fieldsAsString;
  bool oci8;  // the command's call style is the handle interface

  // A reference to a value object kept outside the record.
  void Pointer(da::TDataType type) {
    field.DataType = type;
    // Every pointer family takes the size of a dtBlob field, whatever value object the pointer
    // leads to.
    field.Size = da::TData::FieldSizeOf(da::dtBlob, 0);
  }
  // A field inside the record holds at most 65535 bytes (the record's field sizes are 16-bit): a
  // column the library describes as longer is refused before any buffer is laid out for it.
  void InRecord(std::uint32_t bytes) {
    // For example, a text of 65535 bytes needs 65536 with its terminator and is refused here, so
    // no define gets a size the field cannot record.
    if (bytes > 0xFFFF)
      RaiseError("Column " + c.name + " is described " + std::to_string(c.size) +
                 " bytes long: more than a record field holds");
    field.Size = static_cast<std::uint16_t>(bytes);
  }
  void String(std::uint16_t length) {
    field.DataType = da::dtString;
    field.Length = length;
    // One byte more for the terminator, because DefineFormOf defines strings as SQLT_STR with
    // Length + 1 bytes.
    InRecord(length + 1u);
  }
};

// For example, size 300 without longStrings becomes a memo. Size 20 becomes an in-record string of
// 21 bytes. Size 100 becomes an outside dtExtString, unless flat keeps it in the record. Only
// SQLT_AFC columns are marked Fixed.
void TextColumn(TFieldShaper& s) {
  s.field.Length = s.c.size;
  s.field.Fixed = s.c.type == SQLT_AFC;
  if (s.c.size >= 256 && !s.longStrings) {
    s.Pointer(da::dtMemo);
    s.field.SubDataType = da::dtString;
  } else if (s.c.size < 32 || s.flat) {
    s.String(s.c.size);
  } else {
    s.Pointer(da::dtExtString);
  }
}

void NumberColumn(TFieldShaper& s) {
  // A negative precision is recorded as length 0.
  s.field.Length = static_cast<std::uint16_t>(std::max<sb2>(s.c.precision, 0));
  if (s.fieldsAsString) {
    s.String(StringLength(NumberStringLength(s.c.precision, s.c.scale)));
  } else if (s.connection.EnableIntegers && s.c.scale == 0 && s.c.precision >= 1 && s.c.precision <= 9) {
    s.field.DataType = da::dtInt32;
    s.field.Size = 4;
  } else {
    s.field.DataType = da::dtFloat;
    s.field.Size = 8;
  }
}

// LONG and LONG RAW: a memo or blob the fetch fills in pieces.
void LongColumn(TFieldShaper& s) {
  // SQLT_LNG gives a memo and any other type routed here (LONG RAW) gives a blob. Length 0 because
  // the pieces have no bound.
  s.Pointer(s.c.type == SQLT_LNG ? da::dtMemo : da::dtBlob);
  s.field.Length = 0;
}

// A ROWID as its text; a universal ROWID (longer than a restricted one) as a longer text.
void RowIdColumn(TFieldShaper& s) {
  // A SQLT_RID column, or a described size of 4 bytes or fewer, is shown as an 18-character text.
  if (s.c.type == SQLT_RID || s.c.size <= 4) {
    s.String(18);
    s.field.SubDataType = dtRowId;
  } else {
    // For example, a described size of 10 gives lround(13.4) = 13 characters, and 4000 gives 5360.
    s.String(static_cast<std::uint16_t>(std::lround(s.c.size * 1.34)));
    s.field.SubDataType = dtURowId;
  }
}

void DateColumn(TFieldShaper& s) {
  if (s.fieldsAsString) {
    // The length comes from the session's NLS date format, so changing that format changes the
    // field length of later describes.
    s.String(StringLength(DateStringLength(s.connection.GetNlsParameter(kNlsDateFormat), false)));
  } else {
    s.field.DataType = da::dtDateTime;
    s.field.Size = 7;
    s.field.Length = 0;
  }
}

void RawColumn(TFieldShaper& s) {
  if (s.fieldsAsString) {
    // Two characters per byte, capped at 65534. For example, RAW(2000) gives a 4000-character
    // string.
    s.String(static_cast<std::uint16_t>(std::min(2 * s.c.size, 65534)));
  } else if (!s.oci8 || s.c.size < 32 || s.flat) {
    s.field.DataType = da::dtVarBytes;
    s.InRecord(s.c.size + 2u);
  } else {
    s.Pointer(da::dtExtVarBytes);
  }
}

// Bytes of the column's size the layer keeps but does not read: type 25 and MLSLABEL.
void OpaqueColumn(TFieldShaper& s) {
  // Size stays the described size, which DefineFormOf uses as the define size of these fields.
  s.field.DataType = s.c.type == SQLT_LAB ? dtLabel : dtUndefined;
  s.field.Size = s.c.size;
}

void ObjectColumn(TFieldShaper& s) {
  // FindOrCreate hands back a reference that the code gives up right after the field takes its
  // own.
  TOraType* type = TOraType::FindOrCreate(s.connection.GetSvcCtx(), s.c.typeName);
  s.field.SetObjectType(type);
  type->Release();  // the descriptor holds its own reference
  s.Pointer(s.c.type == SQLT_REF ? da::dtReference : type->DataType);
  s.field.Length = 0;
}

// LOBs, files and cursors: a value object the record refers to.
void HandleColumn(TFieldShaper& s) {
  switch (s.c.type) {
    case SQLT_CLOB: s.Pointer(dtOraClob); break;
    case SQLT_BLOB: s.Pointer(dtOraBlob); break;
    case SQLT_BFILEE: s.Pointer(dtBFile); break;
    case SQLT_CFILEE: s.Pointer(dtCFile); break;
    // Only SQLT_RSET reaches the default in the family table, so it becomes a cursor field.
    default: s.Pointer(dtCursor); break;
  }
}

void TimeStampColumn(TFieldShaper& s) {
  if (s.fieldsAsString) {
    // TIMESTAMP WITH LOCAL TIME ZONE uses the plain timestamp format.
    const int nls = s.c.type == SQLT_TIMESTAMP_TZ ? kNlsTimeStampTZFormat : kNlsTimeStampFormat;
    s.String(StringLength(DateStringLength(s.connection.GetNlsParameter(nls), true)));
  } else {
    s.Pointer(s.c.type == SQLT_TIMESTAMP ? dtTimeStamp : s.c.type == SQLT_TIMESTAMP_TZ ? dtTimeStampTZ : dtTimeStampLTZ);
  }
}

void IntervalColumn(TFieldShaper& s) {
  const bool yearMonth = s.c.type == SQLT_INTERVAL_YM;
  if (s.fieldsAsString) {
    // The leading precision is floored at 0 and the scale is passed as described.
    s.String(StringLength(IntervalStringLength(yearMonth, std::max<sb2>(s.c.precision, 0), s.c.scale)));
  } else {
    s.Pointer(yearMonth ? dtIntervalYM : dtIntervalDS);
  }
}

// Which call interface knows a column type.
enum class TNeeds { Any, OCI8, OCI9 };

struct TColumnFamily {
  ub2 type;
  TNeeds needs;
  void (*make)(TFieldShaper&);
};

// DescribeField looks a column type up here by exact match. A type not listed, or listed with a
// needs value the call style lacks, raises "Data type is not supported." Each make function then
// overrides the defaults DescribeField set.
constexpr TColumnFamily kColumnFamilies[] = {
    {SQLT_CHR, TNeeds::Any, &TextColumn},
    {SQLT_AFC, TNeeds::Any, &TextColumn},
    {SQLT_NUM, TNeeds::Any, &NumberColumn},
    {SQLT_LNG, TNeeds::Any, &LongColumn},
    {SQLT_LBI, TNeeds::Any, &LongColumn},
    {SQLT_RID, TNeeds::Any, &RowIdColumn},
    {SQLT_RDD, TNeeds::OCI8, &RowIdColumn},
    {SQLT_DAT, TNeeds::Any, &DateColumn},
    {SQLT_BIN, TNeeds::Any, &RawColumn},
    {25, TNeeds::OCI8, &OpaqueColumn},
    {SQLT_LAB, TNeeds::OCI8, &OpaqueColumn},
    {SQLT_NTY, TNeeds::OCI8, &ObjectColumn},
    {SQLT_REF, TNeeds::OCI8, &ObjectColumn},
    {SQLT_CLOB, TNeeds::OCI8, &HandleColumn},
    {SQLT_BLOB, TNeeds::OCI8, &HandleColumn},
    {SQLT_BFILEE, TNeeds::OCI8, &HandleColumn},
    {SQLT_CFILEE, TNeeds::OCI8, &HandleColumn},
    {SQLT_RSET, TNeeds::OCI8, &HandleColumn},
    {SQLT_TIMESTAMP, TNeeds::OCI9, &TimeStampColumn},
    {SQLT_TIMESTAMP_TZ, TNeeds::OCI9, &TimeStampColumn},
    {SQLT_TIMESTAMP_LTZ, TNeeds::OCI9, &TimeStampColumn},
    {SQLT_INTERVAL_YM, TNeeds::OCI9, &IntervalColumn},
    {SQLT_INTERVAL_DS, TNeeds::OCI9, &IntervalColumn},
};

}  // namespace

// Describes through the old interface's cursor data area, converting its wider integers into
// TColumnInfo once their ranges are checked.
bool TOCICommand::DescribeColumn7(int column, TColumnInfo& c) {
  CdaDef* cda = cursor_->GetCDA();
  sb4 dbsize = 0, dsize = 0;
  sb2 dbtype = 0, prec = 0, scale = 0, nullok = 0;
  char name[kOldNameBuffer + 1] = {};
  sb4 nameLength = static_cast<sb4>(kOldNameBuffer);
  const sword status = connection_->LockedCall(
      OCI73,
      [&] {
        return odescr(cda, column, &dbsize, &dbtype, reinterpret_cast<sb1*>(name), &nameLength, &dsize, &prec, &scale,
                      &nullok);
      },
      {kOldNoSuchColumn, -kNoSuchColumnCode});
  // Both forms of "variable not in select list" mean the column number is past the last column.
  // Returning false lets DescribeField report that there is no such column.
  if (status == kOldNoSuchColumn || status == -kNoSuchColumnCode) return false;
  // The name's length is the library's word: it must fit the buffer it was written into.
  if (nameLength < 0 || nameLength > static_cast<sb4>(kOldNameBuffer))
    RaiseError("The client library described a column name of " + std::to_string(nameLength) + " bytes in a " +
               std::to_string(kOldNameBuffer) + "-byte buffer");
  // Checked before the narrowing to ub2 below, which would otherwise wrap, for example 70000 to
  // 4464.
  if (dbsize < 0 || dbsize > 65535) RaiseError("The client library described a column of " + std::to_string(dbsize) + " bytes");
  c.name.assign(name, static_cast<std::size_t>(nameLength));
  c.type = static_cast<ub2>(dbtype);
  c.size = static_cast<ub2>(dbsize);
  c.precision = prec;
  // The scale is made non-negative, so a scale of -2 is kept as 2.
  c.scale = static_cast<sb2>(std::abs(scale));
  c.nullable = nullok != 0;
  return true;
}

// Reads the statement's parameter count first, so that a column past the end gives false instead
// of an error from OCIParamGet.
bool TOCICommand::DescribeColumn8(int column, TColumnInfo& c) {
  CheckOCI80();
  OCIStmt* stmt = cursor_->GetOCIStmt();
  ub4 count = 0;
  connection_->LockedCall(OCI80, [&] {
    return OCIAttrGet(stmt, OCI_HTYPE_STMT, &count, nullptr, OCI_ATTR_PARAM_COUNT, errorHandle_);
  });
  // Column 0 and anything above count are refused. For example, with count 3, column 4 returns
  // false.
  if (column < 1 || static_cast<ub4>(column) > count) return false;
  void* param = nullptr;
  connection_->LockedCall(OCI80, [&] {
    return OCIParamGet(stmt, OCI_HTYPE_STMT, errorHandle_, &param, static_cast<ub4>(column));
  });
  // The descriptor belongs to the statement; it is given back at once all the same.
  struct TParamGuard {
    void* p;
    // The guard frees the descriptor on every exit, including a RaiseError from the attribute
    // reads below.
    ~TParamGuard() { OCIDescriptorFree(p, OCI_DTYPE_PARAM); }
  } guard{param};
  auto text = [&](ub4 attribute) {
    OraText* p = nullptr;
    ub4 length = 0;
    connection_->LockedCall(OCI80, [&] {
      return OCIAttrGet(param, OCI_DTYPE_PARAM, &p, &length, attribute, errorHandle_);
    });
    // Checked before the copy, so a length beyond 512 bytes is never copied. A null pointer or
    // zero length gives an empty name.
    if (length > kMaxDescribedName) RaiseError("The client library described a name of " + std::to_string(length) + " bytes");
    return p && length ? std::string(reinterpret_cast<const char*>(p), length) : std::string();
  };
  auto get = [&](auto& value, ub4 attribute) {
    connection_->LockedCall(OCI80, [&] {
      return OCIAttrGet(param, OCI_DTYPE_PARAM, &value, nullptr, attribute, errorHandle_);
    });
  };
  c.name = text(OCI_ATTR_NAME);
  get(c.type, OCI_ATTR_DATA_TYPE);
  get(c.size, OCI_ATTR_DATA_SIZE);
  // Precision and scale are read only for these types. For any other type they keep their defaults
  // of 0.
  if (c.type == SQLT_NUM || c.type == SQLT_INTERVAL_YM || c.type == SQLT_INTERVAL_DS || c.type == SQLT_TIMESTAMP ||
      c.type == SQLT_TIMESTAMP_TZ || c.type == SQLT_TIMESTAMP_LTZ) {
    sb1 scale = 0;
    get(c.precision, OCI_ATTR_PRECISION);
    get(scale, OCI_ATTR_SCALE);
    c.scale = scale;
  }
  // The type name is needed only for objects and REFs: ObjectColumn finds or creates the type by
  // this schema.type name.
  if (c.type == SQLT_NTY || c.type == SQLT_REF) c.typeName = text(OCI_ATTR_SCHEMA_NAME) + "." + text(OCI_ATTR_TYPE_NAME);
  // Starts at 1 so that a column reads as nullable unless the library says otherwise.
  ub1 nullable = 1;
  get(nullable, OCI_ATTR_IS_NULL);
  c.nullable = nullable != 0;
  return true;
}

// Requires an active cursor. The common attributes are filled first, then the column's family sets
// the type, size and anything else it changes.
bool TOCICommand::DescribeField(int column, da::TFieldDesc& field, bool flat, bool longStrings) {
  CheckActive();
  TColumnInfo c;
  if (!(callStyle_ == OCI73 ? DescribeColumn7(column, c) : DescribeColumn8(column, c))) return false;

  field.Name = c.name;
  field.FieldNo = static_cast<std::uint16_t>(column);
  field.Length = c.size;
  field.Scale = static_cast<std::uint16_t>(std::max<sb2>(c.scale, 0));
  field.SubDataType = da::dtUnknown;
  field.Fixed = false;
  const bool oci8 = callStyle_ == OCI80;
  // Timestamp and interval columns need the handle interface and a client that reports the OCI9
  // call style among its possible ones.
  const bool oci9 = oci8 && (OciClient().PossibleOCICallStyles & csOCI9);
  const auto* family = std::find_if(std::begin(kColumnFamilies), std::end(kColumnFamilies),
                                    [&](const TColumnFamily& f) { return f.type == c.type; });
  // The family found may exist and still be refused, for example a CLOB column described through
  // the old interface.
  if (family == std::end(kColumnFamilies) || (family->needs == TNeeds::OCI8 && !oci8) ||
      (family->needs == TNeeds::OCI9 && !oci9))
    RaiseError(SDataTypeNotSupported);
  TFieldShaper shaper{c, field, *connection_, flat, longStrings, FieldsAsString, oci8};
  family->make(shaper);
  // Required follows the describe's nullability, which defaults to nullable.
  field.Required = !c.nullable;
  return true;
}

// Turns a field's type into the form the library writes. The define calls take the size, SQL type,
// value offset and whether the buffer holds object addresses from here alone.
TDefineForm TOCICommand::DefineFormOf(const da::TFieldDesc& field) const {
  TDefineForm form;
  switch (field.DataType) {
    case da::dtString: case da::dtExtString:
      form.sqlType = SQLT_STR;
      // SQLT_STR writes a terminated string, so the room is the length plus one, matching String's
      // record size.
      form.size = field.Length + 1;
      break;
    case da::dtMemo:  // a long text kept as a memo; LONG columns are defined piecewise
      form.sqlType = SQLT_STR;
      form.size = field.Length + 1;
      break;
    case da::dtVarBytes: case da::dtExtVarBytes:
      form.sqlType = SQLT_BIN;
      form.size = field.Length;
      // The library's 16-bit length occupies the first 2 bytes and the value follows it. For
      // example, RAW(100) is a field of 102 bytes with the value at offset 2.
      form.valueOffset = 2;
      form.lengthPrefix = true;
      break;
    case dtUndefined:
      form.sqlType = SQLT_CHR;
      form.size = field.Size;
      break;
    case dtLabel:
      form.sqlType = SQLT_LAB;
      form.size = field.Size;
      break;
    case da::dtObject: case da::dtArray: case da::dtTable: case da::dtReference:
      form.sqlType = GetSQLType(field.DataType, false);
      // Size 0 because the library allocates the object or REF and writes its address into the
      // buffer.
      form.size = 0;
      form.object = true;
      break;
    case dtCursor: case dtOraBlob: case dtOraClob: case dtBFile: case dtCFile: case dtTimeStamp:
    case dtTimeStampTZ: case dtTimeStampLTZ: case dtIntervalYM: case dtIntervalDS:
      // The buffer holds the handle or descriptor the library writes through.
      form.sqlType = GetSQLType(field.DataType, false);
      // A handle-interface cursor is defined with size 0. Other handles and descriptors get the
      // size of a pointer.
      form.size = callStyle_ == OCI80 && field.DataType == dtCursor ? 0 : static_cast<sb4>(sizeof(void*));
      break;
    default:
      form.sqlType = GetSQLType(field.DataType, false);
      form.size = field.Size;
      break;
  }
  return form;
}

void TOCICommand::DefineField(int column, const da::TFieldDesc& field, void* buffer, sb2* indicator,
                              OCIDefine** handle) {
  DefineArrayField(column, field, buffer, indicator, 0, 0, handle);
}

void TOCICommand::DefineArrayField(int column, const da::TFieldDesc& field, void* buffer, sb2* indicator,
                                   ub4 bufferSkip, ub4 indicatorSkip, OCIDefine** handle) {
  CheckActive();
  const TDefineForm form = DefineFormOf(field);
  auto* base = static_cast<ub1*>(buffer);
  // Objects pass no value buffer: their addresses reach the library through OCIDefineObject below.
  ub1* value = form.object ? nullptr : base + form.valueOffset;
  // The length pointer is the start of the buffer, where the 16-bit prefix lives.
  ub2* length = form.lengthPrefix ? reinterpret_cast<ub2*>(base) : nullptr;
  if (callStyle_ == OCI73) {
    CdaDef* cda = cursor_->GetCDA();
    // A skip of 0 means a single-row define; a non-zero skip uses odefinps with per-row strides.
    // The length stride is used only when there is a length prefix.
    if (bufferSkip == 0) {
      connection_->LockedCall(OCI73, [&] {
        return odefin(cda, column, value, form.size, form.sqlType, -1, indicator, nullptr, -1, -1, length, nullptr);
      });
    } else {
      connection_->LockedCall(OCI73, [&] {
        return odefinps(cda, 1, column, value, form.size, form.sqlType, 0, indicator, nullptr, 0, 0, length, nullptr,
                        static_cast<sb4>(bufferSkip), static_cast<sb4>(indicatorSkip),
                        static_cast<sb4>(length ? bufferSkip : 0), 0);
      });
    }
    return;
  }
  OCIStmt* stmt = cursor_->GetOCIStmt();
  OCIDefine* own = nullptr;
  // Without a handle from the caller, the new define handle is written to a local and not kept.
  OCIDefine*& define = handle ? *handle : own;
  connection_->LockedCall(OCI80, [&] {
    return OCIDefineByPos(stmt, &define, errorHandle_, static_cast<ub4>(column), value, form.size, form.sqlType,
                          form.object ? nullptr : indicator, length, nullptr, OCI_DEFAULT);
  });
  // Text defines get the connection's character set only when it has a non-zero one.
  if ((field.DataType == da::dtString || field.DataType == da::dtExtString || field.DataType == da::dtMemo) &&
      connection_->GetCharsetId() != 0) {
    ub2 charsetId = connection_->GetCharsetId();
    connection_->LockedCall(OCI80, [&] {
      return OCIAttrSet(define, OCI_HTYPE_DEFINE, &charsetId, 0, OCI_ATTR_CHARSET_ID, errorHandle_);
    });
  }
  if (form.object) {
    // The buffer holds two addresses a row: where the instance (or REF) pointer goes, and where
    // the pointer to its indicator structure goes.
    auto* slots = static_cast<void**>(buffer);
    auto* type = static_cast<TOraType*>(field.ObjectType());
    da::DAAssert(type != nullptr, "OraClasses");
    OCIType* tdo = type->GetTDO();
    connection_->LockedCall(OCI80, [&] {
      return OCIDefineObject(define, errorHandle_, tdo, slots, nullptr,
                             field.DataType == da::dtReference ? nullptr : slots + 1, nullptr);
    });
  }
  if (bufferSkip != 0) {
    connection_->LockedCall(OCI80, [&] {
      // The indicator stride for objects equals the row stride, because the indicator address is
      // the second slot of each row.
      return OCIDefineArrayOfStruct(define, errorHandle_, bufferSkip, form.object ? bufferSkip : indicatorSkip,
                                    length ? bufferSkip : 0, 0);
    });
  }
}

void TOCICommand::DefinePiecewise(int column, const da::TFieldDesc& field, void* context, OCICallbackDefine callback,
                                  OCIDefine** handle, sb2* indicator) {
  CheckActive();
  // A memo that holds a string is requested as text, and any other memo or blob as binary, by
  // GetSQLType's asString.
  const bool longString = field.DataType == da::dtMemo && field.SubDataType == da::dtString;
  const ub2 sqlType = GetSQLType(field.DataType, longString);
  if (callStyle_ == OCI73) {
    CdaDef* cda = cursor_->GetCDA();
    connection_->LockedCall(OCI73, [&] {
      // The context is passed as the buffer, and FetchPiece's piece exchanges hand it back as the
      // handle.
      return odefinps(cda, 0, column, static_cast<ub1*>(context), kMaxLongSize, sqlType, 0, indicator, nullptr, 0, 0,
                      nullptr, nullptr, 0, 0, 0, 0);
    });
    return;
  }
  OCIStmt* stmt = cursor_->GetOCIStmt();
  OCIDefine*& define = *handle;
  connection_->LockedCall(OCI80, [&] {
    // Dynamic fetch with no buffer: the library asks the callback for each piece. handle must not
    // be null, because it is dereferenced above.
    return OCIDefineByPos(stmt, &define, errorHandle_, static_cast<ub4>(column), nullptr, kMaxLongSize, sqlType,
                          nullptr, nullptr, nullptr, OCI_DYNAMIC_FETCH);
  });
  // Must follow OCIDefineByPos, since it needs the define handle that call filled.
  connection_->LockedCall(OCI80, [&] { return OCIDefineDynamic(define, errorHandle_, context, callback); });
}

int TOCICommand::Fetch(int rows, ub2 orientation, sb4 offset) {
  CheckActive();
  TCommandLock lock(*this);
  // RowsFetched is cumulative in both interfaces. The rows this call added are the new count minus
  // the count before it.
  const std::int32_t before = RowsFetched;
  std::int64_t count = 0;
  bool end = false;
  if (callStyle_ == OCI73) {
    CdaDef* cda = cursor_->GetCDA();
    const sword status = connection_->LockedCall(OCI73, [&] { return ofen(cda, rows); }, {kOldEndOfRows});
    end = status == kOldEndOfRows;
    // rpc is the cursor's running row count.
    count = cda->rpc;
  } else {
    OCIStmt* stmt = cursor_->GetOCIStmt();
    const sword status = connection_->LockedCall(
        OCI80,
        [&] {
          return orientation == OCI_FETCH_NEXT
                     ? OCIStmtFetch(stmt, errorHandle_, static_cast<ub4>(rows), OCI_FETCH_NEXT, OCI_DEFAULT)
                     : OCIStmtFetch2(stmt, errorHandle_, static_cast<ub4>(rows), orientation, offset, OCI_DEFAULT);
        },
        {OCI_NO_DATA});
    end = status == OCI_NO_DATA;
    ub4 rowCount = 0;
    connection_->LockedCall(OCI80, [&] {
      return OCIAttrGet(stmt, OCI_HTYPE_STMT, &rowCount, nullptr, OCI_ATTR_ROW_COUNT, errorHandle_);
    });
    count = rowCount;
  }
  // The library's count of rows decides which records are linked: it must lie within what this
  // call could have added to the buffers given for it.
  const std::int64_t added = count - before;
  const bool forward = orientation == OCI_FETCH_NEXT;
  // For example, with 100 fetched before and rows 50, a count of 130 adds 30, while 160 or 90
  // raises. Non-next orientations may move backwards, so only the range of count is checked for
  // them.
  if (count < 0 || count > INT32_MAX || (forward && (added < 0 || added > rows)))
    RaiseError("The client library reported " + std::to_string(count) + " rows fetched after " +
               std::to_string(before) + " for a fetch of " + std::to_string(rows));
  RowsFetched = static_cast<std::int32_t>(count);
  MarkFetched(end);
  // A backward scroll yields a negative difference, which is returned as 0.
  return forward ? static_cast<int>(added) : static_cast<int>(std::max<std::int64_t>(added, 0));
}

sword TOCICommand::FetchPiece(ub2 orientation, sb4 offset) {
  CheckActive();
  TCommandLock lock(*this);
  sword status;
  if (callStyle_ == OCI73) {
    CdaDef* cda = cursor_->GetCDA();
    status = connection_->LockedCall(OCI73, [&] { return ofen(cda, 1); }, {kOldEndOfRows, OCI7_NEED_OUTPUT_PIECE});
    // The old statuses are mapped to OCI_NEED_DATA and OCI_NO_DATA, so callers test one set of
    // codes in both styles.
    if (status == OCI7_NEED_OUTPUT_PIECE) status = OCI_NEED_DATA;
    if (status == kOldEndOfRows) status = OCI_NO_DATA;
    if (status == OCI_SUCCESS) RowsFetched = static_cast<std::int32_t>(std::min<ub4>(cda->rpc, INT32_MAX));
  } else {
    OCIStmt* stmt = cursor_->GetOCIStmt();
    status = connection_->LockedCall(
        OCI80,
        [&] {
          // A scrollable cursor goes through OCIStmtFetch2 even for the next row.
          return orientation == OCI_FETCH_NEXT && !cursor_->Scrollable
                     ? OCIStmtFetch(stmt, errorHandle_, 1, OCI_FETCH_NEXT, OCI_DEFAULT)
                     : OCIStmtFetch2(stmt, errorHandle_, 1, orientation, offset, OCI_DEFAULT);
        },
        {OCI_NO_DATA, OCI_NEED_DATA});
    if (status == OCI_SUCCESS || status == OCI_SUCCESS_WITH_INFO) {
      ub4 rowCount = 0;
      connection_->LockedCall(OCI80, [&] {
        return OCIAttrGet(stmt, OCI_HTYPE_STMT, &rowCount, nullptr, OCI_ATTR_ROW_COUNT, errorHandle_);
      });
      if (rowCount > INT32_MAX) RaiseError("The client library reported " + std::to_string(rowCount) + " rows fetched");
      RowsFetched = static_cast<std::int32_t>(rowCount);
      // Success with info is reported as plain success once the row count has been read.
      status = OCI_SUCCESS;
    }
  }
  MarkFetched(status == OCI_NO_DATA);
  return status;
}

void TOCICommand::MarkFetched(bool end) {
  // At the end, a scrollable cursor stays in csFetching so it can still be scrolled. Otherwise the
  // old interface cancels the cursor through FinishFetch, and the handle interface only marks it
  // fetched.
  if (end && !cursor_->Scrollable) {
    if (callStyle_ == OCI73) {
      FinishFetch();
    } else {
      cursor_->SetState(csFetched);
    }
  } else if (cursor_->GetState() < csFetching) {
    cursor_->SetState(csFetching);
  }
}

void TOCICommand::FinishFetch() {
  if (callStyle_ == OCI73) {
    CdaDef* cda = cursor_->GetCDA();
    // ocan ends the old interface's query. The handle interface needs no call, and only the state
    // changes.
    connection_->LockedCall(OCI73, [&] { return ocan(cda); });
  }
  cursor_->SetState(csFetched);
}

}  // namespace ora
