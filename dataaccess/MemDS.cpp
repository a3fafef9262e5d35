/*
 * Connects the dataset framework to a TMemData store. SetIRecordSet gives the dataset a store, a
 * locator over it and the store's callback hooks. CreateFieldDefsFromData turns the store's
 * descriptors into field defs, and navigation moves the store's cursor. Three groups of record
 * buffers belong to the dataset. editBuffer_ lives from InternalInsert or InternalEdit to
 * InternalPost or FreeEditBuffer. spareBuffer_ lives from OpenCursor to CloseCursor and serves old
 * values and lookups, with spareRefs_ marking references it holds. applyNew_ and applyOld_ exist
 * only while ApplyUpdates runs, with applying_ set. ActiveRecord picks among these buffers by
 * dataset state.
 */
#include "dataaccess/MemDS.h"

#include <algorithm>
#include <cmath>

#include "dataaccess/Blob.h"
#include "dataaccess/DataAccessServices.h"
#include "dataaccess/TextUtil.h"

namespace da {

// Sends the locator's conversion and comparison back through the dataset, so a derived dataset
// that overrides FieldToBuffer or CompareFieldValue changes how LocateEx builds its keys and
// matches records.
class TMemDataSet::Locator : public TRecordLocator {
 public:
  Locator(TMemDataSet& owner, TData& data) : TRecordLocator(data), owner_(owner) {}
  bool FieldToBuffer(const Variant& value, std::vector<std::uint8_t>& buffer, const TFieldDesc& field,
                     TDataType& bufferType) override {
    return owner_.FieldToBuffer(value, buffer, field, bufferType);
  }
  bool CompareFieldValue(const void* key, TDataType keyType, TLocateExOptions options, const void* record,
                         const TFieldDesc& field) override {
    return owner_.CompareFieldValue(key, keyType, options, record, field);
  }

 private:
  TMemDataSet& owner_;
};

TMemDataSet::TMemDataSet() = default;

// CreateIRecordSet supplies the store. The assertion stops a CreateIRecordSet that leaves data_
// empty.
void TMemDataSet::MakeRecordSet() {
  CreateIRecordSet();
  DAAssert(data_ != nullptr, "MemDS", "No record set");
}

// UnPrepare closes the dataset, which also frees the edit buffer. If it throws first,
// FreeEditBuffer still releases the buffer here.
TMemDataSet::~TMemDataSet() {
  try {
    UnPrepare();
  } catch (...) {
    // A destructor cannot report; the store is freed below in any case.
  }
  FreeEditBuffer();
}

void TMemDataSet::CreateIRecordSet() { SetIRecordSet(std::make_unique<TMemData>()); }

// The old locator is dropped before the store is replaced because it was built on the old store. A
// null store leaves neither a store nor a locator. The new store takes the dataset's
// cached-updates setting.
void TMemDataSet::SetIRecordSet(std::unique_ptr<TMemData> data) {
  locator_.reset();
  data_ = std::move(data);
  if (!data_) return;
  locator_ = std::make_unique<Locator>(*this, *data_);
  data_->SetCachedUpdates(cachedUpdates_);
  // Each hook keeps the dataset's modified flag as it found it.
  auto keep = [this](bool (TMemDataSet::*perform)()) {
    return [this, perform] {
      const bool modified = Modified();
      if (!LocalUpdate) (void)(this->*perform)();
      SetModified(modified);
    };
  };
  data_->OnAppend = keep(&TMemDataSet::PerformAppend);
  data_->OnDelete = keep(&TMemDataSet::PerformDelete);
  data_->OnUpdate = keep(&TMemDataSet::PerformUpdate);
  data_->OnApplyRecord = [this](TUpdateKind kind, TUpdateAction& action) { ApplyRecordHook(kind, action); };
}

// Copies three settings only. SetCachedUpdates raises an error when this dataset is open and the
// value differs.
void TMemDataSet::Assign(const TMemDataSet& source) {
  SetCachedUpdates(source.cachedUpdates_);
  LocalConstraints = source.LocalConstraints;
  LocalUpdate = source.LocalUpdate;
}

void TMemDataSet::SetCachedUpdates(bool value) {
  // Returning on an equal value comes before the open check, so setting the current value on an
  // open dataset does not raise an error.
  if (cachedUpdates_ == value) return;
  if (Active()) DatabaseError("Cannot perform this operation on an open dataset");
  cachedUpdates_ = value;
  if (data_) data_->SetCachedUpdates(value);
}

// The store's Prepared flag makes this a no-op the second time. The field defs are rebuilt after
// the store prepares because its descriptors are set up then.
void TMemDataSet::Prepare() {
  if (Data().Prepared()) return;
  Data().Prepare();
  CreateFieldDefsFromData();
}

// Closes the dataset before unpreparing the store. data_ can be null for a dataset whose store was
// never made.
void TMemDataSet::UnPrepare() {
  Close();
  if (data_) data_->UnPrepare();
}

void TMemDataSet::InitFieldDefs() {
  // An open store already has its descriptors, so only a closed one is asked to build them.
  if (!Data().Active()) Data().InitFields();
  CreateFieldDefsFromData();
}

// Returns at once when no exception is being handled. An error not derived from std::exception
// leaves the rethrow unchanged and propagates to the caller.
void TMemDataSet::InternalHandleException() {
  const std::exception_ptr error = std::current_exception();
  if (!error) return;
  try {
    std::rethrow_exception(error);
  } catch (const EAbort&) {
    // The silent abort shows nothing.
  } catch (const std::exception& e) {
    // A library without windows shows no box: without the application's handler the caller,
    // which knows where its user looks, gets the error.
    const auto& handler = InstalledServices().handleException;
    // The bare throw rethrows the original object, so the caller catches it with its own type and
    // not as a copy of the base.
    if (!handler) throw;
    handler(e);
  }
}

void TMemDataSet::InternalRefresh() {
  // References in the spare buffer are released before Reopen describes the store anew. The buffer
  // is then reallocated because the record size may have changed.
  DropSpareRefs();
  Data().Reopen();
  // The store was described anew: the spare buffer follows its record size.
  if (spareBuffer_) TData::FreeRecBuf(spareBuffer_);
  spareBuffer_ = Data().AllocRecBuf();
}

// Builds one def per top-level descriptor, so the list is rebuilt from scratch on each call.
// String sizes are at least 1 (Length 0 gives Size 1). Byte types take Length and all other types
// take 0. Required is set only with LocalConstraints on.
void TMemDataSet::CreateFieldDefsFromData() {
  std::vector<TFieldDef>& defs = FieldDefs();
  defs.clear();
  for (int i = 0; i < Data().Fields.Count(); ++i) {
    const TFieldDesc& desc = *Data().Fields.Items(i);
    if (desc.HiddenObject) continue;
    // A child descriptor is listed through its parent's ChildDefs. The exception is a parent that
    // is a hidden object, which is skipped itself, so its children appear at the top level.
    if (desc.HasParent() && !desc.ParentField->HiddenObject) continue;
    TFieldDef def;
    def.Name = desc.Name;
    def.DataType = GetFieldType(desc.DataType);
    def.SourceType = desc.DataType;
    switch (def.DataType) {
      case ftString: case ftWideString: def.Size = std::max<int>(desc.Length, 1); break;
      case ftBytes: case ftVarBytes: def.Size = desc.Length; break;
      default: def.Size = 0;
    }
    if (def.DataType == ftInteger || def.DataType == ftFloat) def.Precision = desc.Length;
    def.FieldNo = desc.FieldNo;
    def.Required = LocalConstraints && desc.Required;
    def.ReadOnly = desc.ReadOnly;
    def.Hidden = desc.Hidden;
    def.Fixed = desc.Fixed;
    // Object and array defs take their children from the descriptor's object type, starting with
    // an empty chain of types for the cycle check.
    if (def.DataType == ftADT || def.DataType == ftArray) {
      std::vector<const TObjectType*> path;
      AddChildDefs(def, desc.ObjectType(), desc.ActualName, path);
    }
    defs.push_back(std::move(def));
  }
}

void TMemDataSet::AddChildDefs(TFieldDef& def, const TObjectType* type, const std::string& actualName,
                               std::vector<const TObjectType*>& path) {
  if (!type) return;
  // A type that holds itself (directly or further down) would describe children without end;
  // the inner occurrence stays a leaf.
  if (std::find(path.begin(), path.end(), type) != path.end()) return;
  // path holds only the types on the current chain and is popped on return, so the same type may
  // still appear in sibling branches.
  path.push_back(type);
  // childPath: the store descriptor's ActualName of the child, whose field number it takes.
  auto makeChild = [&](std::string name, const std::string& childPath, const TAttribute& attribute) {
    TFieldDef child;
    child.Name = std::move(name);
    child.DataType = GetFieldType(attribute.DataType);
    child.SourceType = attribute.DataType;
    child.Size = child.DataType == ftString ? attribute.Length : 0;
    if (const TFieldDesc* desc = Data().FindField(childPath); desc && desc->ActualName == childPath)
      child.FieldNo = desc->FieldNo;
    if (child.DataType == ftADT || child.DataType == ftArray)
      AddChildDefs(child, attribute.ObjectType(), childPath, path);
    def.ChildDefs.push_back(std::move(child));
  };
  if (def.DataType == ftArray) {
    if (type->GetAttributeCount() > 0) {
      const TAttribute& element = *type->GetAttributes(0);
      // A negative Size gives no children, and sizes above kMaxArrayChildDefs are capped. A Size
      // of 3 gives the children 0, 1 and 2 with the paths A[0], A[1] and A[2].
      const int count = std::clamp<int>(type->Size, 0, kMaxArrayChildDefs);
      for (int i = 0; i < count; ++i)
        makeChild(std::to_string(i), actualName + "[" + std::to_string(i) + "]", element);
    }
  } else {
    for (int i = 0; i < type->GetAttributeCount(); ++i) {
      const TAttribute& attribute = *type->GetAttributes(i);
      makeChild(attribute.Name, actualName + "." + attribute.Name, attribute);
    }
  }
  path.pop_back();
}

// ObjectView binds object type names on every field. NumberRange sets limits from the store's
// precision for each integer and float def.
void TMemDataSet::FieldsCreated() {
  if (ObjectView)
    for (int i = 0; i < FieldCount(); ++i) BindObjectTypes(Fields(i));
  if (!NumberRange) return;
  for (const TFieldDef& def : FieldDefs()) SetNumberRange(def);
}

void TMemDataSet::BindObjectTypes(TField& field) {
  if (field.DataType() != ftADT && field.DataType() != ftArray) return;
  // A field with FieldNo 0 or less has no store descriptor to read the type from, but its object
  // children are still visited.
  if (field.FieldNo() > 0)
    if (const TObjectType* type = Data().FieldAt(field.FieldNo()).ObjectType()) field.ObjectType = type->Name;
  // The elements of an array are bound only with sparse arrays.
  if (field.DataType() == ftArray && !SparseArrays) return;
  for (int i = 0; i < field.ChildFieldCount(); ++i) BindObjectTypes(field.ChildFields(i));
}

// Integer precision 5 gives a range of plus or minus 99999. Float precision 7 with scale 2 gives
// 10^5 - 10^-2, that is plus or minus 99999.99. A float whose precision is not between 1 and 15
// keeps its limits.
void TMemDataSet::SetNumberRange(const TFieldDef& def) {
  if (def.DataType != ftInteger && def.DataType != ftFloat) return;
  TField* field = FindField(def.Name);
  if (!field || def.FieldNo <= 0) return;
  const TFieldDesc& desc = Data().FieldAt(def.FieldNo);
  const int p = desc.Length, s = desc.Scale;
  if (def.DataType == ftInteger) {
    field->MaxValue = std::pow(10.0, p) - 1;
    field->MinValue = -field->MaxValue;
  } else if (p > 0 && p < 16) {
    field->Precision = p;
    field->MaxValue = std::pow(10.0, p - s) - std::pow(10.0, -s);
    field->MinValue = -field->MaxValue;
  }
}

// The spare buffer is allocated after Open because the store's record size is known only then.
// Filters are installed last, once the field defs exist.
void TMemDataSet::OpenCursor() {
  if (!Data().Active()) Data().Open();
  CreateFieldDefsFromData();
  spareBuffer_ = Data().AllocRecBuf();
  if (filtered_) ActivateFilters();
}

// Releases the previous references before refilling the buffer. With BufferRefs on and complex
// fields present, it then takes a reference on each complex value so the values outlive store
// changes while the spare buffer is read. spareRefs_ marks that these references must be given
// back.
template <typename Fill>
void TMemDataSet::FillSpare(Fill fill) {
  DropSpareRefs();
  fill();
  if (BufferRefs && data_->HasComplexFields()) {
    data_->AddRefComplexFields(spareBuffer_);
    spareRefs_ = true;
  }
}

void TMemDataSet::DropSpareRefs() {
  if (!spareRefs_) return;
  // The flag is cleared before the release, so a release that throws is not attempted again by a
  // later call.
  spareRefs_ = false;
  data_->FreeComplexFields(spareBuffer_, true);
}

// The edit buffer goes first because FreeEditBuffer only cancels or frees complex values while the
// store is still active. The store is closed last.
void TMemDataSet::CloseCursor() {
  FreeEditBuffer();
  DropSpareRefs();
  if (spareBuffer_) TData::FreeRecBuf(spareBuffer_);
  spareBuffer_ = nullptr;
  Data().Close();
}

// A pending insert owns the complex values InternalInsert created, and a pending edit is undone
// through CancelRecord. With the store closed or absent, only the memory is freed.
void TMemDataSet::FreeEditBuffer() {
  if (!editBuffer_) return;
  if (data_ && data_->Active()) {
    if (insertPending_) data_->FreeComplexFields(editBuffer_, true);
    if (editPending_) data_->CancelRecord(editBuffer_);
  }
  TData::FreeRecBuf(editBuffer_);
  editBuffer_ = nullptr;
  insertPending_ = editPending_ = false;
}

// SetToBegin puts the cursor before the first record. GetNextRecord with nullptr moves the cursor
// without copying, so the result is whether any record became current.
bool TMemDataSet::InternalFirst() {
  Data().SetToBegin();
  Data().GetNextRecord(nullptr);
  return Data().CurrentRecordPtr() != nullptr;
}

bool TMemDataSet::InternalLast() {
  Data().SetToEnd();
  Data().GetPriorRecord(nullptr);
  return Data().CurrentRecordPtr() != nullptr;
}

bool TMemDataSet::InternalNext() {
  Data().GetNextRecord(nullptr);
  if (Data().CurrentRecordPtr()) return true;
  // Past the end: back onto the last record (a one-way record set stays on none).
  Data().GetPriorRecord(nullptr);
  return false;
}

bool TMemDataSet::InternalPrior() {
  Data().GetPriorRecord(nullptr);
  if (Data().CurrentRecordPtr()) return true;
  // Mirrors InternalNext: before the first record, the cursor steps forward onto it again.
  Data().GetNextRecord(nullptr);
  return false;
}

int TMemDataSet::RecordCount() { return Active() ? Data().GetRecordCount() : 0; }

int TMemDataSet::RecNo() {
  // A record being inserted has no number yet, so the result is 0. It is also 0 without a current
  // record.
  if (!Active() || State() == dsInsert) return 0;
  return Data().CurrentRecordPtr() ? Data().GetRecNo() : 0;
}

// Scroll events surround the move, and Resync reloads the dataset's view from the new store
// position.
void TMemDataSet::SetRecNo(int value) {
  CheckBrowseMode();
  Fire(BeforeScroll, *this);
  Data().SetRecNo(value);
  Resync();
  Fire(AfterScroll, *this);
}

// During ApplyUpdates, the browse and new-value states read applyNew_ and the old-value state
// reads applyOld_. Outside it, each old-value read copies the store's old record into the spare
// buffer afresh.
const void* TMemDataSet::ActiveRecord() const {
  // Without a store there is no record (a dataset that was never opened).
  const TMemData* data = data_.get();
  if (!data) return nullptr;
  switch (State()) {
    case dsBrowse: return applying_ ? applyNew_ : data->CurrentRecordPtr();
    case dsEdit: case dsInsert: return editBuffer_;
    case dsCalcFields: return calcRecord_;
    case dsFilter: return filterRecord_;
    // Outside ApplyUpdates, a new value comes from the edit buffer while one exists, and otherwise
    // from the current record.
    case dsNewValue: return applying_ ? applyNew_ : (editBuffer_ ? editBuffer_ : data->CurrentRecordPtr());
    case dsOldValue:
      if (applying_) return applyOld_;
    {
      if (!data->CurrentRecordPtr()) return nullptr;
      // Filling the spare buffer changes dataset state, which this const accessor cannot do
      // without the cast.
      auto& self = const_cast<TMemDataSet&>(*this);
      self.FillSpare([&self] { self.data_->GetOldRecord(self.spareBuffer_); });
      return spareBuffer_;
    }
    case dsBlockRead: return data->CurrentRecordPtr();
    default: return nullptr;
  }
}

// A calculated field reports data when its value is neither empty nor null. A missing record or a
// field without a store number reports none. A capacity of 0 lets the store write the field's own
// value size.
bool TMemDataSet::GetFieldData(const TField& field, void* buffer, std::size_t capacity) {
  if (field.Calculated()) return !GetCalcValue(field).IsEmptyOrNull();
  const void* record = ActiveRecord();
  const int no = field.FieldNo();
  if (!record || no <= 0) return false;
  bool blank = true;
  Data().GetFieldByNo(no, record, blank, buffer, capacity);
  return !blank;
}

Variant TMemDataSet::GetFieldValue(const TField& field) {
  if (field.Calculated()) return GetCalcValue(field);
  const void* record = ActiveRecord();
  if (!record || field.FieldNo() <= 0) return Variant::Null();
  return Data().GetFieldAsVariant(field.FieldNo(), record);
}

// Calculated fields accept values in every allowed state but fire FieldChanged only in dsEdit,
// dsInsert, dsSetKey and dsInternalCalc. Data fields are refused in dsCalcFields, and ReadOnly is
// ignored in dsSetKey and dsFilter.
void TMemDataSet::SetFieldValue(TField& field, const Variant& value) {
  const TDataSetState state = State();
  switch (state) {
    case dsEdit: case dsInsert: case dsSetKey: case dsCalcFields: case dsFilter: case dsNewValue: case dsInternalCalc:
      break;
    default: DatabaseError("Dataset not in edit or insert mode");
  }
  if (field.Calculated()) {
    SetCalcValue(field, value);
    if (state != dsCalcFields && state != dsFilter && state != dsNewValue) FieldChanged(field);
    return;
  }
  // Data fields belong to the record, not to what is computed from it.
  if (state == dsCalcFields || field.FieldNo() <= 0) DatabaseError("Dataset not in edit or insert mode");
  if (field.ReadOnly() && state != dsSetKey && state != dsFilter)
    DatabaseError("Field '" + field.DisplayName() + "' cannot be modified");
  void* record = const_cast<void*>(ActiveRecord());
  if (!record) DatabaseError("Dataset not in edit or insert mode");
  const TFieldDesc& desc = Data().FieldAt(field.FieldNo());
  // A top-level blob written in edit or insert goes through WriteBlobValue, so the blob is put in
  // cached mode and the change is undone with the record. Child blobs and other states write the
  // value directly.
  if ((state == dsEdit || state == dsInsert) && !desc.HasParent() && Data().IsBlobFieldType(desc.DataType)) {
    WriteBlobValue(field.FieldNo(), record, value);
  } else {
    Data().PutFieldValue(field.FieldNo(), record, value);
  }
  if (state != dsFilter && state != dsNewValue) FieldChanged(field);
}

// The bytes are gathered and checked before TruncateBlob, so a value over the limit throws with
// the blob unchanged. A null or empty value leaves the blob truncated to zero bytes.
void TMemDataSet::WriteBlobValue(int fieldNo, void* record, const Variant& value) {
  // Checked before anything changes: a value the blob cannot take leaves it as it was.
  std::string bytes;
  if (!value.IsEmptyOrNull()) {
    if (value.IsByteArray()) {
      bytes.assign(value.AsBytes().begin(), value.AsBytes().end());
    } else {
      bytes = value.AsString();
    }
    if (bytes.size() > 0xFFFFFFFEu) throw Exception("BLOB value too large.");
  }
  Data().TruncateBlob(fieldNo, record, 0);
  if (!bytes.empty()) Data().WriteBlob(fieldNo, record, 0, static_cast<std::uint32_t>(bytes.size()), bytes.data());
}

void TMemDataSet::InternalGotoBookmark(const TBookmark& bookmark) {
  Data().SetToBookmark(bookmark);
  Data().GetRecord(nullptr);
}

TBookmark TMemDataSet::GetBookmark() {
  TBookmark bookmark;
  Data().GetBookmark(bookmark);
  return bookmark;
}

// The complex values are created with the blobs, so blob writes during insert have objects to
// write to. appending_ selects AppendRecord or InsertRecord at post time.
void TMemDataSet::InternalInsert(bool append) {
  FreeEditBuffer();
  editBuffer_ = Data().AllocRecBuf();
  Data().InitRecord(editBuffer_);
  if (Data().HasComplexFields()) Data().CreateComplexFields(editBuffer_, true);
  insertPending_ = true;
  appending_ = append;
}

void TMemDataSet::InternalEdit() {
  FreeEditBuffer();
  editBuffer_ = Data().AllocRecBuf();
  // The buffer is a copy of the current record. EditRecord readies it for change, and
  // FreeEditBuffer undoes the change through CancelRecord on cancel.
  Data().GetRecord(editBuffer_);
  Data().EditRecord(editBuffer_);
  editPending_ = true;
}

// If the store call throws, editBuffer_ and the pending flags stay as they were, so a later cancel
// still frees the buffer through FreeEditBuffer.
void TMemDataSet::InternalPost() {
  if (insertPending_) {
    if (appending_) {
      Data().AppendRecord(editBuffer_);
    } else {
      Data().InsertRecord(editBuffer_);
    }
    // The blobs written while inserting start their stored life with no change to undo.
    Data().CommitBlobs(editBuffer_);
  } else if (editPending_) {
    Data().PostRecord(editBuffer_);
  }
  // The store holds the buffer's values now.
  TData::FreeRecBuf(editBuffer_);
  editBuffer_ = nullptr;
  insertPending_ = editPending_ = false;
}

void TMemDataSet::InternalCancel() { FreeEditBuffer(); }

void TMemDataSet::InternalDelete() { Data().DeleteRecord(); }

void TMemDataSet::ActivateFilters() { InstallFilters(false); }

// For a search (forSearch true), the store's filter text is left alone and only the expression is
// parsed, so the store neither renumbers nor re-applies its filter. Otherwise the text is cleared
// and set again. An all-blank text installs no expression.
void TMemDataSet::InstallFilters(bool forSearch) {
  Data().FilterFunc = nullptr;
  if (!forSearch) Data().SetFilterText("");
  if (onFilterRecord_) {
    // ActiveRecord serves filterRecord_ in dsFilter, so the event reads the record being tested.
    // The state and the pointer are restored whether the event returns or throws.
    Data().FilterFunc = [this](const void* record) {
      const TDataSetState old = SetTempState(dsFilter);
      filterRecord_ = record;
      bool accept = true;
      try {
        onFilterRecord_(*this, accept);
      } catch (...) {
        RestoreState(old);
        filterRecord_ = nullptr;
        throw;
      }
      RestoreState(old);
      filterRecord_ = nullptr;
      return accept;
    };
  }
  const std::string text = TrimText(filterText_);
  if (text.empty()) return;
  // A search's filter only decides which record it stops on: the store neither renumbers nor
  // moves its cursor off the record the search starts from.
  if (forSearch) {
    Data().ParseFilter(text);
  } else {
    Data().SetFilterText(text);
  }
}

void TMemDataSet::DeactivateFilters() {
  Data().FilterFunc = nullptr;
  Data().SetFilterText("");
}

// The options are copied to the store whether or not filtering is on. renumber asks the store to
// re-apply the filter to its counts and numbering.
void TMemDataSet::FilterChanged(bool renumber) {
  Data().FilterCaseInsensitive = (filterOptions_ & foCaseInsensitive) != 0;
  Data().FilterNoPartialCompare = (filterOptions_ & foNoPartialCompare) != 0;
  // A closed dataset's filters are installed when it opens: a store that filters while it
  // fetches would otherwise call the filter event before the fields exist.
  if (filtered_ && Active()) {
    ActivateFilters();
  } else {
    DeactivateFilters();
  }
  if (renumber) Data().FilterUpdated();
}

// An unfiltered dataset gets the search filters only for this call, and they are removed on
// success and on throw. An already filtered dataset searches with its own filters. Without a
// current record at the start, a failed search stays where the store left it.
bool TMemDataSet::FindRecord(bool restart, bool goForward) {
  const bool temporary = !filtered_;
  const bool had = Data().CurrentRecordPtr() != nullptr;
  const TBookmark saved = had ? GetBookmark() : TBookmark{};
  if (temporary) InstallFilters(true);
  auto removeSearchFilters = [this] {
    Data().FilterFunc = nullptr;
    Data().FreeFilter();
  };
  bool found = false;
  try {
    if (goForward) {
      if (restart) Data().SetToBegin();
      Data().GetNextRecord(nullptr);
    } else {
      if (restart) Data().SetToEnd();
      Data().GetPriorRecord(nullptr);
    }
    found = Data().CurrentRecordPtr() != nullptr;
  } catch (...) {
    if (temporary) removeSearchFilters();
    throw;
  }
  if (temporary) removeSearchFilters();
  // Not found: back where the search began.
  if (!found && had) Data().SetToBookmark(saved);
  return found;
}

bool TMemDataSet::LocateEx(std::string_view keyFields, const std::vector<Variant>& keyValues, bool restorePosition,
                           TLocateExOptions options) {
  // locator_ exists only while a store is set, so this needs SetIRecordSet to have given one.
  return locator_->LocateEx(keyFields, keyValues, restorePosition, options);
}

bool TMemDataSet::FieldToBuffer(const Variant& value, std::vector<std::uint8_t>& buffer, const TFieldDesc& field,
                                TDataType& bufferType) {
  // Qualifying the call reaches the base implementation directly, so this does not loop back
  // through Locator's override into the dataset.
  return locator_->TRecordLocator::FieldToBuffer(value, buffer, field, bufferType);
}

bool TMemDataSet::CompareFieldValue(const void* key, TDataType keyType, TLocateExOptions options, const void* record,
                                    const TFieldDesc& field) {
  return locator_->TRecordLocator::CompareFieldValue(key, keyType, options, record, field);
}

// loCaseInsensitive with loPartialKey becomes lxCaseInsensitive with lxPartialKey. restorePosition
// false leaves the cursor on the found record.
bool TMemDataSet::LocateRecord(std::string_view keyFields, const std::vector<Variant>& keyValues,
                               TLocateOptions options) {
  TLocateExOptions ex = 0;
  if (options & loCaseInsensitive) ex |= lxCaseInsensitive;
  if (options & loPartialKey) ex |= lxPartialKey;
  return LocateEx(keyFields, keyValues, false, ex);
}

// The found record is copied to the spare buffer, and the cursor goes back to the saved record, or
// to the beginning when there was none. Result values are appended to values, which is not cleared
// first. The names are read while the CalcScope over the spare buffer is alive.
bool TMemDataSet::LookupRecord(std::string_view keyFields, const std::vector<Variant>& keyValues,
                               std::string_view resultFields, std::vector<Variant>& values) {
  const bool had = Data().CurrentRecordPtr() != nullptr;
  const TBookmark saved = had ? GetBookmark() : TBookmark{};
  if (!LocateEx(keyFields, keyValues, false, 0)) return false;
  // The found record is read from the spare buffer, and the cursor goes back at once.
  FillSpare([this] { Data().GetRecord(spareBuffer_); });
  if (had) {
    Data().SetToBookmark(saved);
  } else {
    Data().SetToBegin();
  }
  // The result may name a calculated or lookup field of the found record.
  if (CalcFieldCount() != 0) CalculateFields(spareBuffer_, spareCalc_);
  CalcScope scope(*this, spareBuffer_, spareCalc_);
  for (const std::string& name : SplitNames(resultFields)) values.push_back(FieldByName(name).AsVariant());
  return true;
}

std::unique_ptr<TStream> TMemDataSet::CreateBlobStream(TField& field, TBlobStreamMode mode) {
  return std::make_unique<TBlobStream>(field, mode);
}

// These four pass blob access straight to the store. Its WriteBlob and TruncateBlob switch the
// blob to cached mode first.
std::uint32_t TMemDataSet::ReadBlob(int fieldNo, void* record, std::uint32_t position, std::uint32_t count,
                                    void* dest) {
  return Data().ReadBlob(fieldNo, record, position, count, dest);
}
void TMemDataSet::WriteBlob(int fieldNo, void* record, std::uint32_t position, std::uint32_t count,
                            const void* source) {
  Data().WriteBlob(fieldNo, record, position, count, source);
}
void TMemDataSet::TruncateBlob(int fieldNo, void* record, std::uint32_t size) {
  Data().TruncateBlob(fieldNo, record, size);
}
std::uint32_t TMemDataSet::GetBlobSize(int fieldNo, void* record) { return Data().GetBlobSize(fieldNo, record); }

// kind and action are ignored. Edit state runs the store's update hook, and any other state runs
// the append hook. Each hook keeps Modified and skips its Perform member when LocalUpdate is on.
void TMemDataSet::DoApplyRecord(TUpdateKind kind, TUpdateAction& action) {
  (void)kind, (void)action;
  if (State() == dsEdit) {
    Data().OnUpdate();
  } else {
    Data().OnAppend();
  }
}

// action starts as uaFail. An OnUpdateRecord handler decides alone, and uaAbort becomes EAbort.
// After a database error, an OnUpdateError result of uaSkip, uaRetry or uaApplied returns normally
// with that action for the store. Modified is restored on every path shown.
void TMemDataSet::ApplyRecordHook(TUpdateKind kind, TUpdateAction& action) {
  const bool modified = Modified();
  action = uaFail;
  try {
    if (OnUpdateRecord) {
      OnUpdateRecord(*this, kind, action);
      if (action == uaAbort) throw EAbort();
    } else {
      if (!LocalUpdate) {
        switch (kind) {
          case ukModify: PerformUpdate(); break;
          case ukInsert: PerformAppend(); break;
          case ukDelete: PerformDelete(); break;
        }
      }
      action = uaApplied;
    }
  } catch (const EAbort&) {
    SetModified(modified);
    throw;
  } catch (const EDatabaseError& error) {
    if (!OnUpdateError) {
      SetModified(modified);
      throw;
    }
    OnUpdateError(*this, error, kind, action);
    if (action == uaFail) {
      SetModified(modified);
      throw;
    }
    if (action == uaAbort) {
      SetModified(modified);
      throw EAbort();
    }
  }
  SetModified(modified);
}

// applying_ makes ActiveRecord read the two buffers that the store fills with each change. done
// releases them before Resync on both the normal and the throwing path.
void TMemDataSet::ApplyUpdates() {
  CheckBrowseMode();
  applyNew_ = Data().AllocRecBuf();
  applyOld_ = Data().AllocRecBuf();
  Data().SetCacheRecBuf(applyNew_, applyOld_);
  applying_ = true;
  auto done = [this] {
    applying_ = false;
    Data().SetCacheRecBuf(nullptr, nullptr);
    TData::FreeRecBuf(applyNew_);
    TData::FreeRecBuf(applyOld_);
    applyNew_ = applyOld_ = nullptr;
  };
  try {
    Data().ApplyUpdates();
  } catch (...) {
    done();
    Resync();
    throw;
  }
  done();
  Resync();
}

void TMemDataSet::CommitUpdates() {
  CheckBrowseMode();
  Data().CommitUpdates();
  Resync();
}

// When cancelling removed the current record, the cursor goes to the first record. eof_ ends up
// true when no record remains.
void TMemDataSet::CancelUpdates() {
  CheckBrowseMode();
  Data().CancelUpdates();
  Resync();
  if (!Data().CurrentRecordPtr()) {
    bof_ = true;
    eof_ = !InternalFirst();
    RecordMoved();
  }
}

// Without an open dataset or a current record, the status is isUnmodified, and the store is not
// asked.
TItemStatus TMemDataSet::UpdateStatus() {
  if (!Active() || !Data().CurrentRecordPtr()) return isUnmodified;
  return Data().GetUpdateStatus();
}

}  // namespace da
