// The record set's life: preparing, describing, executing (also in the background), the record
// form (16-bit indicators, Oracle DATEs) and the complex values of its records.
#include "oracle/server/OraRecordSet.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "dataaccess/Blob.h"
#include "dataaccess/DAErrors.h"
#include "dataaccess/RecordBuffer.h"
#include "oracle/client/OraCall.h"
#include "oracle/server/OraCommand.h"
#include "oracle/server/OraConnection.h"
#include "oracle/OraConsts.h"
#include "oracle/server/OraCursor.h"
#include "oracle/OraDataTypes.h"
#include "oracle/values/OraDate.h"
#include "oracle/values/OraDateTime.h"
#include "oracle/values/OraLob.h"
#include "oracle/values/OraObject.h"
#include "oracle/server/OraWorker.h"
#include "oracle/values/OraValueObjects.h"

namespace ora {

namespace {

bool IsOraObjectType(da::TDataType t) { return da::IsObjectDataType(t); }

bool IsTimeStampType(da::TDataType t) { return IsTimeStampDataType(t); }
bool IsIntervalType(da::TDataType t) { return IsIntervalDataType(t); }

bool IsHandleType(da::TDataType t) { return t == dtCursor || IsDescriptorDataType(t); }

std::uint32_t AlignSlot(std::uint32_t n) { return (n + 7u) / 8u * 8u; }

}  // namespace

// The command is created here, so GetOCICommand has a typed command from construction on; 25 rows
// per fetch is the starting FetchRows.
TOCIRecordSet::TOCIRecordSet() {
  FetchRows = 25;
  SetCommand(CreateCommand());
}

// The background execution is stopped and its worker dropped before Close, so Close does not work
// on a command the worker may still be using; any error is swallowed.
TOCIRecordSet::~TOCIRecordSet() {
  try {
    if (worker_) {
      StopThread(connection_, *worker_, true);
      worker_.reset();
    }
    Close();
  } catch (...) {
    // A destructor cannot report.
  }
}

std::unique_ptr<da::TVtCommand> TOCIRecordSet::CreateCommand() { return std::make_unique<TOCICommand>(); }

// The command is kept as a TOCICommand through an unchecked cast, so it must be one; with no
// command the cached connection becomes null too. Both pointers are cached before ownership passes
// to the base.
void TOCIRecordSet::SetCommand(std::unique_ptr<da::TVtCommand> command) {
  command_ = static_cast<TOCICommand*>(command.get());
  connection_ = command_ ? command_->GetOCIConnection() : nullptr;
  da::TVtRecordSet::SetCommand(std::move(command));
}

void TOCIRecordSet::SetConnection(da::TVtConnection* connection) {
  da::TVtRecordSet::SetConnection(connection);
  connection_ = static_cast<TOCIConnection*>(connection);
}

// Returns the pointer cached by SetCommand; the base's GetCommand is called first and its result
// discarded.
TOCICommand* TOCIRecordSet::GetOCICommand() {
  GetCommand();
  return command_;
}

// Changing the fetch row count drops the fetch buffer, so it is built again for the new count; the
// two Oracle properties are kept here and not passed on.
bool TOCIRecordSet::SetProp(int id, const da::TPropValue& value) {
  switch (id) {
    case da::prFetchRows:
      FreeFetchBuffer();
      return da::TVtRecordSet::SetProp(id, value);
    case prAutoClose: AutoClose = value.AsBoolean(); return true;
    case prDeferredLobRead: DeferredLobRead = value.AsBoolean(); return true;
    default: return da::TVtRecordSet::SetProp(id, value);
  }
}

// Clears every column's define and definedFor_, so the next fetch defines its columns again.
void TOCIRecordSet::ForgetDefines() {
  for (TColumn& col : columns_) col.define = nullptr;
  definedFor_ = nullptr;
}

// shrink_to_fit gives the memory back; definedFor_ is cleared with the buffer because defines made
// for the old buffer no longer apply.
void TOCIRecordSet::FreeFetchBuffer() {
  fetchBuffer_.clear();
  fetchBuffer_.shrink_to_fit();
  definedFor_ = nullptr;
}

bool TOCIRecordSet::CanFetchBack() {
  TOraCursor* cursor = GetOCICommand()->GetCursor();
  return cursor && cursor->Scrollable;
}

// ---------------------------------------------------------------------------------------------
// preparing and describing

void TOCIRecordSet::FindResultCursor() {
  // Rows normally come from the command's cursor, but an own-cursor PL/SQL block returns them
  // through its first dtCursor parameter; with no such parameter resultCursor_ stays null.
  TOCICommand* c = GetOCICommand();
  resultCursor_ = c->GetCursor();
  if (c->IsOwnCursor() && c->GetSQLFunctionCode() == fcPLSQL) {
    resultCursor_ = nullptr;
    for (int i = 0; i < c->GetParamCount(); ++i) {
      TOraParamDesc* p = c->GetOraParam(i);
      if (p->GetDataType() == dtCursor) {
        resultCursor_ = p->GetAsCursor();
        break;
      }
    }
  }
}

// CommandType 0 is unknown, 1 returns no rows, and 2 returns rows; resultCursor_ must be found
// first, because a PL/SQL block counts as row-returning only when it has one.
void TOCIRecordSet::FindCommandKind() {
  TOCICommand* c = GetOCICommand();
  const std::uint16_t code = c->GetSQLFunctionCode();
  if (code == 0) {
    CommandType = 0;
  } else if (code == fcSelect) {
    CommandType = 2;
  } else {
    CommandType = c->ReturnsRows() || (code == fcPLSQL && resultCursor_) ? 2 : 1;
  }
}

// Only an own cursor is prepared here; the result cursor is looked up before the kind, since the
// kind depends on it.
void TOCIRecordSet::InternalPrepare() {
  TOCICommand* c = GetOCICommand();
  if (c->IsOwnCursor()) c->Prepare();
  FindResultCursor();
  FindCommandKind();
}

// A cursor the command does not own is unprepared, detached from the command and freed as a result
// cursor. Whatever is still active is then unprepared, and the kind goes back to unknown.
void TOCIRecordSet::InternalUnPrepare() {
  TOCICommand* c = GetOCICommand();
  if (!c->IsOwnCursor()) {
    if (c->GetCursorState() != csInactive) c->Unprepare();
    c->SetCursor(nullptr);
    if (resultCursor_) resultCursor_->FreeCursor();
  }
  if (c->GetCursorState() != csInactive) c->Unprepare();
  CommandType = 0;
}

// Fields are described from a prepared statement. If this call had to prepare, it unprepares again
// at the end, leaving the cursor state as it found it. An OCI80 SELECT is described by a
// describe-only execute, and a PL/SQL block must really run to open its cursor parameter, which
// the command then switches to.
void TOCIRecordSet::InternalInitFields() {
  TOCICommand* c = GetOCICommand();
  const bool wasInactive = c->GetCursorState() == csInactive;
  const bool own = c->IsOwnCursor();
  if (own) {
    if (wasInactive) c->Prepare();
    FindResultCursor();
    const std::uint16_t code = c->GetSQLFunctionCode();
    const TCursorState state = static_cast<TCursorState>(c->GetCursorState());
    if (code == fcSelect && c->GetCallStyle() == OCI80 && state < csExecuted) {
      if (state < csBound) c->BindParams();
      c->Exec(OCI_DESCRIBE_ONLY);
    } else if (code == fcPLSQL && resultCursor_) {
      if (state < csBound) c->BindParams();
      if (c->GetCursorState() < csExecuted) c->InternalExecute();
      c->SetCursor(resultCursor_);
    }
  } else {
    FindResultCursor();
    c->CheckActive();
  }
  const std::uint16_t code = c->GetSQLFunctionCode();
  if (!own || code == fcSelect || (code == fcPLSQL && resultCursor_)) {
    // TBusy holds the connection busy for the whole describe loop.
    TBusy busy(*connection_);
    // Columns are asked for from 1 upward until DescribeField reports there are no more.
    for (int column = 1;; ++column) {
      auto desc = std::make_unique<da::TFieldDesc>();
      if (!c->DescribeField(column, *desc, FlatBuffers, LongStrings)) break;
      desc->ActualName = desc->Name;
      desc->FieldNo = static_cast<std::uint16_t>(Fields.Count() + 1);
      da::TFieldDesc& added = Fields.Add(std::move(desc));
      // Object and array columns get child fields of their type's attributes.
      if (added.DataType == da::dtObject || added.DataType == da::dtArray) InitObjectFields(added.ObjectType(), &added);
    }
  }
  // The ownership test is read again here, after the switch to the result cursor above.
  if (own && wasInactive && c->IsOwnCursor()) c->Unprepare();
}

// After the base builds the fields, each top-level field gets a column entry numbered from 1
// (child fields are skipped), with its fetch kind and an optional slot in the fetch row.
void TOCIRecordSet::InitFields() {
  da::TVtRecordSet::InitFields();
  // The plan of the top-level columns: how each reaches its record, and its fetch-buffer slot.
  columns_.clear();
  fetchRowSize_ = 0;
  int column = 0;
  for (int i = 0; i < GetFieldCount(); ++i) {
    const da::TFieldDesc& f = *Fields.Items(i);
    if (f.HasParent()) continue;
    TColumn c;
    c.fieldNo = f.FieldNo;
    c.column = ++column;
    switch (f.DataType) {
      case da::dtExtString:
        c.kind = TColumnKind::HeapString;
        // One byte more for the NUL ending the text; the bytes case below adds 2 for a 16-bit
        // length ahead of the bytes.
        c.slotSize = f.Length + 1u;
        break;
      case da::dtExtVarBytes:
        c.kind = TColumnKind::HeapBytes;
        c.slotSize = f.Length + 2u;
        break;
      case da::dtBlob:
        c.kind = TColumnKind::Long;
        break;
      case da::dtMemo:
        if (f.SubDataType == da::dtString) {
          c.kind = TColumnKind::LongString;
          c.slotSize = f.Length + 1u;
        } else {
          c.kind = TColumnKind::Long;
        }
        break;
      default:
        if (IsOraObjectType(f.DataType)) {
          c.kind = TColumnKind::Object;
          c.slotSize = 2 * sizeof(void*);
        } else if (IsHandleType(f.DataType)) {
          c.kind = TColumnKind::Handle;
          c.slotSize = sizeof(void*);
        }
        break;
    }
    // Only columns with a slot size take room, each slot starting on an 8-byte boundary. Example:
    // a dtExtString of Length 10 takes 11 bytes at slot 0 and the row grows to 16; a handle column
    // next takes slot 16, giving a row size of 24.
    if (c.slotSize) {
      c.slot = fetchRowSize_;
      fetchRowSize_ += AlignSlot(c.slotSize);
    }
    columns_.push_back(c);
  }
  // The column plan has changed, so any fetch buffer built for the old plan is dropped.
  FreeFetchBuffer();
}

// ---------------------------------------------------------------------------------------------
// opening, executing, closing

void TOCIRecordSet::InternalOpen() {
  // Fetch bookkeeping starts over for each open.
  allFetched_ = false;
  countBefore_ = lastRow_ = 0;
  lastFetchBack_ = false;
  da::TVtRecordSet::InternalOpen();
}

// A command that returns no rows is prepared here, and unprepared afterwards only if this call was
// the one that prepared it. The result cursor and kind are looked up again after execution.
void TOCIRecordSet::ExecuteCommand() {
  TOCICommand* c = GetOCICommand();
  const bool wasPrepared = c->GetPrepared();
  if (CommandType != 2) c->Prepare();
  da::TVtRecordSet::ExecuteCommand();
  FindResultCursor();
  FindCommandKind();
  if (CommandType != 2 && !wasPrepared && c->GetPrepared()) c->Unprepare();
}

// Executing is set before anything else and cleared again on each path that fails before a worker
// starts. fetchEvent_ is reset so GetEOF waits for the first fetch; while Open is running, the
// thread start is only noted and left to Open.
void TOCIRecordSet::ExecCommand() {
  TOCICommand* c = GetOCICommand();
  c->Executing = true;
  if (c->NonBlocking) {
    if (!connection_ || !connection_->ThreadSafety) {
      c->Executing = false;
      RaiseError(SNeedThreadSafety);
    }
    if (!Prepared()) {
      InitFields();
      FindCommandKind();
    }
    fetchEvent_.Reset();
    if (deferExecThread_) {
      execThreadDue_ = true;
      return;
    }
    StartExecThread();
    return;
  }
  // On a synchronous failure the event is set to release waiters, and EndExecCommand(false) runs
  // before the error goes on.
  try {
    DoExecCommand();
  } catch (...) {
    fetchEvent_.Set();
    EndExecCommand(false);
    throw;
  }
  EndExecCommand(true);
}

// The worker runs DoExecCommand and then reports success or failure to EndExecCommand.
void TOCIRecordSet::StartExecThread() {
  worker_ = RunThread(connection_, this, [this] { DoExecCommand(); },
                      [this](bool succeeded) { EndExecCommand(succeeded); });
}

void TOCIRecordSet::Open() {
  // Opening parses the filter after the execution has begun, and the worker's first fetch reads
  // it: a background execution starts once the store is open.
  deferExecThread_ = true;
  try {
    da::TVtRecordSet::Open();
  } catch (...) {
    // A noted execution that never started must still clear Executing and set the event, or GetEOF
    // would wait for a fetch that never comes; std::exchange reads the flag and clears it in one
    // step.
    deferExecThread_ = false;
    if (std::exchange(execThreadDue_, false)) {
      GetOCICommand()->Executing = false;
      fetchEvent_.Set();
    }
    throw;
  }
  deferExecThread_ = false;
  if (std::exchange(execThreadDue_, false)) StartExecThread();
}

void TOCIRecordSet::DoExecCommand() {
  TOCICommand* c = GetOCICommand();
  fetchEvent_.Pulse();
  // The kind is captured before execution and decides whether the fields must be described again.
  const std::uint8_t kind = CommandType;
  const bool executed = c->GetCursorState() == csExecuted;
  if (c->IsOwnCursor() && !executed) {
    if (c->GetCursorState() == csInactive) InternalPrepare();
    c->BindParams();
    c->InternalExecute();
  }
  if (!RowsReturn()) RaiseError(SNotRows);
  if (kind != 2 || GetFieldCount() == 0) InitFields();
  rowByRow_ = false;
  if (CanFetchBack()) {
    CheckOCI90();
    rowByRow_ = true;
    // A scrollable cursor fetches row by row, with blocks of FetchRows items clamped to 2–65535:
    // FetchRows 1 gives 2, and 100000 gives 65535.
    BlockManager().DefaultItemCount = static_cast<std::uint16_t>(std::clamp(FetchRows, 2, 65535));
  } else if (c->GetCallStyle() == OCI73) {
    // Under OCI73, a LONG column described with Length 0 also forces row-by-row fetching.
    for (const TColumn& col : columns_)
      if (col.kind == TColumnKind::Long && FieldAt(col.fieldNo).Length == 0) rowByRow_ = true;
  }
  // From here on the command reads rows from the result cursor, so any defines made for the
  // previous cursor are forgotten.
  c->SetCursor(resultCursor_);
  ForgetDefines();
  if (!c->NonBlocking) {
    fetchEvent_.Set();
    return;
  }
  // In the background, the worker also fetches the first block and positions on it; bof_ is set
  // when that block is empty, and only then is fetchEvent_ set.
  Fetch(false);
  SetCurrentItem(FirstItem());
  bof_ = FirstItem() == nullptr;
  fetchEvent_.Set();
}

// The worker is dropped first. With FetchAll the remaining rows are fetched here; if that fails,
// Executing is cleared and AfterExecute is skipped. AfterExecute runs while Executing is still
// true.
void TOCIRecordSet::EndExecCommand(bool succeeded) {
  worker_.reset();
  TOCICommand* c = GetOCICommand();
  try {
    if (succeeded && FetchAll) FetchAllRows();
  } catch (...) {
    c->Executing = false;
    throw;
  }
  if (AfterExecute) AfterExecute(succeeded);
  c->Executing = false;
}

void TOCIRecordSet::InternalClose() {
  TOCICommand* c = GetOCICommand();
  if (worker_) {
    // StopThread breaks the worker's call itself, through the connection, until the worker ends:
    // the command's own state is the worker's to change meanwhile, not this thread's to read.
    StopThread(connection_, *worker_, true);
    worker_.reset();
    c->Executing = false;
    fetchEvent_.Set();
  }
  if (!c->IsOwnCursor()) {
    if (c->GetCursorState() != csInactive) c->Unprepare();
    c->SetCursor(nullptr);
    if (resultCursor_) resultCursor_->FreeCursor();
  }
  // A cursor past the prepared state is set back to prepared, so it can be executed again without
  // parsing.
  if (c->GetCursorState() > csPrepared) c->SetCursorState(csPrepared);
  allFetched_ = false;
  FreeFetchBuffer();
  ForgetDefines();
  // A statement the user did not prepare is unprepared on close.
  if (!Prepared()) InternalUnPrepare();
}

void TOCIRecordSet::FreeData() {
  // The base frees the record blocks, so pointers into them are cleared first.
  reuseBlock_ = nullptr;
  definedFor_ = nullptr;
  da::TVtRecordSet::FreeData();
}

// An inactive command is closed and opened again. An own cursor keeps its statement and only
// reloads its data. A foreign cursor whose statement kind is unknown (code 0) cannot be reopened.
void TOCIRecordSet::Reopen() {
  TOCICommand* c = GetOCICommand();
  if (c->GetCursorState() == csInactive) {
    Close();
    Open();
  } else if (c->IsOwnCursor()) {
    FreeData();
    InitData();
    InternalOpen();
  } else {
    if (c->GetSQLFunctionCode() == 0) RaiseError(SCannotReopen);
    Close();
    Open();
  }
}

bool TOCIRecordSet::GetEOF() const {
  const da::TItemHeader* current = CurrentItem();
  if (current && current->Next) return da::TVtRecordSet::GetEOF();
  if (worker_) return true;
  // With no next item loaded and no worker, this waits on fetchEvent_ so a pending first fetch
  // finishes before the base answers.
  fetchEvent_.Wait();
  return da::TVtRecordSet::GetEOF();
}

void TOCIRecordSet::UnPrepareAfterLastRow() {
  if (!Prepared()) {
    InternalUnPrepare();
    return;
  }
  // The rows stay: so do their fields.
  const bool autoInit = AutoInitFields;
  // Fields are not rebuilt while unpreparing, and the previous setting comes back on success or
  // failure alike.
  AutoInitFields = false;
  try {
    UnPrepare();
  } catch (...) {
    AutoInitFields = autoInit;
    throw;
  }
  AutoInitFields = autoInit;
}

// ---------------------------------------------------------------------------------------------
// the record form

std::uint8_t* TOCIRecordSet::Record(da::TItemHeader* item) const {
  return static_cast<std::uint8_t*>(da::TBlockManager::GetRecordPtr(item));
}

sb2* TOCIRecordSet::Indicator(void* record, int fieldNo) const {
  // Indicators follow the data area, 2 bytes per field, numbered from 1: with DataSize 40, field
  // 3's indicator is at byte 44.
  return reinterpret_cast<sb2*>(static_cast<std::uint8_t*>(record) + DataSize() + 2u * static_cast<unsigned>(fieldNo - 1));
}

std::uint16_t TOCIRecordSet::FieldSize(da::TDataType type, std::uint16_t length) const {
  // Dates are stored in a record as Oracle DATEs, and cursors and descriptors as one pointer.
  if (type == da::dtDateTime) return kOraDateSize;
  if (IsHandleType(type)) return sizeof(void*);
  return da::TVtRecordSet::FieldSize(type, length);
}

bool TOCIRecordSet::GetNull(int fieldNo, const void* record) {
  if (FieldAt(fieldNo).HasParent()) return da::TVtRecordSet::GetNull(fieldNo, record);
  // Only -1 means NULL for a top-level field; 0 and any positive value (a cut value) count as not
  // NULL; child fields use the base's flags.
  return da::ReadValue<sb2>(Indicator(const_cast<void*>(record), fieldNo)) == -1;
}

void TOCIRecordSet::SetNull(int fieldNo, void* record, bool value) {
  const da::TFieldDesc& field = FieldAt(fieldNo);
  if (field.HasParent()) {
    da::TVtRecordSet::SetNull(fieldNo, record, value);
    return;
  }
  // A blob set to NULL is also emptied, and a timestamp or interval object's own NULL flag is kept
  // in step with the indicator.
  da::WriteValue<sb2>(Indicator(record, fieldNo), value ? -1 : 0);
  if (value && IsBlobFieldType(field.DataType))
    if (da::TBlob* blob = GetBlob(fieldNo, record)) blob->Clear();
  // A timestamp or interval is bound and defined with its own indicator: it follows the record's.
  void* object = IsTimeStampType(field.DataType) || IsIntervalType(field.DataType)
                     ? da::ReadPointer(static_cast<std::uint8_t*>(record) + field.Offset)
                     : nullptr;
  if (!object) return;
  if (IsTimeStampType(field.DataType)) {
    static_cast<TOraTimeStamp*>(object)->SetIsNull(value);
  } else {
    static_cast<TOraInterval*>(object)->SetIsNull(value);
  }
}

// The record holds an Oracle DATE: the milliseconds format converts it directly, and other formats
// go through a day value handed to the base.
void TOCIRecordSet::DateTimeToInternal(const void* source, void* dest, int format) const {
  const auto* date = static_cast<const std::uint8_t*>(source);
  if (format == da::dfTimeStampMSecs) {
    da::WriteValue(dest, OraDateToMSecs(date));
    return;
  }
  const double day = OraDateToDateTime(date);
  da::TVtRecordSet::DateTimeToInternal(&day, dest, format);
}

void TOCIRecordSet::InternalToDateTime(void* dest, const void* source, int format) const {
  auto* date = static_cast<std::uint8_t*>(dest);
  if (format == da::dfTimeStampMSecs) {
    MSecsToOraDate(da::ReadValue<double>(source), date);
    return;
  }
  double day;
  da::TVtRecordSet::InternalToDateTime(&day, source, format);
  DateTimeToOraDate(day, date);
}

void TOCIRecordSet::GetField(const da::TFieldDesc& field, const void* record, void* dest, std::size_t destSize) {
  if (field.DataType != dtFixedChar) {
    da::TVtRecordSet::GetField(field, record, dest, destSize);
    return;
  }
  // A dtFixedChar value is read as Size bytes. With line-break conversion and no destSize given,
  // room for 2 × Size + 1 is assumed: for Size 10, that is 21 bytes. A plain copy never goes past
  // destSize.
  const auto* p = static_cast<const char*>(record) + field.Offset;
  if (GetConvertEOL()) {
    da::ExpandLineBreaks(p, field.Size, static_cast<char*>(dest), destSize ? destSize : 2u * field.Size + 1u);
  } else {
    std::memcpy(dest, p, destSize ? std::min<std::size_t>(destSize, field.Size) : field.Size);
  }
}

da::Variant TOCIRecordSet::GetFieldAsVariant(int fieldNo, const void* record) {
  const da::TFieldDesc& field = FieldAt(fieldNo);
  // The indicator is checked first. A CLOB is read whole as text, and a timestamp or interval is
  // converted from its object; a missing object also reads as NULL.
  if (!field.HasParent() && GetNull(fieldNo, record)) return da::Variant::Null();
  if (!field.HasParent() &&
      (field.DataType == dtOraClob || IsTimeStampType(field.DataType) || IsIntervalType(field.DataType))) {
    void* object = da::ReadPointer(static_cast<const std::uint8_t*>(record) + field.Offset);
    if (!object) return da::Variant::Null();
    if (field.DataType == dtOraClob) return da::Variant(static_cast<TOraLob*>(object)->GetAsString());
    return GetTimeValueVariant(field.DataType, static_cast<da::TSharedObject*>(object));
  }
  return da::TVtRecordSet::GetFieldAsVariant(fieldNo, record);
}

// A timestamp or interval column takes the variant into its value, and the record's NULL flag
// follows the value.
void TOCIRecordSet::PutFieldAsVariant(int fieldNo, void* record, const da::Variant& value) {
  const da::TFieldDesc& field = FieldAt(fieldNo);
  void* object = !field.HasParent() && (IsTimeStampType(field.DataType) || IsIntervalType(field.DataType))
                     ? da::ReadPointer(static_cast<std::uint8_t*>(record) + field.Offset)
                     : nullptr;
  if (!object) {
    da::TVtRecordSet::PutFieldAsVariant(fieldNo, record, value);
    return;
  }
  // The value of SetTimeValueVariant becomes the NULL flag, and SetNull also writes it into the
  // object.
  SetNull(fieldNo, record, SetTimeValueVariant(field.DataType, static_cast<da::TSharedObject*>(object), value));
}

// ---------------------------------------------------------------------------------------------
// complex values

bool TOCIRecordSet::IsBlobFieldType(da::TDataType type) const {
  // Oracle LOBs and files count as blobs, in addition to the base's own blob types.
  return da::TVtRecordSet::IsBlobFieldType(type) || type == dtOraBlob || type == dtOraClob || type == dtBFile ||
         type == dtCFile;
}

bool TOCIRecordSet::IsComplexFieldType(da::TDataType type) const {
  // Object types, cursors and descriptors are complex because each record holds a pointer to an
  // object of its own.
  return da::TVtRecordSet::IsComplexFieldType(type) || IsOraObjectType(type) || IsHandleType(type);
}

// After the base's objects, each top-level field gets its object: a cursor with the command's call
// style, an object instance of the field's type, or a descriptor value tied to the connection's
// service context (null without a connection). Blob fields are skipped unless withBlobs is set.
void TOCIRecordSet::CreateComplexFields(void* record, bool withBlobs) {
  da::TVtRecordSet::CreateComplexFields(record, withBlobs);
  for (int i = 0; i < GetFieldCount(); ++i) {
    const da::TFieldDesc& f = *Fields.Items(i);
    if (f.HasParent() || (!withBlobs && IsBlobFieldType(f.DataType))) continue;
    std::uint8_t* slot = static_cast<std::uint8_t*>(record) + f.Offset;
    if (f.DataType == dtCursor) {
      auto* cursor = new TOraCursor();
      cursor->SetCallStyle(GetOCICommand()->GetCallStyle());
      da::WritePointer(slot, cursor);
    } else if (IsOraObjectType(f.DataType)) {
      da::WritePointer(slot, NewOraObject(f.DataType, static_cast<TOraType*>(f.ObjectType())));
    } else if (IsDescriptorDataType(f.DataType)) {
      OCISvcCtx* svc = connection_ ? connection_->GetSvcCtx() : nullptr;
      da::TSharedObject* value = NewDescriptorValue(f.DataType, svc, GetOCICommand()->CacheLobs);
      da::WritePointer(slot, value);
      DescriptorOf(f.DataType, value);
    }
  }
}

// Each object is released and its pointer nulled, so a second free does nothing; this runs before
// the base frees its own objects.
void TOCIRecordSet::FreeComplexFields(void* record, bool withBlobs) {
  for (int i = 0; i < GetFieldCount(); ++i) {
    const da::TFieldDesc& f = *Fields.Items(i);
    if (f.HasParent() || (!withBlobs && IsBlobFieldType(f.DataType))) continue;
    if (!IsOraObjectType(f.DataType) && !IsHandleType(f.DataType)) continue;
    std::uint8_t* slot = static_cast<std::uint8_t*>(record) + f.Offset;
    da::Release(static_cast<da::TSharedObject*>(da::ReadPointer(slot)));
    da::WritePointer(slot, nullptr);
  }
  da::TVtRecordSet::FreeComplexFields(record, withBlobs);
}

// Values are copied into objects that already exist in dest; a field where either side has no
// object is skipped.
void TOCIRecordSet::CopyComplexFields(const void* source, void* dest, bool withBlobs) {
  da::TVtRecordSet::CopyComplexFields(source, dest, withBlobs);
  for (int i = 0; i < GetFieldCount(); ++i) {
    const da::TFieldDesc& f = *Fields.Items(i);
    if (f.HasParent()) continue;
    void* from = da::ReadPointer(static_cast<const std::uint8_t*>(source) + f.Offset);
    void* to = da::ReadPointer(static_cast<std::uint8_t*>(dest) + f.Offset);
    if (!from || !to) continue;
    if (IsOraObjectType(f.DataType)) {
      static_cast<TOraObject*>(to)->Assign(*static_cast<TOraObject*>(from));
    } else if (IsTimeStampType(f.DataType)) {
      static_cast<TOraTimeStamp*>(from)->AssignTo(*static_cast<TOraTimeStamp*>(to));
    } else if (IsIntervalType(f.DataType)) {
      static_cast<TOraInterval*>(from)->AssignTo(*static_cast<TOraInterval*>(to));
    }
  }
}

}  // namespace ora
