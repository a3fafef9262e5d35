/*
 * Describes Oracle object and collection types through the OCI describe calls and keeps each
 * TOraType in a process-wide cache, matched by service context and upper-cased, trimmed name.
 * FindOrCreate returns a cached type after adding a reference, or constructs a new one. The
 * constructor lists itself in the cache as being built by the calling thread before Describe runs.
 * Attributes of that type that refer back to it therefore find it on the same thread, while other
 * threads skip it until it is finished. Describe lays out the attributes one after another, each
 * DescribeAttribute advancing DataSize and IndicatorSize. The destructor, or a failed describe,
 * removes the entry.
 */
#include "oracle/values/OraType.h"

#include <algorithm>
#include <cctype>
#include <thread>
#include <vector>

#include "dataaccess/DAErrors.h"
#include "oracle/client/OraCall.h"
#include "oracle/OraConsts.h"
#include "oracle/OraDataTypes.h"
#include "platform/ThreadAnnotations.h"

namespace ora {

namespace {

constexpr const char* kModule = "OraObjects";
// Upper bound on a described name's length; ParamText raises an error above it rather than copying
// the text.
constexpr ub4 kMaxName = 512;

// A cached type and the thread still describing it (none once it is described). Until then only
// that thread is handed the type: its own attributes may refer to it, while another thread would
// read it half described.
struct TCachedType {
  TOraType* type;
  std::thread::id builder;
};

struct TTypeCache {
  plat::Mutex lock;
  std::vector<TCachedType> types GUARDED_BY(lock);
};

TTypeCache& Cache() {
  static TTypeCache cache;
  return cache;
}

std::string UpperTrimmed(const std::string& s) {
  std::size_t begin = 0, end = s.size();
  while (begin < end && static_cast<unsigned char>(s[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(s[end - 1]) <= ' ') --end;
  std::string out = s.substr(begin, end - begin);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Rounds n up to a multiple of kOraRefSize; if that were 8, 13 would give 16 and 16 would stay 16.
std::uint16_t RoundToRef(std::uint32_t n) {
  return static_cast<std::uint16_t>((n + kOraRefSize - 1) / kOraRefSize * kOraRefSize);
}

// One attribute of a describe parameter, of the type the caller gives.
template <class T>
T ParamAttr(void* param, ub4 attribute) {
  T value{};
  Check(OCIAttrGet(param, OCI_DTYPE_PARAM, &value, nullptr, attribute, OciClient().hOCIError));
  return value;
}

std::string ParamText(void* param, ub4 attribute) {
  OraText* p = nullptr;
  ub4 length = 0;
  Check(OCIAttrGet(param, OCI_DTYPE_PARAM, &p, &length, attribute, OciClient().hOCIError));
  if (length > kMaxName) RaiseError("The client library described a name of " + std::to_string(length) + " bytes");
  // A null pointer or zero length yields an empty string, which DescribeAttribute turns into
  // "ELEMENT".
  return p && length ? std::string(reinterpret_cast<const char*>(p), length) : std::string();
}

// The first cached type of that name (upper-cased and trimmed) on that service context that the
// calling thread may be handed and that accept takes.
template <class Accept>
TOraType* Lookup(TTypeCache& cache, OCISvcCtx* svcCtx, const std::string& key, Accept accept) REQUIRES(cache.lock) {
  // A default thread id marks a finished type; the caller's own id marks a type this thread is
  // still describing, so it may see it. Stored names are normalised on each comparison, so "
  // scott.emp_t" matches a key of "SCOTT.EMP_T".
  const std::thread::id self = std::this_thread::get_id();
  for (const TCachedType& c : cache.types)
    if ((c.builder == std::thread::id() || c.builder == self) && c.type->GetSvcCtx() == svcCtx &&
        UpperTrimmed(c.type->Name) == key && accept(c.type))
      return c.type;
  return nullptr;
}

}  // namespace

// The entry is added before Describe, so a self-referencing attribute reached through FindOrCreate
// on this thread finds this half-described type instead of constructing another.
TOraType::TOraType(OCISvcCtx* svcCtx, const std::string& name) : da::TObjectType(name, da::dtObject), svcCtx_(svcCtx) {
  TTypeCache& cache = Cache();
  {
    plat::MutexLock lock(cache.lock);
    cache.types.push_back({this, std::this_thread::get_id()});
  }
  try {
    Describe();
  } catch (...) {
    plat::MutexLock lock(cache.lock);
    std::erase_if(cache.types, [this](const TCachedType& c) { return c.type == this; });
    throw;
  }
  // Clearing the builder makes the finished type visible to every thread.
  plat::MutexLock lock(cache.lock);
  for (TCachedType& c : cache.types)
    if (c.type == this) c.builder = std::thread::id();
}

TOraType::~TOraType() {
  TTypeCache& cache = Cache();
  plat::MutexLock lock(cache.lock);
  std::erase_if(cache.types, [this](const TCachedType& c) { return c.type == this; });
}

TOraType* TOraType::FindType(OCISvcCtx* svcCtx, const std::string& name) {
  const std::string key = UpperTrimmed(name);
  TTypeCache& cache = Cache();
  plat::MutexLock lock(cache.lock);
  // Accepts any visible entry and adds no reference, unlike FindOrCreate.
  return Lookup(cache, svcCtx, key, [](TOraType*) { return true; });
}

TOraType* TOraType::FindOrCreate(OCISvcCtx* svcCtx, const std::string& name) {
  {
    const std::string key = UpperTrimmed(name);
    TTypeCache& cache = Cache();
    plat::MutexLock lock(cache.lock);
    // A type whose last reference is going is leaving the cache: not found.
    if (TOraType* t = Lookup(cache, svcCtx, key, [](TOraType* found) { return found->AddRefUnlessGone(); })) return t;
  }
  // Built outside the lock, since the constructor and Describe take it themselves. Two threads
  // missing at once each build one, and later lookups return whichever is listed first.
  return new TOraType(svcCtx, name);
}

void TOraType::Describe() {
  if (!svcCtx_) RaiseError(SSvcCtxNotDefined);
  // The environment handle is read from the service context for the type and describe calls below.
  Check(OCIAttrGet(svcCtx_, OCI_HTYPE_SVCCTX, &env_, nullptr, OCI_ATTR_ENV, OciClient().hOCIError));
  ClearAttributes();
  DataSize = 0;
  // Indicator slots start at 2 bytes; each attribute's indicators follow from there.
  IndicatorSize = 2;

  std::string schema, typeName, describeName;
  // "hr.emp_t" gives schema "hr", typeName "emp_t" and describeName "\"hr\".\"emp_t\"", the quotes
  // keeping the case as written. Without a dot, schema stays empty and is passed as null, and only
  // typeName is upper-cased.
  const std::size_t dot = Name.find('.');
  if (dot == std::string::npos) {
    typeName = Name;
    for (char& c : typeName) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    describeName = Name;
  } else {
    schema = Name.substr(0, dot);
    typeName = Name.substr(dot + 1);
    describeName = "\"" + schema + "\".\"" + typeName + "\"";
  }
  auto text = [](const std::string& s) { return reinterpret_cast<const OraText*>(s.c_str()); };
  Check(OCITypeByName(env_, OciClient().hOCIError, svcCtx_, schema.empty() ? nullptr : text(schema),
                      static_cast<ub4>(schema.size()), text(typeName), static_cast<ub4>(typeName.size()), nullptr, 0,
                      OCI_DURATION_SESSION, OCI_TYPEGET_HEADER, &tdo_));
  OCIDescribe* describe = nullptr;
  Check(OCIHandleAlloc(env_, reinterpret_cast<void**>(&describe), OCI_HTYPE_DESCRIBE, 0, nullptr));
  // Frees the describe handle on every exit, including when a Check below throws.
  struct TDescribeGuard {
    OCIDescribe* d;
    ~TDescribeGuard() { OCIHandleFree(d, OCI_HTYPE_DESCRIBE); }
  } guard{describe};
  Check(OCIDescribeAny(svcCtx_, OciClient().hOCIError, const_cast<char*>(describeName.c_str()),
                       static_cast<ub4>(describeName.size()), OCI_OTYPE_NAME, 0, OCI_PTYPE_TYPE, describe));
  void* param = nullptr;
  Check(OCIAttrGet(describe, OCI_HTYPE_DESCRIBE, &param, nullptr, OCI_ATTR_PARAM, OciClient().hOCIError));

  TypeCode = ParamAttr<OCITypeCode>(param, OCI_ATTR_TYPECODE);
  // Without the OCI9 call style the attribute is not queried, and the type counts as final, so it
  // may be embedded inline.
  Final = (OciClient().PossibleOCICallStyles & csOCI9) ? ParamAttr<ub1>(param, OCI_ATTR_IS_FINAL_TYPE) != 0 : true;
  if (TypeCode == OCI_TYPECODE_OBJECT || TypeCode == OCI_TYPECODE_OPAQUE) {
    DataType = da::dtObject;
    const ub2 count = ParamAttr<ub2>(param, OCI_ATTR_NUM_TYPE_ATTRS);
    void* list = ParamAttr<void*>(param, OCI_ATTR_LIST_TYPE_ATTRS);
    // OCI parameter lists are numbered from 1.
    for (ub4 i = 1; i <= count; ++i) {
      void* attribute = nullptr;
      Check(OCIParamGet(list, OCI_DTYPE_PARAM, OciClient().hOCIError, &attribute, i));
      DescribeAttribute(attribute);
    }
  } else if (TypeCode == OCI_TYPECODE_NAMEDCOLLECTION) {
    const OCITypeCode collection = ParamAttr<OCITypeCode>(param, OCI_ATTR_COLLECTION_TYPECODE);
    da::DAAssert(collection == OCI_TYPECODE_VARRAY || collection == OCI_TYPECODE_TABLE, kModule,
                 "Unknown collection type code");
    DataType = collection == OCI_TYPECODE_VARRAY ? da::dtArray : da::dtTable;
    void* element = ParamAttr<void*>(param, OCI_ATTR_COLLECTION_ELEMENT);
    const ub4 elements = ParamAttr<ub4>(element, OCI_ATTR_NUM_ELEMS);
    // The element count is clamped so it fits the signed Size.
    Size = static_cast<std::int32_t>(std::min<ub4>(elements, INT32_MAX));
    DescribeAttribute(element);
  } else {
    da::DAAssert(false, kModule, "Unknown type code");
  }
}

// Appends one attribute and places it after the previous ones. It takes its data offset from
// DataSize and its indicator offset from IndicatorSize, then advances both.
void TOraType::DescribeAttribute(void* param) {
  std::string name = ParamText(param, OCI_ATTR_NAME);
  if (name.empty()) name = "ELEMENT";
  da::TAttribute& a = AddAttribute(name, da::dtUnknown);
  // The count after adding, so numbering starts at 1.
  a.AttributeNo = static_cast<std::uint16_t>(GetAttributeCount());
  const ub2 dataSize = ParamAttr<ub2>(param, OCI_ATTR_DATA_SIZE);
  const ub2 oraType = ParamAttr<ub2>(param, OCI_ATTR_DATA_TYPE);
  sb2 precision = 0;
  sb1 scale = 0;
  if (oraType == SQLT_NUM) {
    precision = ParamAttr<sb2>(param, OCI_ATTR_PRECISION);
    scale = ParamAttr<sb1>(param, OCI_ATTR_SCALE);
  }
  bool byReference = true;  // pointer-aligned
  TOraType* inlineType = nullptr;
  switch (oraType) {
    case SQLT_CHR:
    case SQLT_AFC:
      a.DataType = da::dtString;
      a.Length = dataSize;
      // One byte more than the described length.
      a.Size = static_cast<std::uint16_t>(dataSize + 1);
      a.DataSize = kOraRefSize;
      a.Fixed = oraType == SQLT_AFC;
      break;
    case SQLT_NUM:
      a.Length = static_cast<std::uint16_t>(std::max<sb2>(precision, 0));
      // Only NUMBER(1..9) with scale 0 fits an int32: NUMBER(9) reaches 999999999, below 2^31.
      // NUMBER(10), a nonzero scale or an unconstrained NUMBER (precision 0) becomes a float.
      if (scale == 0 && precision >= 1 && precision <= 9) {
        a.DataType = da::dtInt32;
        a.Size = 4;
      } else {
        a.DataType = da::dtFloat;
        // A negative scale such as -2 is stored as 2.
        a.Scale = static_cast<std::uint16_t>(std::abs(scale));
        a.Size = 8;
      }
      a.DataSize = sizeof(OCINumber);
      // Stored inline at the current end, without rounding the offset up.
      byReference = false;
      break;
    case SQLT_DAT:
      a.DataType = da::dtDateTime;
      a.Size = 8;
      a.DataSize = sizeof(OCIDate);
      byReference = false;
      break;
    case SQLT_BIN:
      a.DataType = da::dtString;
      // Two characters per byte: RAW(16) gives Length 32 and Size 33.
      a.Length = static_cast<std::uint16_t>(2 * dataSize);
      a.Size = static_cast<std::uint16_t>(2 * dataSize + 1);
      a.DataSize = kOraRefSize;
      break;
    case SQLT_NTY:
    case SQLT_REF: {
      const std::string typeName = ParamText(param, OCI_ATTR_SCHEMA_NAME) + "." + ParamText(param, OCI_ATTR_TYPE_NAME);
      // May return this very type when it refers to itself. The Release balances the reference
      // FindOrCreate handed back.
      TOraType* type = FindOrCreate(svcCtx_, typeName);
      a.SetObjectType(type);  // no reference when the type is this one (it refers to itself)
      type->Release();
      a.DataType = oraType == SQLT_REF ? da::dtReference : type->DataType;
      a.Size = kOraRefSize;
      // Only a final object type is embedded inline, its data rounded up to whole references and
      // its indicators appended after the parent's. A REF, a collection or a non-final type takes
      // one reference-sized slot.
      if (oraType == SQLT_NTY && type->DataType == da::dtObject && type->Final) {
        inlineType = type;
        a.DataSize = RoundToRef(type->DataSize);
      } else {
        a.DataSize = kOraRefSize;
      }
      break;
    }
    case SQLT_CLOB:
    case SQLT_BLOB:
      a.DataType = oraType == SQLT_CLOB ? dtOraClob : dtOraBlob;
      a.Size = a.DataSize = kOraRefSize;
      break;
    case SQLT_BFILEE:
    case SQLT_CFILEE:
      a.DataType = oraType == SQLT_BFILEE ? dtBFile : dtCFile;
      a.Size = a.DataSize = kOraRefSize;
      break;
    case SQLT_TIMESTAMP:
    case SQLT_TIMESTAMP_TZ:
    case SQLT_TIMESTAMP_LTZ:
    case SQLT_INTERVAL_YM:
    case SQLT_INTERVAL_DS:
      // These types need the OCI9 call style.
      if (!(OciClient().PossibleOCICallStyles & csOCI9)) RaiseError(SDataTypeNotSupported);
      a.DataType = oraType == SQLT_TIMESTAMP      ? dtTimeStamp
                   : oraType == SQLT_TIMESTAMP_TZ ? dtTimeStampTZ
                   : oraType == SQLT_TIMESTAMP_LTZ ? dtTimeStampLTZ
                   : oraType == SQLT_INTERVAL_YM  ? dtIntervalYM
                                                  : dtIntervalDS;
      a.Size = a.DataSize = kOraRefSize;
      break;
    default:
      RaiseError(SDataTypeNotSupported);
  }
  // If kOraRefSize were 8, a string after one OCINumber (22 bytes) would start at 24 and end at
  // 32. The end becomes the new DataSize.
  const std::uint32_t offset = byReference ? RoundToRef(DataSize) : DataSize;
  const std::uint32_t end = offset + a.DataSize;
  // Each attribute adds 2 indicator bytes; an inline object adds its whole IndicatorSize instead.
  const std::uint32_t indicators = IndicatorSize + (inlineType ? inlineType->IndicatorSize : 2u);
  // Checked before narrowing to 16 bits, so an oversized layout raises an error instead of
  // wrapping.
  if (end > 65535 || indicators > 65535) RaiseError("The object type " + Name + " is too large");
  a.Offset = static_cast<std::uint16_t>(offset);
  // The indicator offset is taken before this attribute's indicators are added.
  a.IndicatorOffset = IndicatorSize;
  DataSize = static_cast<std::uint16_t>(end);
  IndicatorSize = static_cast<std::uint16_t>(indicators);
}

}  // namespace ora
